#include "about_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "controls.h"
#include "placement.h"
#include "window_description.h"

namespace ui {

// Built from the description as the main window is (controls.h): what a
// control shows and how comes from its kind and role, the focus from the
// first focus, each button's click from its command.
AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(text(window::kForm3.name));
    setWindowTitle(text(window::kForm3.caption));
    // The About window has no icon of its own and asks for none: an empty
    // icon would give it the program's, so it shows one with nothing in it.
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    setWindowIcon(QIcon(none));
    for (const auto& [c, widget] : buildControls(window::kForm3Controls, this)) {
        if (c->firstFocus) {
            m_firstFocus = widget;
        }
        if (c->kind == window::ControlKind::PushButton) {
            connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                    [this, command = c->onClick] { emit commanded(command); });
        }
    }
    setGeometry(pixels(window::kForm3.client));
    setFixedSize(px(window::kForm3.client.width), px(window::kForm3.client.height));
    keepInView(*this);
}

QString AboutWindow::creditLine() { return text(window::kCreditLine); }

void AboutWindow::showAbout() {
    show();
    raise();
    activateWindow();
    m_firstFocus->setFocus();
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
