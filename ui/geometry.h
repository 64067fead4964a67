// The description's twips as Qt's pixels (a twentieth of a point; 15 twips
// make one pixel at 96 dots per inch, and Qt scales for other screens), and
// the rule that moves a window into view.
#pragma once

#include <QPoint>
#include <QRect>

#include "window_description.h"

namespace ui {

constexpr int px(int twips) { return twips / window::kTwipsPerPixel; }

inline QRect pixels(window::Twips r) { return {px(r.left), px(r.top), px(r.width), px(r.height)}; }

// How far to move a window whose frame is `frame` so that it lies within
// `available`: not at all when it does, just enough when it sticks out, to
// the top-left corner when it is larger.
inline QPoint shiftIntoView(const QRect& frame, const QRect& available) {
    QPoint shift;
    if (frame.right() > available.right()) {
        shift.rx() = available.right() - frame.right();
    }
    if (frame.left() + shift.x() < available.left()) {
        shift.rx() = available.left() - frame.left();
    }
    if (frame.bottom() > available.bottom()) {
        shift.ry() = available.bottom() - frame.bottom();
    }
    if (frame.top() + shift.y() < available.top()) {
        shift.ry() = available.top() - frame.top();
    }
    return shift;
}

}  // namespace ui
