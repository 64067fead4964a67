#include "terminal.h"

namespace cli {

// A console takes "\r" but not the escape that clears the rest of the line
// unless virtual terminal processing is on, so the batch says nothing
// until it is done.
bool progressLineShown() { return false; }

}  // namespace cli
