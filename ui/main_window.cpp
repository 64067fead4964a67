#include "main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <exception>

#include "about_window.h"
#include "dialogs.h"
#include "start_folder.h"
#include "geometry.h"
#include "help_line.h"
#include "message_box.h"
#include "wrapping_button.h"

namespace ui {

namespace {

const QString kFilterA = QStringLiteral("HTML Document (*.htm)|*.htm|Text File (*.txt)|*.txt|Any File (*.*)|*.*");
const QString kFilterB = QStringLiteral("Html file (*.htm)|*.htm|Text file (*.txt)|*.txt|Any file (*.*)|*.*");
const QString kMessageTitle = QString::fromLatin1(platform::message_box::kApplicationTitle);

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

QLabel* borderedLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    // A path is shown as it is: no markup, no access keys.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton* pushButton(QPushButton* button, const char* name, const char* caption) {
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(caption));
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
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Detagger"));

    m_commonDialog1.dialogTitle = QStringLiteral("Open input file");
    m_commonDialog1.filter = kFilterA;
    m_commonDialog1.filterIndex = 1;
    m_commonDialog1.defaultExt = QStringLiteral("1");
    m_commonDialog2.dialogTitle = QStringLiteral("Save output file as");
    m_commonDialog2.filter = kFilterB;

    buildControls();
    setGeometry(pixels(form1::kWindow));
    setFixedSize(px(form1::kWindow.width), px(form1::kWindow.height));
}

MainWindow::~MainWindow() { delete m_about; }

