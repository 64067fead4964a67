/*
 * Tests descriptor 2, so redirected standard error gets no progress line.
 */
#include "terminal.h"

#include <unistd.h>

namespace cli {

bool progressLineShown() { return ::isatty(2) != 0; }

}  // namespace cli
