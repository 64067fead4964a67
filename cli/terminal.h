// Whether the batch shows its progress line: only where standard error is
// a terminal that redraws a line in place.
#pragma once

namespace cli {

bool progressLineShown();

}  // namespace cli
