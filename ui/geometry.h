// Window and control geometry in twips, the unit the layout was drawn in (a
// twentieth of a point; 15 twips make one pixel at 96 dots per inch).
#pragma once

#include <QPoint>
#include <QRect>

namespace ui {

constexpr int kTwipsPerPixel = 15;

struct TwipsRect {
    int left, top, width, height;
};

constexpr bool wholePixels(TwipsRect r) {
    return r.left % kTwipsPerPixel == 0 && r.top % kTwipsPerPixel == 0 && r.width % kTwipsPerPixel == 0 &&
           r.height % kTwipsPerPixel == 0;
}

constexpr int px(int twips) { return twips / kTwipsPerPixel; }

inline QRect pixels(TwipsRect r) { return {px(r.left), px(r.top), px(r.width), px(r.height)}; }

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

namespace form1 {
// The client area, placed on the screen.
constexpr TwipsRect kWindow{1065, 1485, 6990, 5085};
constexpr TwipsRect kFrame1{360, 1560, 6375, 855};
constexpr TwipsRect kCheck1{240, 360, 1215, 255};  // inside Frame1
constexpr TwipsRect kCommand5{4560, 4320, 2055, 615};
constexpr TwipsRect kCommand4{360, 4320, 2055, 615};
constexpr TwipsRect kCommand3{360, 2640, 6255, 975};
constexpr TwipsRect kCommand2{360, 840, 2295, 495};
constexpr TwipsRect kCommand1{360, 120, 2295, 495};
constexpr TwipsRect kLabel3{360, 3840, 6255, 255};
constexpr TwipsRect kLabel2{2880, 960, 3855, 255};
constexpr TwipsRect kLabel1{2880, 240, 3855, 255};
static_assert(wholePixels(kWindow) && wholePixels(kFrame1) && wholePixels(kCheck1) && wholePixels(kCommand5) &&
              wholePixels(kCommand4) && wholePixels(kCommand3) && wholePixels(kCommand2) &&
              wholePixels(kCommand1) && wholePixels(kLabel3) && wholePixels(kLabel2) && wholePixels(kLabel1));
}  // namespace form1

namespace form3 {
constexpr TwipsRect kWindow{1650, 1560, 6720, 4350};
constexpr TwipsRect kLabel1{120, 120, 6495, 3255};
constexpr TwipsRect kCommand1{120, 3600, 2535, 615};
static_assert(wholePixels(kWindow) && wholePixels(kLabel1) && wholePixels(kCommand1));
}  // namespace form3

}  // namespace ui
