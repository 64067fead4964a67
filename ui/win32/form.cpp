/*
 * Turns the description's twips, fonts and controls into Win32 rectangles, font handles and child
 * windows at a given dpi, and holds the drawing and default-button helpers that go with them. Text
 * is UTF-8 in the description and UTF-16 in Win32, and crosses over through wide and utf8.
 * createControl builds on pixelRect and textWidth, while markDefaultButton and defaultButtonId
 * share one test of what a push button is. No state is kept between calls: windows and created
 * fonts are handed to the caller.
 */
#include "form.h"

#include <cwchar>

#include <algorithm>

#include "fitting.h"
#include "io/utf8_path.h"
#include "placement.h"

namespace ui::win32 {

int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// MulDiv rounds to the nearest pixel: at 96 dpi, 100 twips are 6.67 pixels and give 7.
int pixels(int twips, int dpi) { return MulDiv(twips, dpi, kTwipsPerInch); }

// Position and size are rounded separately, so a control has the same size wherever it stands. At
// 96 dpi a left of 100 and a width of 100 twips put the right edge at 7 + 7 = 14, though 200 twips
// alone would give 13.
RECT pixelRect(window::Twips place, int dpi) {
    const int left = pixels(place.left, dpi);
    const int top = pixels(place.top, dpi);
    return {left, top, left + pixels(place.width, dpi), top + pixels(place.height, dpi)};
}

// The user's message box font, or a stock font if the settings can't be read. A font made here is
// the caller's to delete; a stock font need not be.
HFONT createDialogFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        return CreateFontIndirectW(&metrics.lfMessageFont);
    }
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HFONT createFont(const window::Font& font, int dpi) {
    LOGFONTW log{};
    // A negative height asks for the height of the characters without the internal leading. 12
    // points at 96 dpi give -16.
    log.lfHeight = -MulDiv(font.points, dpi, 72);
    log.lfWeight = font.weight;
    log.lfCharSet = DEFAULT_CHARSET;
    log.lfOutPrecision = OUT_DEFAULT_PRECIS;
    log.lfQuality = DEFAULT_QUALITY;
    // Where the face is missing, the system's mapper takes a serif one.
    log.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
    const std::wstring face = wide(font.face);
    // At most LF_FACESIZE - 1 characters are copied, so the zeroed structure still ends the name
    // with a null.
    face.copy(log.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&log);
}

std::wstring wide(std::string_view utf8) { return detagger::widen(std::string(utf8)); }

std::string utf8(const std::wstring& text) { return detagger::narrow(text); }

std::wstring windowText(HWND window) {
    // One more character makes room for the null that GetWindowTextW writes; the resize then cuts
    // the string to the length really copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

POINT shiftIntoView(const RECT& frame, const RECT& area) {
    const window::Shift shift = window::shiftIntoView({frame.left, frame.top, frame.right, frame.bottom},
                                                      {area.left, area.top, area.right, area.bottom});
    return {shift.x, shift.y};
}

// Grows a client area in screen coordinates by the border and title bar of the styles, without a
// menu, then shifts it into the work area of the nearest monitor. If the monitor can't be queried,
// the frame stays where it was.
RECT placedFrame(RECT client, DWORD style, DWORD exStyle) {
    RECT frame = client;
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const POINT shift = shiftIntoView(frame, monitor.rcWork);
        OffsetRect(&frame, shift.x, shift.y);
    }
    return frame;
}

int textWidth(HWND window, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(window);
    // The measurement uses the font selected in the context, and the old one goes back before the
    // context is released.
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

namespace {

bool isPushButton(HWND hwnd) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    if (_wcsicmp(name, L"Button") != 0) {
        return false;
    }
    // Group boxes and check boxes are of the "Button" class too, so the type bits have to decide.
    const LONG_PTR type = GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

}  // namespace

// Gives the default border to `focused` and takes it from the window's other push buttons. When
// `focused` is a check box, no button keeps the border.
void markDefaultButton(HWND window, HWND focused) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (isPushButton(child)) {
            SendMessageW(child, BM_SETSTYLE, child == focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        }
    }
}

