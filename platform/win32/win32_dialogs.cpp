/*
 * Shows the file dialogs and the message box by widening the caller's texts, calling the system
 * and handing its answer back. Opening and saving share one function that differs only in the
 * final system call. It updates the caller's CommonDialog after a choice and leaves it untouched
 * otherwise.
 */
#include "win32_dialogs.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "common_dialog.h"
#include "message_box.h"
#include "io/utf8_path.h"

namespace platform {

namespace {

HWND windowOf(Owner owner) { return static_cast<HWND>(owner); }

bool showFileDialog(CommonDialog& dialog, Owner owner, bool save) {
    // These strings must outlive the system call, because the settings below hold bare pointers
    // into them.
    const std::wstring title = detagger::widen(dialog.dialogTitle);
    const std::wstring filter = systemFilter(detagger::widen(dialog.filter));
    const std::wstring defaultExt = detagger::widen(dialog.defaultExt);
    const std::wstring initDir = detagger::widen(dialog.initDir);

    // The name buffer starts with the path chosen last; one that does not
    // fit is not offered.
    std::vector<wchar_t> file(static_cast<std::size_t>(std::max(dialog.maxFileSize, 2)), L'\0');
    const std::wstring earlier = detagger::widen(dialog.fileName);
    // Strictly smaller, so a terminating null always remains: a buffer of 260 takes at most 259
    // characters.
    if (earlier.size() < file.size()) {
        std::copy(earlier.begin(), earlier.end(), file.begin());
    }

    OPENFILENAMEW settings{};
    settings.lStructSize = sizeof(settings);
    settings.hwndOwner = windowOf(owner);
    settings.lpstrFilter = filter.c_str();
    // Clamped first, since a negative index would turn into a huge DWORD.
    settings.nFilterIndex = static_cast<DWORD>(std::max(dialog.filterIndex, 0));
    settings.lpstrFile = file.data();
    settings.nMaxFile = static_cast<DWORD>(file.size());
    // Null rather than an empty text leaves the choice of folder to the system.
    settings.lpstrInitialDir = initDir.empty() ? nullptr : initDir.c_str();
    settings.lpstrTitle = title.c_str();
    settings.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    // The stored flags are the system's own values; the Explorer-style
    // dialog is the one every current system shows.
    settings.Flags = static_cast<DWORD>(dialog.flags) | OFN_EXPLORER;

    const BOOL chosen = save ? GetSaveFileNameW(&settings) : GetOpenFileNameW(&settings);
    // Cancelling and failing both end here, before anything is written back to the dialog.
    if (!chosen || file[0] == L'\0') {
        return false;
    }
    dialog.fileName = detagger::narrow(file.data());
    dialog.filterIndex = static_cast<int>(settings.nFilterIndex);
    return true;
}

}  // namespace

// The length counts the embedded nulls, so they survive the copy: "Text|*.txt", 10 characters,
// becomes 12, with one null inside and two at the end.
std::wstring systemFilter(const std::wstring& stored) {
    std::wstring filter = stored;
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    return filter;
}

bool Win32Dialogs::showOpen(CommonDialog& dialog, Owner owner) { return showFileDialog(dialog, owner, false); }

bool Win32Dialogs::showSave(CommonDialog& dialog, Owner owner) { return showFileDialog(dialog, owner, true); }

int Win32Dialogs::messageBox(const std::string& prompt, int style, const std::string& title, Owner owner) {
    const std::wstring text = detagger::widen(prompt);
    const std::wstring caption = detagger::widen(title.empty() ? std::string(message_box::kApplicationTitle) : title);
    // The style sums are MessageBoxW's own flag values (MB_YESNO is 4,
    // MB_ICONQUESTION 32, MB_ICONEXCLAMATION 48, MB_ICONINFORMATION 64,
    // MB_DEFBUTTON2 256), and so
    // are its answers (IDOK 1, IDYES 6, IDNO 7).
    static_assert(MB_YESNO == message_box::kYesNo && MB_ICONQUESTION == message_box::kQuestion &&
                  MB_ICONEXCLAMATION == message_box::kExclamation &&
                  MB_ICONINFORMATION == message_box::kInformation && MB_DEFBUTTON2 == message_box::kDefaultButton2);
    // A constant that drifts from the system's value stops the build, which lets style and answer
    // pass through unconverted.
    static_assert(IDOK == message_box::kAnswerOk && IDYES == message_box::kAnswerYes && IDNO == message_box::kAnswerNo);
    // A question with Yes and No, No preselected, arrives as 4 + 32 + 256 = 292. The system
    // returns 0 if the box cannot be shown.
    return MessageBoxW(windowOf(owner), text.c_str(), caption.c_str(), static_cast<UINT>(style));
}

}  // namespace platform
