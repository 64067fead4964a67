#include "about_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "placement.h"
#include "window_description.h"

namespace ui {

namespace {
QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
}  // namespace

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_label1(new QLabel(this)), m_command1(new QPushButton(this)) {
    const window::Control& label1 = window::control(window::kForm3Controls, "Label1");
    const window::Control& command1 = window::control(window::kForm3Controls, "Command1");
    setObjectName(text(window::kForm3.name));
    setWindowTitle(text(window::kForm3.caption));

    m_label1->setObjectName(text(label1.name));
    m_label1->setGeometry(pixels(label1.place));
    if (label1.border) {
        m_label1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_label1->setLineWidth(1);
    }
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setWordWrap(label1.wordWrap);
    m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The credit has a font of its own; Qt's weights run from 100 to 900 as
    // the description's do.
    static_assert(window::control(window::kForm3Controls, "Label1").font != nullptr);
    QFont font(text(label1.font->face), label1.font->points, label1.font->weight, false);
    font.setStyleHint(QFont::Serif);
    m_label1->setFont(font);
    m_label1->setText(creditLine());

    m_command1->setObjectName(text(command1.name));
    m_command1->setText(text(command1.caption));
    m_command1->setGeometry(pixels(command1.place));
    m_command1->setAutoDefault(true);
    connect(m_command1, &QPushButton::clicked, this, [this, command = command1.onClick] { emit commanded(command); });

    setGeometry(pixels(window::kForm3.client));
    setFixedSize(px(window::kForm3.client.width), px(window::kForm3.client.height));
    keepInView(*this);
}

QString AboutWindow::creditLine() { return text(window::kCreditLine); }

void AboutWindow::showAbout() {
    show();
    raise();
    activateWindow();
    m_command1->setFocus();
}

// A window manager may offer to minimize a window that asks for no such
// button; the About window minimized would leave nothing of the program on
// the screen, so it counts as closing it.
void AboutWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // Once the minimizing has run its course: it shows the window last.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                emit closeRequested();
            },
            Qt::QueuedConnection);
    }
}

void AboutWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

}  // namespace ui
