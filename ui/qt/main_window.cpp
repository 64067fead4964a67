#include "main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "about_window.h"
#include "dialogs.h"
#include "help_line.h"
#include "path_label.h"
#include "placement.h"
#include "qt_dialogs.h"
#include "window_description.h"
#include "wrapping_button.h"

namespace ui {

namespace {

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The two labels that show the chosen paths elide them to fit.
QLabel* borderedLabel(const window::Control& control, QWidget* parent) {
    auto* label = control.name == "Label1" || control.name == "Label2" ? new PathLabel(parent) : new QLabel(parent);
    label->setObjectName(text(control.name));
    if (control.border) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
    }
    // A path is shown as it is: no markup, no access keys.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton* pushButton(QPushButton* button, const window::Control& control) {
    button->setObjectName(text(control.name));
    button->setText(text(control.caption));
    // Return presses the focused button, as Space does; none is the default.
    button->setAutoDefault(true);
    button->setDefault(false);
    return button;
}

}  // namespace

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
// them; a frame comes before what it contains.
void MainWindow::buildControls() {
    std::vector<std::pair<const window::Control*, QWidget*>> built;
    const auto container = [&](const window::Control& control) -> QWidget* {
        for (const auto& [c, widget] : built) {
            if (c->name == control.container) {
                return widget;
            }
        }
        return this;
    };
    for (const window::Control& control : window::kForm1Controls) {
        QWidget* parent = container(control);
        QWidget* widget = nullptr;
        switch (control.kind) {
        case window::ControlKind::Frame: {
            auto* frame = new QGroupBox(text(control.caption), parent);
            frame->setObjectName(text(control.name));
            frame->setGeometry(pixels(control.place));
            widget = frame;
            break;
        }
        case window::ControlKind::CheckBox: {
            auto* check = new QCheckBox(text(control.caption), parent);
            check->setObjectName(text(control.name));
            check->setChecked(control.ticked);
            // Its stored width cuts the caption in most fonts; nothing stands
            // to its right inside the frame, so it grows that way to fit.
            QRect place = pixels(control.place);
            place.setWidth(std::max(place.width(), check->sizeHint().width()));
            check->setGeometry(place);
            widget = check;
            break;
        }
        case window::ControlKind::PushButton: {
            // The Convert button's caption names both files: it wraps.
            auto* button = control.name == "Command3" ? new WrappingButton(parent) : new QPushButton(parent);
            pushButton(button, control)->setGeometry(pixels(control.place));
            widget = button;
            break;
        }
        case window::ControlKind::Label: {
            QLabel* label = borderedLabel(control, parent);
            label->setText(text(control.caption));
            label->setGeometry(pixels(control.place));
            widget = label;
            break;
        }
        }
        built.emplace_back(&control, widget);
    }
    for (const auto& [c, widget] : built) {
        m_controls.emplace_back(c->name, widget);
    }
    m_command3 = static_cast<WrappingButton*>(control("Command3"));

    // The focus moves in the order of the tab indexes; labels and the frame
    // never take it.
    std::vector<std::pair<int, QWidget*>> focusOrder;
    for (const auto& [c, widget] : built) {
        if (c->kind == window::ControlKind::PushButton || c->kind == window::ControlKind::CheckBox) {
            focusOrder.emplace_back(c->tabIndex, widget);
        }
    }
    std::sort(focusOrder.begin(), focusOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < focusOrder.size(); ++i) {
        setTabOrder(focusOrder[i - 1].second, focusOrder[i].second);
    }
    focusOrder.front().second->setFocus();

    // Each button hands its click to the command the description gives it.
    for (const auto& [c, widget] : built) {
        if (c->kind == window::ControlKind::PushButton) {
            connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                    [this, command = c->onClick] { m_commands->handle(command); });
        }
    }

    m_helpLine = new HelpLine(static_cast<QLabel*>(control("Label3")),
                              [this](std::string_view name) { m_commands->pointerOver(name); }, this);
    for (const auto& [c, widget] : built) {
        if (!c->help.empty()) {
            m_helpLine->watch(widget);
        }
    }
}

QWidget* MainWindow::control(std::string_view name) const {
    for (const auto& [controlName, widget] : m_controls) {
        if (controlName == name) {
            return widget;
        }
    }
    return nullptr;
}

void MainWindow::setCaption(std::string_view name, const std::string& caption) {
    QWidget* widget = control(name);
    const QString shown = text(caption);
    if (name == "Label3") {
        m_helpLine->show(shown);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A path label: its tooltip shows the whole path, however it is elided.
        label->setText(shown);
        label->setToolTip(shown);
    } else if (widget == m_command3) {
        // The caption stays as composed, access key and all; what the button
        // draws elides the paths when the whole does not fit, and the
        // tooltip has both.
        const QString input = static_cast<QLabel*>(control("Label1"))->text();
        const QString output = static_cast<QLabel*>(control("Label2"))->text();
        m_command3->setText(shown);
        m_command3->setElidablePaths({input, output});
        m_command3->setToolTip(input + QLatin1Char('\n') + output);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(shown);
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
