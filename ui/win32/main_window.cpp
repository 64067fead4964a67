#include "main_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "about_window.h"
#include "fitting.h"
#include "window_description.h"

namespace ui::win32 {

namespace {

constexpr wchar_t kClassName[] = L"DetaggerForm1";
// A single fixed border with a title bar, the system menu and its close
// box; no minimize or maximize button.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = 0;
// Control ids start past IDOK and IDCANCEL, which the dialog manager sends
// for Return and Escape; the window answers neither.
constexpr int kFirstId = 100;

// The labels show text as it is: "&" is a character, not an access key.
// The path labels are drawn by the window (drawPathLabel), which keeps the
// file name when the path is too long and the text off the border; the
// help line is fitted in its font and ends in an ellipsis only past that.
constexpr DWORD kPathLabelStyle = SS_OWNERDRAW;
constexpr DWORD kHelpLineStyle = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE;

constexpr int kPointsPerInch = 72;

}  // namespace

MainWindow::MainWindow(platform::Dialogs& dialogs, detagger::Kernel kernel, unsigned processors)
    : m_commands(*this, dialogs, kernel, processors) {}

MainWindow::~MainWindow() {
    m_about.reset();
    if (m_hwnd != nullptr) {
        DestroyWindow(m_hwnd);
    }
    if (m_font != nullptr) {
        DeleteObject(m_font);
    }
    if (m_smallFont != nullptr) {
        DeleteObject(m_smallFont);
    }
}

bool MainWindow::create(int showCommand) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &MainWindow::procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, L"IDI_ICON1", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                      GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"IDI_ICON1", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (RegisterClassExW(&windowClass) == 0) {
        return false;
    }

    m_dpi = screenDpi();
    m_font = createDialogFont();
    const RECT client = pixelRect(window::kForm1.client, m_dpi);
    const RECT frame = placedFrame(client, kStyle, kExStyle);
    const std::wstring caption = wide(window::kForm1.caption);
    m_hwnd = CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, frame.left, frame.top,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (m_hwnd == nullptr) {
        return false;
    }
    buildControls();
    ShowWindow(m_hwnd, showCommand);
    UpdateWindow(m_hwnd);
    return true;
}

// The dialog manager moves the focus through the children in the order
// they were created, so they are created in the order of their tab indexes;
// a frame still comes before what it holds, which has the higher index.
void MainWindow::buildControls() {
    std::vector<const window::Control*> order;
    for (const window::Control& c : window::kForm1Controls) {
        order.push_back(&c);
    }
    std::sort(order.begin(), order.end(),
              [](const window::Control* a, const window::Control* b) { return a->tabIndex < b->tabIndex; });
    for (const window::Control* c : order) {
        const window::Control* container =
            c->container.empty() ? nullptr : &window::control(window::kForm1Controls, c->container);
        DWORD extra = 0;
        if (c->role == window::Role::HelpLine) {
            extra = kHelpLineStyle;
        } else if (c->role == window::Role::PathLabel) {
            extra = kPathLabelStyle;
        }
        const int id = kFirstId + static_cast<int>(c - window::kForm1Controls.data());
        HWND hwnd = createControl(m_hwnd, *c, id, extra, m_dpi, m_font, container);
        m_controls.push_back({c, hwnd});
    }
    m_focus = control(window::firstFocus(window::kForm1Controls).name);
    SetFocus(m_focus);
}

const MainWindow::Built* MainWindow::built(std::string_view name) const {
    for (const Built& b : m_controls) {
        if (b.control->name == name) {
            return &b;
        }
    }
    return nullptr;
}

HWND MainWindow::control(std::string_view name) const {
    const Built* b = built(name);
    return b != nullptr ? b->hwnd : nullptr;
}

HWND MainWindow::withRole(window::Role role) const {
    for (const Built& b : m_controls) {
        if (b.control->role == role) {
            return b.hwnd;
        }
    }
    return nullptr;
}

