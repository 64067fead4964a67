#include "main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "about_window.h"
#include "io/processor_count.h"
#include "dialogs.h"
#include "start_folder.h"
#include "stored_dialogs.h"
#include "geometry.h"
#include "help_line.h"
#include "message_box.h"
#include "path_label.h"
#include "screen_fit.h"
#include "qt_dialogs.h"
#include "window_description.h"
#include "window_messages.h"
#include "wrapping_button.h"

namespace ui {

namespace {

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The engine takes file names as UTF-8 on Windows, where the local 8-bit
// encoding cannot hold most names, and as the file system's bytes elsewhere.
std::string nativePath(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString shownPath(const std::string& path) {
#ifdef Q_OS_WIN
    return QString::fromUtf8(path.c_str());
#else
    return QFile::decodeName(path.c_str());
#endif
}

std::string shownPathText(const std::string& path) { return utf8(shownPath(path)); }

// The window takes no input and shows the busy cursor until release() or
// the end of the scope, however the work in it ends. Disabling a window
// moves its focus on to the next control that can take it, so the control
// that had it gets it back.
class BusyWindow {
public:
    explicit BusyWindow(QWidget& window) : m_window(window), m_focus(window.focusWidget()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_window.setEnabled(false);
    }
    ~BusyWindow() { release(); }
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    void release() const {
        if (m_released) {
            return;
        }
        m_released = true;
        m_window.setEnabled(true);
        if (m_focus != nullptr) {
            m_focus->setFocus();
        }
        QApplication::restoreOverrideCursor();
    }

private:
    QWidget& m_window;
    QPointer<QWidget> m_focus;
    mutable bool m_released = false;
};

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

MainWindow::MainWindow(platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_dialogs(dialogs) {
    setObjectName(text(window::kForm1.name));
    setWindowTitle(text(window::kForm1.caption));

    loadStoredSettings(m_commonDialog1, window::kCommonDialog1);
    loadStoredSettings(m_commonDialog2, window::kCommonDialog2);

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
    const auto find = [&](std::string_view name) {
        for (const auto& [c, widget] : built) {
            if (c->name == name) {
                return widget;
            }
        }
        return static_cast<QWidget*>(nullptr);
    };
    m_frame1 = static_cast<QGroupBox*>(find("Frame1"));
    m_check1 = static_cast<QCheckBox*>(find("Check1"));
    m_command5 = static_cast<QPushButton*>(find("Command5"));
    m_command4 = static_cast<QPushButton*>(find("Command4"));
    m_command3 = static_cast<WrappingButton*>(find("Command3"));
    m_command2 = static_cast<QPushButton*>(find("Command2"));
    m_command1 = static_cast<QPushButton*>(find("Command1"));
    m_label3 = static_cast<QLabel*>(find("Label3"));
    m_label2 = static_cast<QLabel*>(find("Label2"));
    m_label1 = static_cast<QLabel*>(find("Label1"));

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

    connect(m_command1, &QPushButton::clicked, this, &MainWindow::chooseInputFile);
    connect(m_command2, &QPushButton::clicked, this, &MainWindow::chooseOutputFile);
    connect(m_command3, &QPushButton::clicked, this, &MainWindow::runConversion);
    connect(m_command4, &QPushButton::clicked, this, &MainWindow::showInformation);
    connect(m_command5, &QPushButton::clicked, this, &MainWindow::confirmQuit);

    m_helpLine = new HelpLine(m_label3, this);
    for (const auto& [c, widget] : built) {
        if (!c->help.empty()) {
            m_helpLine->explain(widget, text(c->help));
        }
    }
}

void MainWindow::chooseInputFile() {
    m_commonDialog1.initDir = utf8(platform::openDialogStartFolder());
    const std::string earlier = m_commonDialog1.fileName;
    const bool chosen = m_dialogs.showOpen(m_commonDialog1, platform::ownerOf(this));
    m_commonDialog1.filterIndex = window::kOpenFilterIndexAfterShowing;
    if (!chosen || m_commonDialog1.fileName.empty()) {
        m_commonDialog1.fileName = earlier;
        return;
    }
    choose(detagger::FileRole::Input, m_commonDialog1, earlier, m_label1);
}

void MainWindow::chooseOutputFile() {
    m_commonDialog2.initDir = window::kSaveInitialFolder;
    m_commonDialog2.filterIndex = window::kSaveFilterIndexBeforeShowing;
    m_commonDialog2.flags = window::kSaveFlagsBeforeShowing;
    const std::string earlier = m_commonDialog2.fileName;
    if (!m_dialogs.showSave(m_commonDialog2, platform::ownerOf(this)) || m_commonDialog2.fileName.empty()) {
        m_commonDialog2.fileName = earlier;
        return;
    }
    choose(detagger::FileRole::Output, m_commonDialog2, earlier, m_label2);
}

// The dialog already holds the new path. A choice that is refused or fails
// gives the dialog its earlier path back; the label and the caption change
// only for a file that is open in its role.
void MainWindow::choose(detagger::FileRole role, platform::CommonDialog& dialog, const std::string& earlier,
                        QLabel* label) {
    const QString path = text(dialog.fileName);
    const detagger::Outcome outcome = m_model.choose(role, nativePath(path));
    if (outcome.kind != detagger::Outcome::Kind::Chosen) {
        dialog.fileName = earlier;
        report(outcome, role);
        return;
    }
    label->setText(path);
    label->setToolTip(path);
    updateConvertCaption();
}

// The caption stays as composed, access key and all; what the button draws
// elides the paths when the whole does not fit, and the tooltip has both.
void MainWindow::updateConvertCaption() {
    const QString input = text(m_commonDialog1.fileName);
    const QString output = text(m_commonDialog2.fileName);
    m_command3->setText(text(convertCaption(m_commonDialog1.fileName, m_commonDialog2.fileName)));
    m_command3->setElidablePaths({input, output});
    m_command3->setToolTip(input + QLatin1Char('\n') + output);
}

void MainWindow::runConversion() {
    detagger::Outcome outcome;
    {
        // The busy cursor, the disabled window and the focus all come back
        // however the run ends.
        const BusyWindow busy(*this);
        try {
            outcome = m_model.convert(detagger::planRun({{m_check1->isChecked(), detagger::OutputEncoding::Windows1252}, std::nullopt}, detagger::bestKernel(), detagger::usableProcessorCount()));
        } catch (const std::exception& error) {
            busy.release();
            showMessage(stoppedMessage(utf8(QString::fromLocal8Bit(error.what()))));
            return;
        }
    }
    report(outcome);
}

// Turns what the model did into the message the user reads; a choice or
// run that went as asked says nothing, but for the completion message.
void MainWindow::report(const detagger::Outcome& outcome, std::optional<detagger::FileRole> choosing) {
    const ShownPaths shown{utf8(m_label1->text()), utf8(m_label2->text())};
    if (const std::optional<MessageBoxText> message = messageFor(outcome, choosing, shown, shownPathText)) {
        showMessage(*message);
    }
}

int MainWindow::showMessage(const MessageBoxText& message) {
    return m_dialogs.messageBox(message.text, message.style, message.title, platform::ownerOf(this));
}

void MainWindow::confirmQuit() {
    if (showMessage(quitQuestion()) == platform::message_box::kAnswerYes) {
        endProgram();
    }
}

void MainWindow::showInformation() {
    hide();
    if (m_about == nullptr) {
        m_about = new AboutWindow();
        connect(m_about, &AboutWindow::closed, this, &QWidget::show);
    }
    m_about->showAbout();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    endProgram();
    event->accept();
}

void MainWindow::endProgram() {
    m_model.closeAll();
    if (m_about != nullptr) {
        m_about->hide();
    }
    hide();
    emit programEnded();
}

}  // namespace ui
