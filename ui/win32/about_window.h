// Form3 on Win32: the credit line and OK, which leads back to the main
// window. It has a title bar with its caption only (no system menu, no close
// box); a close request that still comes counts as OK.
#pragma once

#include "form.h"

#include <functional>

namespace ui::win32 {

class AboutWindow {
public:
    // `closed` runs once the window is hidden by OK or a close request.
    explicit AboutWindow(std::function<void()> closed);
    ~AboutWindow();
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;

    // Created once, at its stored place; `font` is the window's own font.
    bool create(int dpi, HFONT font);
    // Shows the window where it was last, with the focus on OK.
    void show();
    void closeAbout();

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void()> m_closed;
    HWND m_hwnd = nullptr;
    HWND m_command1 = nullptr;
    HFONT m_creditFont = nullptr;
};

}  // namespace ui::win32
