// Form3 on Win32: the credit line and OK. It has a title bar with its
// caption only (no system menu, no close box). OK's click and a close
// request that still comes go to the window's commands, which hide it and
// bring back the main window.
#pragma once

#include "form.h"

#include <functional>

namespace ui::win32 {

class AboutWindow {
public:
    // `commanded` takes a control's command (OK's), `closeRequested` a
    // request to close the window.
    AboutWindow(std::function<void(window::Command)> commanded, std::function<void()> closeRequested);
    ~AboutWindow();
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;

    // Created once, at its stored place; `font` is the window's own font.
    bool create(int dpi, HFONT font);
    // Shows the window where it was last, with the focus on OK.
    void show();
    void hide();

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void(window::Command)> m_commanded;
    std::function<void()> m_closeRequested;
    HWND m_hwnd = nullptr;
    HWND m_firstFocus = nullptr;
    HFONT m_creditFont = nullptr;
};

}  // namespace ui::win32