LRESULT CALLBACK MainWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case DM_GETDEFID:
        // Enter presses the focused push button, as in a dialog.
        return defaultButtonId(m_hwnd);
    case WM_DRAWITEM:
        if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam); item->CtlType == ODT_STATIC) {
            drawPathLabel(*item, m_dpi);
            return TRUE;
        }
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_SETFOCUS && lParam != 0) {
            // The default border follows the focus, on every road it takes:
            // Tab, a click, the focus given back after a dialog.
            markDefaultButton(m_hwnd, reinterpret_cast<HWND>(lParam));
            return 0;
        }
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
            // Each button's click goes to the command the description gives it.
            const auto index = static_cast<std::size_t>(LOWORD(wParam) - kFirstId);
            if (LOWORD(wParam) >= kFirstId && index < window::kForm1Controls.size()) {
                m_commands.handle(window::kForm1Controls[index].onClick);
            }
        }
        return 0;
    case WM_SETCURSOR:
        if (m_busy) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
        // The focus leaves with the window and comes back to the control
        // that had it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus != nullptr && IsChild(m_hwnd, focus)) {
                m_focus = focus;
            }
        } else if (m_focus != nullptr && IsWindowEnabled(m_hwnd)) {
            SetFocus(m_focus);
            return 0;
        }
        break;
    case WM_CLOSE:
        // The close box ends the program as Quit's Yes does, unasked.
        m_commands.closeRequested(window::kForm1.name);
        return 0;
    case WM_DESTROY:
        m_hwnd = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

bool MainWindow::preTranslate(MSG& message) {
    if (message.message == WM_MOUSEMOVE && m_hwnd != nullptr &&
        (message.hwnd == m_hwnd || GetParent(message.hwnd) == m_hwnd)) {
        explain(message.hwnd, {GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)});
    }
    HWND active = GetActiveWindow();
    return active != nullptr && IsDialogMessageW(active, &message);
}

// A frame passes the pointer's moves through to the window under it, so a
// move over the bare window is one over the frame where the frame lies; a
// control inside the frame reports its own moves.
void MainWindow::explain(HWND over, POINT at) {
    if (over != m_hwnd) {
        for (const Built& b : m_controls) {
            if (b.hwnd == over) {
                m_commands.pointerOver(b.control->name);
                return;
            }
        }
        return;
    }
    for (const Built& b : m_controls) {
        if (b.control->kind != window::ControlKind::Frame) {
            continue;
        }
        RECT frame;
        GetWindowRect(b.hwnd, &frame);
        MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&frame), 2);
        if (PtInRect(&frame, at)) {
            m_commands.pointerOver(b.control->name);
        }
    }
}

// The font `base` at `points`, which the caller deletes.
HFONT MainWindow::fontAt(HFONT base, double points) const {
    LOGFONTW log{};
    GetObjectW(base, sizeof(log), &log);
    log.lfHeight = -static_cast<LONG>(std::lround(points * m_dpi / kPointsPerInch));
    return CreateFontIndirectW(&log);
}

