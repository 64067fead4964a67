// Form1, the main window: the two file choices, the option, Convert, the help
// line, Information and Quit. Its ConversionModel keeps the conversion's
// channels and the chosen paths for the life of the program.
#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "common_dialog.h"
#include "conversion_model.h"
#include "window_messages.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace platform {
class Dialogs;
}

namespace ui {

class AboutWindow;
class HelpLine;
class WrappingButton;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    void chooseInputFile();
    void chooseOutputFile();
    void updateConvertCaption();
    void runConversion();
    void confirmQuit();
    void showInformation();

    const platform::CommonDialog& commonDialog1() const { return m_commonDialog1; }
    const platform::CommonDialog& commonDialog2() const { return m_commonDialog2; }
    AboutWindow* aboutWindow() const { return m_about; }

signals:
    // The user ended the program; both channels are closed by then.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void choose(detagger::FileRole role, platform::CommonDialog& dialog, const std::string& earlier, QLabel* label);
    // `choosing` names the role when the outcome is that of a file choice.
    void report(const detagger::Outcome& outcome, std::optional<detagger::FileRole> choosing = std::nullopt);
    int showMessage(const MessageBoxText& message);
    void endProgram();

    platform::Dialogs& m_dialogs;
    detagger::ConversionModel m_model;
    platform::CommonDialog m_commonDialog1;
    platform::CommonDialog m_commonDialog2;

    QGroupBox* m_frame1 = nullptr;
    QCheckBox* m_check1 = nullptr;
    QPushButton* m_command5 = nullptr;
    QPushButton* m_command4 = nullptr;
    WrappingButton* m_command3 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command1 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label1 = nullptr;
    HelpLine* m_helpLine = nullptr;
    AboutWindow* m_about = nullptr;
};

}  // namespace ui
