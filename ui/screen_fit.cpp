/*
 * Moves a window by the shift that brings its whole frame into the available area of its screen.
 */
#include "screen_fit.h"

#include <QScreen>
#include <QWidget>

#include "geometry.h"

namespace ui {

void moveIntoView(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        window.move(window.pos() + shiftIntoView(window.frameGeometry(), screen->availableGeometry()));
    }
}

}  // namespace ui
