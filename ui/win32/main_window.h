// Form1 on Win32: the controls of the description, their events and the
// help line; the model does the rest (choosing, re-opening, the run, the
// refusals and failures), and every text comes from the description.
// Everything runs on the one window thread; a run holds it to the end, with
// the window disabled and the wait cursor shown.
#pragma once

#include "form.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common_dialog.h"
#include "conversion_model.h"
#include "dialogs.h"
#include "window_messages.h"

namespace ui::win32 {

class AboutWindow;

class MainWindow {
public:
    explicit MainWindow(platform::Dialogs& dialogs);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window and its controls, and shows it with the focus on
    // the first control of the tab order. False when the system refused.
    bool create(int showCommand);

    // Called for every message the thread takes, before it is dispatched:
    // puts the help text of the control under the pointer into the help
    // line, and gives the active window's keys to the dialog manager (tab
    // order, access keys). True when the message has been handled.
    bool preTranslate(MSG& message);

    void chooseInputFile();
    void chooseOutputFile();
    void updateConvertCaption();
    void runConversion();
    void confirmQuit();
    void showInformation();
    void showAgain();

private:
    struct Built {
        const window::Control* control;
        HWND hwnd;
        std::wstring help;
    };

    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void buildControls();
    HWND control(std::string_view name) const;
    void command(int id);
    void explain(HWND over, POINT at);
    void showHelp(const std::wstring& text);
    void choose(detagger::FileRole role, platform::CommonDialog& dialog, const std::string& earlier, HWND label,
                std::string& shown);
    void report(const detagger::Outcome& outcome, std::optional<detagger::FileRole> choosing = std::nullopt);
    int show(const MessageBoxText& message);
    void endProgram();

    platform::Dialogs& m_dialogs;
    detagger::ConversionModel m_model;
    platform::CommonDialog m_commonDialog1;
    platform::CommonDialog m_commonDialog2;
    std::string m_label1Text;
    std::string m_label2Text;

    HWND m_hwnd = nullptr;
    int m_dpi = 96;
    HFONT m_font = nullptr;
    // The help line's font where a text is too wide for the dialog font.
    HFONT m_smallFont = nullptr;
    std::vector<Built> m_controls;
    HWND m_focus = nullptr;
    bool m_busy = false;
    bool m_ended = false;
    std::unique_ptr<AboutWindow> m_about;
};

}  // namespace ui::win32
