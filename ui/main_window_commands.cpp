#include "main_window_commands.h"

#include <exception>
#include <utility>

#include "message_box.h"
#include "start_folder.h"
#include "stored_dialogs.h"

namespace ui {

namespace {

// The window takes no input until the end of the scope or release(),
// however the work in it ends.
class Busy {
public:
    explicit Busy(MainWindowView& view) : m_view(view) { m_view.setBusy(true); }
    ~Busy() { release(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

    // The flag lets this run twice: after an early release the destructor does nothing, so the
    // view gets setBusy(false) once per setBusy(true).
    void release() {
        if (!m_released) {
            m_released = true;
            m_view.setBusy(false);
        }
    }

private:
    MainWindowView& m_view;
    bool m_released = false;
};

}  // namespace

MainWindowCommands::MainWindowCommands(MainWindowView& view, platform::Dialogs& dialogs, detagger::Kernel kernel,
                                       unsigned processors, std::unique_ptr<detagger::ConversionModel> model)
    : m_view(view), m_dialogs(dialogs), m_kernel(kernel), m_processors(processors), m_model(std::move(model)) {
    loadStoredSettings(m_commonDialog1, window::kCommonDialog1);
    loadStoredSettings(m_commonDialog2, window::kCommonDialog2);
}

void MainWindowCommands::handle(window::Command command) {
    switch (command) {
    case window::Command::None:
        break;
    case window::Command::ChooseInputFile:
        chooseInputFile();
        break;
    case window::Command::ChooseOutputFile:
        chooseOutputFile();
        break;
    case window::Command::RunConversion:
        runConversion();
        break;
    case window::Command::ShowInformation:
        showInformation();
        break;
    case window::Command::ConfirmQuit:
        confirmQuit();
        break;
    case window::Command::CloseAbout:
        closeAbout();
        break;
    }
}

void MainWindowCommands::pointerOver(std::string_view control) {
    for (const window::Control& c : window::kForm1Controls) {
        // A control without help text leaves the line as it is. Comparing with m_helpShown keeps a
        // stream of mouse moves over one control from setting the same caption again and again.
        if (c.name == control && !c.help.empty() && c.help != m_helpShown) {
            m_helpShown = std::string(c.help);
            m_view.setCaption("Label3", m_helpShown);
        }
    }
}

void MainWindowCommands::closeRequested(std::string_view form) {
    if (form == window::kForm3.name) {
        closeAbout();
    } else {
        // Any name other than Form3's lands here and ends the program without the question that
        // confirmQuit() asks.
        endProgram();
    }
}

void MainWindowCommands::chooseInputFile() {
    m_commonDialog1.initDir = platform::openDialogStartFolder();
    // Copied before the showing, because the dialog writes the new choice into the same field.
    const std::string earlier = m_commonDialog1.fileName;
    const bool chosen = m_dialogs.showOpen(m_commonDialog1, m_view.owner());
    // The next showing starts on the first entry again, whatever was used.
    m_commonDialog1.filterIndex = window::kOpenFilterIndexAfterShowing;
    if (!chosen || m_commonDialog1.fileName.empty()) {
        m_commonDialog1.fileName = earlier;
        return;
    }
    choose(detagger::FileRole::Input, m_commonDialog1, earlier, "Label1");
}

void MainWindowCommands::chooseOutputFile() {
    // Folder, filter and flags are set before every showing, so nothing an earlier showing left in
    // them carries over.
    m_commonDialog2.initDir = std::string(window::kSaveInitialFolder);
    m_commonDialog2.filterIndex = window::kSaveFilterIndexBeforeShowing;
    m_commonDialog2.flags = window::kSaveFlagsBeforeShowing;
    const std::string earlier = m_commonDialog2.fileName;
    if (!m_dialogs.showSave(m_commonDialog2, m_view.owner()) || m_commonDialog2.fileName.empty()) {
        m_commonDialog2.fileName = earlier;
        return;
    }
    choose(detagger::FileRole::Output, m_commonDialog2, earlier, "Label2");
}

// The dialog already holds the new path. A choice that is refused or fails
// gives the dialog its earlier path back; the label and the caption change
// only for a file that is open in its role.
void MainWindowCommands::choose(detagger::FileRole role, platform::CommonDialog& dialog, const std::string& earlier,
                                std::string_view label) {
    const std::string path = dialog.fileName;
    const detagger::Outcome outcome = m_model->choose(role, path, plan().durability);
    if (outcome.kind != detagger::Outcome::Kind::Chosen) {
        dialog.fileName = earlier;
        report(outcome, role);
        return;
    }
    (role == detagger::FileRole::Input ? m_shown.input : m_shown.output) = path;
    m_view.setCaption(label, shownPath(path));
    updateConvertCaption();
}

void MainWindowCommands::updateConvertCaption() {
    m_view.setCaption("Command3",
                      convertCaption(shownPath(m_commonDialog1.fileName), shownPath(m_commonDialog2.fileName)));
}

// The window's runs say they converted only once the text is on the disk:
// its outputs are synchronised on close.
detagger::RunPlan MainWindowCommands::plan() const {
    const detagger::RunRequest request{{m_view.isTicked("Check1"), detagger::OutputEncoding::Windows1252},
                                       std::nullopt, detagger::Durability::Synced};
    return detagger::planRun(request, m_kernel, m_processors);
}

void MainWindowCommands::runConversion() {
    const detagger::RunPlan run = plan();
    // Declared outside the block so that it outlives Busy: the window takes input again before
    // report() opens a message box owned by it.
    detagger::Outcome outcome;
    {
        Busy busy(m_view);
        try {
            outcome = m_model->convert(run);
        } catch (const std::exception& error) {
            // The handler still lies inside Busy's scope, so without this the message would appear
            // while its owner is disabled. An exception of another type passes through, and the
            // destructor releases the window.
            busy.release();
            show(stoppedMessage(error.what()));
            return;
        }
    }
    report(outcome);
}

// Turns what the model did into the message the user reads; a choice or
// run that went as asked says nothing, but for the completion message.
void MainWindowCommands::report(const detagger::Outcome& outcome, std::optional<detagger::FileRole> choosing) {
    if (const std::optional<MessageBoxText> message = messageFor(outcome, choosing, m_shown)) {
        show(*message);
    }
}

int MainWindowCommands::show(const MessageBoxText& message) {
    return m_dialogs.messageBox(message.text, message.style, message.title, m_view.owner());
}

void MainWindowCommands::showInformation() {
    // The main window is only hidden; the chosen files and dialog settings live in this object and
    // are still there when closeAbout() shows it again.
    m_view.setShown(window::kForm1.name, false);
    m_view.setShown(window::kForm3.name, true);
}

void MainWindowCommands::closeAbout() {
    m_view.setShown(window::kForm3.name, false);
    m_view.setShown(window::kForm1.name, true);
}

void MainWindowCommands::confirmQuit() {
    if (show(quitQuestion()) == platform::message_box::kAnswerYes) {
        endProgram();
    }
}

void MainWindowCommands::endProgram() {
    if (m_ended) {
        return;
    }
    // Set before the calls below, so a further close request arriving while the windows go returns
    // at once.
    m_ended = true;
    // The files are closed before the view is told, since the view may announce the end of the
    // program straight away.
    m_model->closeAll();
    m_view.endProgram();
}

}  // namespace ui