void MainWindow::buildControls() {
    m_frame1 = new QGroupBox(QStringLiteral("Options"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(pixels(form1::kFrame1));

    m_check1 = new QCheckBox(QStringLiteral("Include links"), m_frame1);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setChecked(true);
    // Its stored width cuts the caption in most fonts; nothing stands to its
    // right inside the frame, so it grows that way to fit.
    QRect check = pixels(form1::kCheck1);
    check.setWidth(std::max(check.width(), m_check1->sizeHint().width()));
    m_check1->setGeometry(check);

    m_command5 = pushButton(new QPushButton(this), "Command5", "&Quit");
    m_command5->setGeometry(pixels(form1::kCommand5));
    m_command4 = pushButton(new QPushButton(this), "Command4", "&Information");
    m_command4->setGeometry(pixels(form1::kCommand4));
    m_command3 = static_cast<WrappingButton*>(pushButton(new WrappingButton(this), "Command3", "&Convert"));
    m_command3->setGeometry(pixels(form1::kCommand3));
    m_command2 = pushButton(new QPushButton(this), "Command2", "&Output file");
    m_command2->setGeometry(pixels(form1::kCommand2));
    m_command1 = pushButton(new QPushButton(this), "Command1", "&Input file");
    m_command1->setGeometry(pixels(form1::kCommand1));

    m_label3 = borderedLabel("Label3", this);
    m_label3->setGeometry(pixels(form1::kLabel3));
    m_label2 = borderedLabel("Label2", this);
    m_label2->setGeometry(pixels(form1::kLabel2));
    m_label1 = borderedLabel("Label1", this);
    m_label1->setGeometry(pixels(form1::kLabel1));

    setTabOrder(m_command1, m_command2);
    setTabOrder(m_command2, m_command3);
    setTabOrder(m_command3, m_command4);
    setTabOrder(m_command4, m_command5);
    setTabOrder(m_command5, m_check1);
    m_command1->setFocus();

    connect(m_command1, &QPushButton::clicked, this, &MainWindow::chooseInputFile);
    connect(m_command2, &QPushButton::clicked, this, &MainWindow::chooseOutputFile);
    connect(m_command3, &QPushButton::clicked, this, &MainWindow::runConversion);
    connect(m_command4, &QPushButton::clicked, this, &MainWindow::showInformation);
    connect(m_command5, &QPushButton::clicked, this, &MainWindow::confirmQuit);

    m_helpLine = new HelpLine(m_label3, this);
    m_helpLine->explain(m_command1, QStringLiteral("Click Here to select the html source file to convert."));
    m_helpLine->explain(m_command2, QStringLiteral("Click here to select the text file to create."));
    m_helpLine->explain(m_command3, QStringLiteral("Click here to convert the input file to the output file."));
    m_helpLine->explain(m_command4, QStringLiteral("Click here to get more Information about this program."));
    m_helpLine->explain(m_command5, QStringLiteral("Click here to end ."));
    m_helpLine->explain(m_frame1, QStringLiteral("Here you can select which options to assign the conversion."));
    m_helpLine->explain(
        m_check1, QStringLiteral("By choosing this option, you include the address to linked objects in the html file."));
    m_helpLine->explain(m_label1, QStringLiteral("Here you can see wich input file you have selected."));
    m_helpLine->explain(m_label2, QStringLiteral("Here you can see wich output file you have selected."));
    m_helpLine->explain(m_label3, QStringLiteral("Here you can see small help messages."));
}

void MainWindow::chooseInputFile() {
    m_commonDialog1.initDir = platform::openDialogStartFolder();
    const QString earlier = m_commonDialog1.fileName;
    const bool chosen = m_dialogs.showOpen(m_commonDialog1, this);
    m_commonDialog1.filterIndex = 1;
    if (!chosen || m_commonDialog1.fileName.isEmpty()) {
        m_commonDialog1.fileName = earlier;
        return;
    }
    choose(detagger::FileRole::Input, m_commonDialog1, earlier, m_label1);
}

void MainWindow::chooseOutputFile() {
    m_commonDialog2.initDir.clear();
    m_commonDialog2.filterIndex = 2;
    m_commonDialog2.flags = platform::CommonDialog::kOverwritePrompt;
    const QString earlier = m_commonDialog2.fileName;
    if (!m_dialogs.showSave(m_commonDialog2, this) || m_commonDialog2.fileName.isEmpty()) {
        m_commonDialog2.fileName = earlier;
        return;
    }
    choose(detagger::FileRole::Output, m_commonDialog2, earlier, m_label2);
}

// The dialog already holds the new path. A choice that is refused or fails
// gives the dialog its earlier path back; the label and the caption change
// only for a file that is open in its role.
void MainWindow::choose(detagger::FileRole role, platform::CommonDialog& dialog, const QString& earlier,
                        QLabel* label) {
    const QString path = dialog.fileName;
    const detagger::Outcome outcome = m_model.choose(role, nativePath(path));
    if (outcome.kind != detagger::Outcome::Kind::Chosen) {
        dialog.fileName = earlier;
        report(outcome, role);
        return;
    }
    label->setText(path);
    updateConvertCaption();
}

void MainWindow::updateConvertCaption() {
    m_command3->setText(QStringLiteral("&Convert ") + literalCaption(m_commonDialog1.fileName) +
                        QStringLiteral(" to ") + literalCaption(m_commonDialog2.fileName));
}

void MainWindow::runConversion() {
    detagger::Outcome outcome;
    {
        // The busy cursor, the disabled window and the focus all come back
        // however the run ends.
        const BusyWindow busy(*this);
        try {
            outcome = m_model.convert(m_check1->isChecked());
        } catch (const std::exception& error) {
            busy.release();
            m_dialogs.messageBox(QStringLiteral("The conversion stopped: ") + QString::fromLocal8Bit(error.what()),
                                 platform::message_box::kOkOnly, kMessageTitle, this);
            return;
        }
    }
    report(outcome);
}

// Turns what the model did into the message the user reads; a choice or
// run that went as asked says nothing, but for the completion message.
void MainWindow::report(const detagger::Outcome& outcome, std::optional<detagger::FileRole> choosing) {
    using Kind = detagger::Outcome::Kind;
    const QString path = shownPath(outcome.path);
    const QString other = shownPath(outcome.otherPath);
    QString text;
    int style = platform::message_box::kOkOnly;
    switch (outcome.kind) {
    case Kind::Chosen:
        return;
    case Kind::RefusedSameFile:
        if (choosing) {
            text = path + QStringLiteral("\nis already chosen as the ") +
                   (*choosing == detagger::FileRole::Input ? QStringLiteral("output") : QStringLiteral("input")) +
                   QStringLiteral(" file.");
        } else {
            text = path + QStringLiteral("\nis now the same file as the input file ") + other + QStringLiteral(".");
        }
        text += QStringLiteral(" The input file and the output file must be different files.");
        break;
    case Kind::Failed:
        text = outcome.outOfMemory ? QStringLiteral("There is not enough memory to convert ") + path +
                                         QStringLiteral(".")
                                   : failureText(*outcome.error);
        text += outputNote(outcome);
        break;
    case Kind::MissingInput:
        text = QStringLiteral("You must select an input file");
        break;
    case Kind::MissingOutput:
        text = QStringLiteral("You must select an output file");
        break;
    case Kind::Converted:
        text = m_label1->text() + QStringLiteral(" was succesfully converted to ") + m_label2->text();
        style = platform::message_box::kInformation;
        break;
    }
    m_dialogs.messageBox(text, style, kMessageTitle, this);
}

QString MainWindow::outputNote(const detagger::Outcome& outcome) const {
    const QString output = m_commonDialog2.fileName;
    switch (outcome.output) {
    case detagger::Outcome::Output::Untouched:
        break;
    case detagger::Outcome::Output::Emptied:
        return QStringLiteral("\n\nThe output file ") + output +
               QStringLiteral(" has been emptied: the conversion did not complete.");
    case detagger::Outcome::Output::NotEmptied:
        return QStringLiteral("\n\nThe output file ") + output +
               QStringLiteral(" holds an unfinished conversion and could not be emptied: ") +
               QString::fromLocal8Bit(outcome.emptyingReason.c_str());
    }
    return {};
}

QString MainWindow::failureText(const detagger::ChannelError& error) {
    const QString path = shownPath(error.path());
    QString doing;
    switch (error.operation()) {
    case detagger::FileOperation::OpenForReading:
        doing = QStringLiteral("Cannot open the file %1 for reading").arg(path);
        break;
    case detagger::FileOperation::OpenForWriting:
        doing = QStringLiteral("Cannot open the file %1 for writing").arg(path);
        break;
    case detagger::FileOperation::Reading:
        doing = QStringLiteral("Cannot read the file %1").arg(path);
        break;
    case detagger::FileOperation::Writing:
        doing = QStringLiteral("Cannot write the file %1").arg(path);
        break;
    case detagger::FileOperation::Closing:
        doing = QStringLiteral("Cannot close the file %1").arg(path);
        break;
    }
    return doing + QStringLiteral(":\n") + QString::fromLocal8Bit(error.reason().c_str());
}

void MainWindow::confirmQuit() {
    constexpr int kStyle = platform::message_box::kYesNo + platform::message_box::kQuestion +
                           platform::message_box::kDefaultButton2;
    static_assert(kStyle == 292);
    if (m_dialogs.messageBox(QStringLiteral("Are you sure you want to quit ?"), kStyle, QStringLiteral("Detagger"),
                             this) == platform::message_box::kAnswerYes) {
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
