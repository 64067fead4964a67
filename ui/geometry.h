// The description's twips as Qt's pixels (a twentieth of a point; 15 twips
// make one pixel at 96 dots per inch, and Qt scales for other screens), and
// the rule that moves a window into view.
#pragma once

#include <QPoint>
#include <QRect>

#include "view_fit.h"
#include "window_description.h"

namespace ui {

constexpr int px(int twips) { return twips / window::kTwipsPerPixel; }

inline QRect pixels(window::Twips r) { return {px(r.left), px(r.top), px(r.width), px(r.height)}; }

// The shift that keeps a window on its screen (view_fit.h), in Qt's terms.
inline QPoint shiftIntoView(const QRect& frame, const QRect& available) {
    const window::Shift shift =
        window::shiftIntoView({frame.left(), frame.top(), frame.right(), frame.bottom()},
                              {available.left(), available.top(), available.right(), available.bottom()});
    return {shift.x, shift.y};
}

}  // namespace ui
