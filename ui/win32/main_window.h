// Form1 on Win32: the controls of the description, drawn with the system's
// own; clicks, mouse moves and the close box handed to the window's
// commands (main_window_commands.h), which hold the files, the dialogs'
// settings and every rule. Everything runs on the one window thread; a run
// holds it to the end, with the window disabled and the wait cursor shown.
#pragma once

#include "form.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs.h"
#include "kernels/kernel.h"
#include "main_window_commands.h"
#include "main_window_view.h"

namespace ui::win32 {

class AboutWindow;

class MainWindow : private MainWindowView {
public:
    // Every run converts with `kernel`, unasked on one thread per processor
    // of `processors`: both read once, at the program's start.
    MainWindow(platform::Dialogs& dialogs, detagger::Kernel kernel, unsigned processors);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window and its controls, and shows it with the focus on
    // the control the description gives the first focus. False when the system refused.
    bool create(int showCommand);

    // Called for every message the thread takes, before it is dispatched:
    // tells the commands which control the pointer moves over, and gives
    // the active window's keys to the dialog manager (tab order, access
    // keys). True when the message has been handled.
    bool preTranslate(MSG& message);

private:
    struct Built {
        const window::Control* control;
        HWND hwnd;
    };

    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void buildControls();
    const Built* built(std::string_view name) const;
    HWND control(std::string_view name) const;
    HWND withRole(window::Role role) const;
    std::vector<std::string> pathTexts() const;
    void explain(HWND over, POINT at);
    HFONT fontAt(HFONT base, double points) const;
    void showHelp(const std::wstring& text);
    void showWrappingCaption(HWND button, const std::string& caption);

    // The view the commands work through.
    void setCaption(std::string_view control, const std::string& caption) override;
    bool isTicked(std::string_view control) const override;
    void setBusy(bool busy) override;
    void setShown(std::string_view form, bool shown) override;
    void endProgram() override;
    platform::Owner owner() override;

    MainWindowCommands m_commands;
    HWND m_hwnd = nullptr;
    int m_dpi = 96;
    HFONT m_font = nullptr;
    // The help line's font where a text is too wide for the dialog font.
    HFONT m_smallFont = nullptr;
    std::vector<Built> m_controls;
    HWND m_focus = nullptr;
    HCURSOR m_cursorBeforeRun = nullptr;
    bool m_busy = false;
    bool m_ended = false;
    std::unique_ptr<AboutWindow> m_about;
};

}  // namespace ui::win32
