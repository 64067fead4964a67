/*
 * Creates a top-level window from the description of Form3 and turns its messages into two
 * callbacks, one for a control's command and one for a close request. A control's id is kFirstId
 * plus its index in kForm3Controls, which is how a click finds its command again. The window
 * reaches its object through GWLP_USERDATA, set while it is being created. A close request does
 * not destroy the window, so it can be shown again; the destructor does that. create must succeed
 * before show or hide is called.
 */
#include "about_window.h"

#include <cstddef>
#include <utility>

namespace ui::win32 {

namespace {

constexpr wchar_t kClassName[] = L"DetaggerForm3";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION;
constexpr DWORD kExStyle = 0;
constexpr int kFirstId = 100;

}  // namespace

AboutWindow::AboutWindow(std::function<void(window::Command)> commanded, std::function<void()> closeRequested)
    : m_commanded(std::move(commanded)), m_closeRequested(std::move(closeRequested)) {}

AboutWindow::~AboutWindow() {
    if (m_hwnd != nullptr) {
        // Clearing the pointer first sends the messages of the destruction to DefWindowProcW
        // instead of to an object that is going away.
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    // Deleted after the window whose label uses it. The font passed to create is not deleted here.
    if (m_creditFont != nullptr) {
        DeleteObject(m_creditFont);
    }
}

bool AboutWindow::create(int dpi, HFONT font) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &AboutWindow::procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class background given as a system colour must be the colour's index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);

    const RECT frame = placedFrame(pixelRect(window::kForm3.client, dpi), kStyle, kExStyle);
    const std::wstring caption = wide(window::kForm3.caption);
    m_hwnd = CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, frame.left, frame.top,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (m_hwnd == nullptr) {
        return false;
    }
    for (const window::Control& c : window::kForm3Controls) {
        // `c` has to stay a reference into the array: its distance from the start is the index
        // that handle takes back out of the id.
        const int id = kFirstId + static_cast<int>(&c - window::kForm3Controls.data());
        HFONT controlFont = font;
        DWORD extra = 0;
        if (c.role == window::Role::BorderedLabel) {
            // The credit is text as it stands, wrapped at word boundaries
            // when it is, in a font of its own.
            extra = SS_NOPREFIX | (c.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
            if (c.font != nullptr) {
                m_creditFont = createFont(*c.font, dpi);
                controlFont = m_creditFont;
            }
        }
        HWND hwnd = createControl(m_hwnd, c, id, extra, dpi, controlFont, nullptr);
        if (c.firstFocus) {
            m_firstFocus = hwnd;
        }
    }
    return true;
}

void AboutWindow::show() {
    ShowWindow(m_hwnd, SW_SHOW);
    SetForegroundWindow(m_hwnd);
    SetFocus(m_firstFocus);
}

void AboutWindow::hide() { ShowWindow(m_hwnd, SW_HIDE); }

LRESULT CALLBACK AboutWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<AboutWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Messages arrive before CreateWindowExW returns, and handle already needs m_hwnd for
        // them.
        self->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<AboutWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Windows can send a message ahead of WM_NCCREATE, when no object is attached yet.
    if (self == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT AboutWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case DM_GETDEFID:
        return defaultButtonId(m_hwnd);
    case WM_COMMAND:
        // A nonzero lParam means that a control sent this, not a menu or an accelerator.
        if (HIWORD(wParam) == BN_SETFOCUS && lParam != 0) {
            markDefaultButton(m_hwnd, reinterpret_cast<HWND>(lParam));
            return 0;
        }
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
            // An id below kFirstId wraps to a huge index, so the one comparison below rejects ids
            // on either side: 100 gives 0, 99 fails.
            const auto index = static_cast<std::size_t>(LOWORD(wParam) - kFirstId);
            if (index < window::kForm3Controls.size()) {
                m_commanded(window::kForm3Controls[index].onClick);
            }
        }
        return 0;
    case WM_ACTIVATE:
        // The first focus (OK) is the only control that takes the focus.
        if (LOWORD(wParam) != WA_INACTIVE) {
            SetFocus(m_firstFocus);
            // DefWindowProcW would move the focus to the window itself.
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            m_closeRequested();
            return 0;
        }
        break;
    case WM_CLOSE:
        // Returning without DefWindowProcW keeps the window from being destroyed.
        m_closeRequested();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

}  // namespace ui::win32
