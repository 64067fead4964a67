// Keeping a window on its screen: the stored position of a window can leave
// part of it off a small or scaled screen (at twice the scale a 1024 by 768
// screen holds 512 by 384 of the window's pixels). Both windows then move
// just enough to be seen whole; one larger than the screen shows its
// top-left part. The rule itself is shiftIntoView (geometry.h).
#pragma once

class QWidget;

namespace ui {

// Moves the top-level `window` into the available area of its screen.
void moveIntoView(QWidget& window);

// Moves `window` into view each time it is shown: at once, with its frame
// as far as it is known then, and again when it is first painted, by which
// time a window manager has put its title bar and border around it.
void keepInView(QWidget& window);

}  // namespace ui
