// The main window's commands, written once for every front end: choosing
// the input and the output file, Convert, Information, the About window's
// OK, Quit, the close box and the help line. They work through the dialogs
// interface and the window's view; the model keeps the files and runs the
// conversion; every text comes from the description.
//
// A front end builds its controls from the description and hands each
// click to handle(control.onClick), each mouse move over a control to
// pointerOver(control.name), and a close request of a window to
// closeRequested(form.name). Each runs to its end on the window's thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common_dialog.h"
#include "conversion_model.h"
#include "dialogs.h"
#include "kernels/kernel.h"
#include "main_window_view.h"
#include "window_description.h"
#include "window_texts.h"

namespace ui {

class MainWindowCommands {
public:
    // Every run converts with `kernel` on as many threads as `processors`
    // give unasked: both are the program's, read once at its start.
    MainWindowCommands(MainWindowView& view, platform::Dialogs& dialogs, detagger::Kernel kernel,
                       unsigned processors,
                       std::unique_ptr<detagger::ConversionModel> model = std::make_unique<detagger::ConversionModel>());

    void handle(window::Command command);
    // The mouse moved over `control` of the main window: the help line
    // shows its text. Nothing ever clears it.
    void pointerOver(std::string_view control);
    // The close box of the main window ends the program unasked; a close
    // request of the About window counts as its OK.
    void closeRequested(std::string_view form);

    void chooseInputFile();
    void chooseOutputFile();
    void runConversion();
    void showInformation();
    void closeAbout();
    void confirmQuit();

    const platform::CommonDialog& commonDialog1() const { return m_commonDialog1; }
    const platform::CommonDialog& commonDialog2() const { return m_commonDialog2; }
    // The plan the next run follows, for the links option as ticked now.
    detagger::RunPlan plan() const;
    // Whether the program has ended (Quit's Yes or the close box).
    bool ended() const { return m_ended; }

private:
    void choose(detagger::FileRole role, platform::CommonDialog& dialog, const std::string& earlier,
                std::string_view label);
    void updateConvertCaption();
    // `choosing` names the role when the outcome is that of a file choice.
    void report(const detagger::Outcome& outcome, std::optional<detagger::FileRole> choosing = std::nullopt);
    int show(const MessageBoxText& message);
    void endProgram();

    MainWindowView& m_view;
    platform::Dialogs& m_dialogs;
    const detagger::Kernel m_kernel;
    const unsigned m_processors;
    std::unique_ptr<detagger::ConversionModel> m_model;
    platform::CommonDialog m_commonDialog1;
    platform::CommonDialog m_commonDialog2;
    // The captions of Label1 and Label2: the paths chosen and open.
    ShownPaths m_shown;
    std::string m_helpShown;
    bool m_ended = false;
};

}  // namespace ui
