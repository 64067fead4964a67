// The dialogs and message box on the screen, through the Windows common
// dialogs and MessageBoxW. The stored settings map one to one onto the
// system's: the filter text, the entry counted from 1, the default
// extension, the flags (2 is the overwrite prompt), the initial folder and
// file name; the message box takes the style's flag sum as it stands.
#pragma once

#include "dialogs.h"

namespace platform {

class Win32Dialogs final : public Dialogs {
public:
    // `owner` is the HWND the dialog belongs to.
    bool showOpen(CommonDialog& dialog, Owner owner) override;
    bool showSave(CommonDialog& dialog, Owner owner) override;
    int messageBox(const std::string& prompt, int style, const std::string& title, Owner owner) override;
};

// "Name|pattern|Name|pattern" as the system's filter: each part ended by a
// null character and the whole by a second one.
std::wstring systemFilter(const std::wstring& stored);

}  // namespace platform
