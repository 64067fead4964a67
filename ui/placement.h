// Window placement: the rule that keeps a window on its screen, in no
// toolkit's terms, so that every front end moves its windows the same way.
// Edges are in the screen's pixels; `right` and `bottom` may be inclusive or
// exclusive as long as the frame and the area use the same convention.
#pragma once

namespace ui::window {

struct Edges {
    int left;
    int top;
    int right;
    int bottom;
};

struct Shift {
    int x = 0;
    int y = 0;
};

// How far to move a window whose frame is `frame` so that it lies within
// `area`: not at all when it does, just enough when it sticks out, to the
// top-left corner when it is larger.
constexpr Shift shiftIntoView(Edges frame, Edges area) {
    Shift shift;
    if (frame.right > area.right) {
        shift.x = area.right - frame.right;
    }
    if (frame.left + shift.x < area.left) {
        shift.x = area.left - frame.left;
    }
    if (frame.bottom > area.bottom) {
        shift.y = area.bottom - frame.bottom;
    }
    if (frame.top + shift.y < area.top) {
        shift.y = area.top - frame.top;
    }
    return shift;
}

}  // namespace ui::window