// Answers DM_GETDEFID with the push button that has the focus, so that Enter presses it. The
// answer is 0, no default button, when the focus is on a check box or outside this window.
LRESULT defaultButtonId(HWND window) {
    HWND focus = GetFocus();
    if (focus == nullptr || GetParent(focus) != window || !isPushButton(focus)) {
        return 0;
    }
    return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
}

void drawPathLabel(const DRAWITEMSTRUCT& item, int dpi) {
    // The text is drawn with a transparent background, so the old text must be painted over first.
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    std::wstring text = windowText(item.hwndItem);
    RECT area = item.rcItem;
    const int inset = pixels(window::kPathTextInset, dpi);
    area.left += inset;
    area.right -= inset;
    const auto font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    // Selected before shortening, because the measuring function below uses this same context.
    const HGDIOBJ old = SelectObject(item.hDC, font);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_BTNTEXT));
    // Shortened as every front end shortens a path (fitting.h).
    const HDC dc = item.hDC;
    std::wstring shown = wide(shortenedPath(utf8(text), area.right - area.left, [dc](std::string_view part) {
        const std::wstring measured = wide(part);
        SIZE size{};
        GetTextExtentPoint32W(dc, measured.c_str(), static_cast<int>(measured.size()), &size);
        return static_cast<double>(size.cx);
    }));
    // DT_NOPREFIX shows an "&" in a path as it is, instead of underlining the next character.
    DrawTextW(item.hDC, shown.data(), static_cast<int>(shown.size()), &area,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, old);
}

HWND createControl(HWND parent, const window::Control& control, int id, DWORD extraStyle, int dpi, HFONT font,
                   const window::Control* container) {
    DWORD style = WS_CHILD | WS_VISIBLE | extraStyle;
    DWORD exStyle = 0;
    const wchar_t* className = L"BUTTON";
    switch (control.kind) {
    case window::ControlKind::Frame:
        style |= BS_GROUPBOX;
        break;
    // BS_NOTIFY: the buttons say when they take the focus, so that the
    // default border can follow it.
    case window::ControlKind::CheckBox:
        style |= BS_AUTOCHECKBOX | BS_NOTIFY | WS_TABSTOP;
        break;
    case window::ControlKind::PushButton:
        // A long caption wraps instead of being cut at both ends.
        style |= BS_PUSHBUTTON | BS_MULTILINE | BS_NOTIFY | WS_TABSTOP;
        break;
    case window::ControlKind::Label:
        className = L"STATIC";
        // SS_NOTIFY: the label takes the mouse's moves itself instead of
        // passing them through to the window.
        style |= SS_NOTIFY;
        if (control.border) {
            exStyle |= WS_EX_STATICEDGE;
        }
        break;
    }
    RECT place = pixelRect(control.place, dpi);
    // A contained control's place counts from its container, but its window is a child of
    // `parent`, so the container's corner is added. A control at 5, 5 in a frame at 10, 20 lands
    // at 15, 25.
    if (container != nullptr) {
        const RECT outer = pixelRect(container->place, dpi);
        OffsetRect(&place, outer.left, outer.top);
    }
    const std::wstring caption = wide(control.caption);
    // For a child window the menu argument carries the control's id.
    HWND hwnd = CreateWindowExW(exStyle, className, caption.c_str(), style, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                nullptr);
    // The control does not take ownership of the font, which must outlive its use here.
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (control.kind == window::ControlKind::CheckBox) {
        SendMessageW(hwnd, BM_SETCHECK, control.ticked ? BST_CHECKED : BST_UNCHECKED, 0);
        // Its stored width cuts the caption in most fonts; nothing stands to
        // its right inside the frame, so it grows that way to fit.
        const int needed = GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE) * 3 +
                           textWidth(hwnd, font, caption);
        // The box only ever grows. With a check mark of 15, edges of 2 and a caption of 120, 15 +
        // 6 + 120 = 141 are needed, so a stored width of 100 becomes 141 and one of 150 stays.
        if (needed > place.right - place.left) {
            SetWindowPos(hwnd, nullptr, 0, 0, needed, place.bottom - place.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return hwnd;
}

}  // namespace ui::win32
