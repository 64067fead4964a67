#include "about_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "geometry.h"

namespace ui {

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_label1(new QLabel(this)), m_command1(new QPushButton(QStringLiteral("&OK"), this)) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("About"));

    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(pixels(form3::kLabel1));
    m_label1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_label1->setLineWidth(1);
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setWordWrap(true);
    m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont serif(QStringLiteral("Times New Roman"), 12, QFont::Normal, false);
    serif.setStyleHint(QFont::Serif);
    m_label1->setFont(serif);
    m_label1->setText(creditLine());

    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(pixels(form3::kCommand1));
    m_command1->setAutoDefault(true);
    connect(m_command1, &QPushButton::clicked, this, &AboutWindow::closeAbout);

    setGeometry(pixels(form3::kWindow));
    setFixedSize(px(form3::kWindow.width), px(form3::kWindow.height));
}

QString AboutWindow::creditLine() {
    // Leading blanks, not an alignment, place the credit on the first line,
    // so that it reads the same in any label width; with the serif font
    // here, 17 of them bring it to the middle.
    constexpr int kLeadingBlanks = 17;
    return QString(kLeadingBlanks, QLatin1Char(' ')) + QStringLiteral("Detagger version 2.00 - 19") + QChar(0x00A9) +
           QStringLiteral("96");
}

void AboutWindow::showAbout() {
    show();
    // The stored position can leave the window partly off a small or
    // scaled screen; then it moves just enough to be seen whole.
    if (const QScreen* screen = this->screen()) {
        move(pos() + shiftIntoView(frameGeometry(), screen->availableGeometry()));
    }
    raise();
    activateWindow();
    m_command1->setFocus();
}

void AboutWindow::closeAbout() {
    hide();
    emit closed();
}

void AboutWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeAbout();
}

}  // namespace ui
