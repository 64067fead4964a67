// Form1 in Qt: the controls of the description, drawn; clicks, mouse moves
// and the close box handed to the window's commands (main_window_commands.h),
// which hold the files, the dialogs' settings and every rule.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/kernel.h"
#include "main_window_commands.h"
#include "main_window_view.h"

class QCheckBox;
class QLabel;

namespace platform {
class Dialogs;
}

namespace ui {

class AboutWindow;
class HelpLine;
class WrappingButton;

class MainWindow : public QWidget, private MainWindowView {
    Q_OBJECT

public:
    // Every run converts with `kernel`, unasked on one thread per processor
    // of `processors`: both read once, at the program's start.
    MainWindow(platform::Dialogs& dialogs, detagger::Kernel kernel, unsigned processors, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainWindowCommands& commands() { return *m_commands; }
    AboutWindow* aboutWindow() const { return m_about; }

signals:
    // The user ended the program; both channels are closed by then.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Built {
        const window::Control* control;
        QWidget* widget;
    };

    void buildControls();
    const Built* built(std::string_view name) const;
    QWidget* control(std::string_view name) const;
    QWidget* withRole(window::Role role) const;
    QStringList pathTexts() const;

    // The view the commands work through.
    void setCaption(std::string_view control, const std::string& caption) override;
    bool isTicked(std::string_view control) const override;
    void setBusy(bool busy) override;
    void setShown(std::string_view form, bool shown) override;
    void endProgram() override;
    platform::Owner owner() override;

    std::unique_ptr<MainWindowCommands> m_commands;
    std::vector<Built> m_controls;
    WrappingButton* m_wrappingCaption = nullptr;
    HelpLine* m_helpLine = nullptr;
    AboutWindow* m_about = nullptr;
    // The control that had the focus when a run began.
    QPointer<QWidget> m_focusBeforeRun;
    bool m_busy = false;
};

}  // namespace ui