// The help line keeps its place and size; a text too wide for it in the
// dialog font is shown in the size the rule every front end shares gives
// (fitting.h), and ends in an ellipsis only past the smallest.
void MainWindow::showHelp(const std::wstring& text) {
    HWND line = withRole(window::Role::HelpLine);
    if (text.empty() || windowText(line) == text) {
        return;
    }
    RECT area;
    GetClientRect(line, &area);
    const int available = area.right - area.left - 2;
    LOGFONTW log{};
    GetObjectW(m_font, sizeof(log), &log);
    const double windowPoints = static_cast<double>(std::abs(log.lfHeight)) * kPointsPerInch / m_dpi;
    const double points = helpLinePoints(windowPoints, [&](double size) {
        if (size == windowPoints) {
            return textWidth(line, m_font, text) <= available;
        }
        HFONT font = fontAt(m_font, size);
        const bool fits = textWidth(line, font, text) <= available;
        DeleteObject(font);
        return fits;
    });
    HFONT font = m_font;
    if (points != windowPoints) {
        if (m_smallFont != nullptr) {
            DeleteObject(m_smallFont);
        }
        m_smallFont = fontAt(m_font, points);
        font = m_smallFont;
    }
    SendMessageW(line, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowTextW(line, text.c_str());
}

// The texts of the path labels, in the order of their tab indexes: the
// order the Convert caption names them in.
std::vector<std::string> MainWindow::pathTexts() const {
    std::vector<std::string> texts;
    for (const Built* b : window::withRoleInTabOrder(m_controls, window::Role::PathLabel)) {
        texts.push_back(utf8(windowText(b->hwnd)));
    }
    return texts;
}

// The button wraps its caption at word boundaries but cuts a word longer
// than its width, and the lines past its height: a caption naming two long
// paths is set with the paths shortened alike, as the rule every front end
// shares says (fitting.h), so that "Convert" and both file names show.
void MainWindow::showWrappingCaption(HWND button, const std::string& caption) {
    RECT client;
    GetClientRect(button, &client);
    // The text stands inside the button's edges and its focus rectangle.
    const int edge = 2 * (GetSystemMetrics(SM_CXEDGE) + 1);
    const int width = client.right - client.left - 2 * edge;
    const int height = client.bottom - client.top - 2 * edge;
    const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
    HDC dc = GetDC(button);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int lines = std::max(1, height / std::max(1, static_cast<int>(metrics.tmHeight)));
    const auto measure = [dc](std::string_view part) {
        const std::wstring shown = wide(part);
        SIZE size{};
        GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
        return static_cast<double>(size.cx);
    };
    const auto fits = [&](const std::string& marked) {
        std::wstring text = wide(marked);
        RECT needed{0, 0, width, 0};
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        return needed.right - needed.left <= width && needed.bottom - needed.top <= height;
    };
    const std::string shown = fittedCaption(caption, pathTexts(), width * lines, measure, fits);
    SelectObject(dc, old);
    ReleaseDC(button, dc);
    SetWindowTextW(button, wide(shown).c_str());
}

void MainWindow::setCaption(std::string_view name, const std::string& caption) {
    const Built* b = built(name);
    if (b == nullptr) {
        return;
    }
    switch (b->control->role) {
    case window::Role::HelpLine:
        showHelp(wide(caption));
        return;
    case window::Role::WrappingCaption:
        showWrappingCaption(b->hwnd, caption);
        return;
    case window::Role::PathLabel:
    case window::Role::BorderedLabel:
    case window::Role::Plain:
        SetWindowTextW(b->hwnd, wide(caption).c_str());
        return;
    }
}

bool MainWindow::isTicked(std::string_view name) const {
    return SendMessageW(control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The window takes no input and shows the wait cursor until the run ends;
// the focus goes back where it was.
void MainWindow::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    if (busy) {
        m_focus = GetFocus();
        m_cursorBeforeRun = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        EnableWindow(m_hwnd, FALSE);
        return;
    }
    EnableWindow(m_hwnd, TRUE);
    SetCursor(m_cursorBeforeRun);
    if (m_focus != nullptr) {
        SetFocus(m_focus);
    }
}

void MainWindow::setShown(std::string_view form, bool shown) {
    if (form == window::kForm1.name) {
        if (!shown) {
            if (HWND focus = GetFocus(); focus != nullptr && IsChild(m_hwnd, focus)) {
                m_focus = focus;
            }
            ShowWindow(m_hwnd, SW_HIDE);
            return;
        }
        ShowWindow(m_hwnd, SW_SHOW);
        SetForegroundWindow(m_hwnd);
        SetFocus(m_focus);
        return;
    }
    if (!shown) {
        if (m_about) {
            m_about->hide();
        }
        return;
    }
    if (!m_about) {
        m_about = std::make_unique<AboutWindow>([this](window::Command command) { m_commands.handle(command); },
                                                [this] { m_commands.closeRequested(window::kForm3.name); });
        m_about->create(m_dpi, m_font);
    }
    m_about->show();
}

platform::Owner MainWindow::owner() { return m_hwnd; }

void MainWindow::endProgram() {
    if (m_ended) {
        return;
    }
    m_ended = true;
    m_about.reset();
    if (m_hwnd != nullptr) {
        DestroyWindow(m_hwnd);
    }
}

}  // namespace ui::win32
