/*
 * Shifts a top-level window onto its screen when it is shown, and once more at the first paint
 * after that. An event filter owned by the window it watches does the repeating; shiftIntoView
 * works out the distance.
 */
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
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show) {
            moveIntoView(*window);
            m_framing = true;
        } else if (event->type() == QEvent::Paint && m_framing) {
            // Cleared before the move, so that later paints, such as those while the user drags
            // the window, leave it where it is.
            m_framing = false;
            moveIntoView(*window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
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
