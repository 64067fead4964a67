#include "placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>


namespace ui {

namespace {

class ViewKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    // A window manager frames the window some time after it is shown: on a
    // busy machine after its first paint, or after it was activated. Until
    // the frame is known the window is kept in view at each of those
    // moments, so that the frame, once there, lies inside the screen too.
    // Without a window manager no frame comes, and the checks cost nothing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            m_framing = true;
            keepFrameInView(*window);
            break;
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            if (m_framing) {
                keepFrameInView(*window);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void keepFrameInView(QWidget& window) {
        moveIntoView(window);
        if (window.frameGeometry() != window.geometry()) {
            m_framing = false;
        }
    }

    bool m_framing = false;
};

}  // namespace

void moveIntoView(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        const QPoint shift = shiftIntoView(window.frameGeometry(), screen->availableGeometry());
        if (!shift.isNull()) {
            window.move(window.pos() + shift);
        }
    }
}

void keepInView(QWidget& window) { window.installEventFilter(new ViewKeeper(&window)); }

}  // namespace ui
