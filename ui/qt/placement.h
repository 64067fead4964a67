// Where the Qt windows go: the description's twips as Qt's pixels (15
// twips make one pixel at 96 dots per inch, and Qt scales for other
// screens), and the rule that keeps a window on its screen (placement.h
// beside the description) in Qt's terms. The stored position of a window
// can leave part of it off a small or scaled screen (at twice the scale a
// 1024 by 768 screen holds 512 by 384 of the window's pixels); both windows
// then move just enough to be seen whole, and one larger than the screen
// shows its top-left part.
#pragma once

#include <QPoint>
#include <QRect>

#include "../placement.h"
#include "window_description.h"

class QWidget;

namespace ui {

constexpr int px(int twips) { return twips / window::kTwipsPerPixel; }

inline QRect pixels(window::Twips r) { return {px(r.left), px(r.top), px(r.width), px(r.height)}; }

// The shift that keeps `frame` within `available`.
inline QPoint shiftIntoView(const QRect& frame, const QRect& available) {
    const window::Shift shift =
        window::shiftIntoView({frame.left(), frame.top(), frame.right(), frame.bottom()},
                              {available.left(), available.top(), available.right(), available.bottom()});
    return {shift.x, shift.y};
}

// Moves the top-level `window` into the available area of its screen.
void moveIntoView(QWidget& window);

// Moves `window` into view each time it is shown: at once, with its frame
// as far as it is known then, and again when it is first painted, by which
// time a window manager has put its title bar and border around it.
void keepInView(QWidget& window);

}  // namespace ui
