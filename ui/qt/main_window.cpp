#include "main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <utility>

#include "about_window.h"
#include "controls.h"
#include "dialogs.h"
#include "help_line.h"
#include "placement.h"
#include "qt_dialogs.h"
#include "window_description.h"
#include "wrapping_button.h"

namespace ui {

MainWindow::MainWindow(platform::Dialogs& dialogs, detagger::Kernel kernel, unsigned processors, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_commands(std::make_unique<MainWindowCommands>(static_cast<MainWindowView&>(*this), dialogs, kernel, processors)) {
    setObjectName(text(window::kForm1.name));
    setWindowTitle(text(window::kForm1.caption));
    buildControls();
    setGeometry(pixels(window::kForm1.client));
    setFixedSize(px(window::kForm1.client.width), px(window::kForm1.client.height));
    keepInView(*this);
}

MainWindow::~MainWindow() { delete m_about; }

// The controls come from the description in the order the window holds
// them (controls.h); their roles say which is the help line and which
// button's caption names the paths.
void MainWindow::buildControls() {
    const auto built = ui::buildControls(window::kForm1Controls, this);
    for (const auto& [c, widget] : built) {
        m_controls.push_back({c, widget});
    }
    m_wrappingCaption = static_cast<WrappingButton*>(withRole(window::Role::WrappingCaption));

    // Each button hands its click to the command the description gives it.
    for (const auto& [c, widget] : built) {
        if (c->kind == window::ControlKind::PushButton) {
            connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                    [this, command = c->onClick] { m_commands->handle(command); });
        }
    }

    m_helpLine = new HelpLine(static_cast<QLabel*>(withRole(window::Role::HelpLine)),
                              [this](std::string_view name) { m_commands->pointerOver(name); }, this);
    for (const auto& [c, widget] : built) {
        if (!c->help.empty()) {
            m_helpLine->watch(widget);
        }
    }
}

const MainWindow::Built* MainWindow::built(std::string_view name) const {
    for (const Built& b : m_controls) {
        if (b.control->name == name) {
            return &b;
        }
    }
    return nullptr;
}

QWidget* MainWindow::control(std::string_view name) const {
    const Built* b = built(name);
    return b != nullptr ? b->widget : nullptr;
}

QWidget* MainWindow::withRole(window::Role role) const {
    for (const Built& b : m_controls) {
        if (b.control->role == role) {
            return b.widget;
        }
    }
    return nullptr;
}

// The texts of the path labels, in the order of their tab indexes: the
// order the caption names them in.
QStringList MainWindow::pathTexts() const {
    QStringList texts;
    for (const Built* b : window::withRoleInTabOrder(m_controls, window::Role::PathLabel)) {
        texts.push_back(static_cast<QLabel*>(b->widget)->text());
    }
    return texts;
}

void MainWindow::setCaption(std::string_view name, const std::string& caption) {
    const Built* b = built(name);
    if (b == nullptr) {
        return;
    }
    const QString shown = text(caption);
    switch (b->control->role) {
    case window::Role::HelpLine:
        m_helpLine->show(shown);
        return;
    case window::Role::PathLabel:
    case window::Role::BorderedLabel: {
        // A path label's tooltip shows the whole path, however it is shortened.
        auto* label = static_cast<QLabel*>(b->widget);
        label->setText(shown);
        label->setToolTip(b->control->role == window::Role::PathLabel ? shown : QString());
        return;
    }
    case window::Role::WrappingCaption: {
        // The caption stays as composed, access key and all; what the button
        // draws shortens the paths when the whole does not fit, and the
        // tooltip has both.
        const QStringList paths = pathTexts();
        m_wrappingCaption->setText(shown);
        m_wrappingCaption->setElidablePaths(paths);
        m_wrappingCaption->setToolTip(paths.join(QLatin1Char('\n')));
        return;
    }
    case window::Role::Plain:
        if (auto* button = qobject_cast<QAbstractButton*>(b->widget)) {
            button->setText(shown);
        }
        return;
    }
}

bool MainWindow::isTicked(std::string_view name) const {
    const auto* box = qobject_cast<const QCheckBox*>(control(name));
    return box != nullptr && box->isChecked();
}

// Disabling a window moves its focus on to the next control that can take
// it, so the control that had it gets it back afterwards.
void MainWindow::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    if (busy) {
        m_focusBeforeRun = focusWidget();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        setEnabled(false);
        return;
    }
    setEnabled(true);
    if (m_focusBeforeRun != nullptr) {
        m_focusBeforeRun->setFocus();
    }
    QApplication::restoreOverrideCursor();
}

void MainWindow::setShown(std::string_view form, bool shown) {
    if (form == window::kForm1.name) {
        setVisible(shown);
        return;
    }
    if (!shown) {
        if (m_about != nullptr) {
            m_about->hide();
        }
        return;
    }
    if (m_about == nullptr) {
        m_about = new AboutWindow();
        connect(m_about, &AboutWindow::commanded, this, [this](window::Command command) { m_commands->handle(command); });
        connect(m_about, &AboutWindow::closeRequested, this,
                [this] { m_commands->closeRequested(window::kForm3.name); });
    }
    m_about->showAbout();
}

platform::Owner MainWindow::owner() { return platform::ownerOf(this); }

void MainWindow::closeEvent(QCloseEvent* event) {
    m_commands->closeRequested(window::kForm1.name);
    event->accept();
}

void MainWindow::endProgram() {
    if (m_about != nullptr) {
        m_about->hide();
    }
    hide();
    emit programEnded();
}

}  // namespace ui
