#pragma once

#include <string>

namespace detagger {

// True when both paths name one existing file, through whatever spelling or
// link. A path that names no file yet is never the same as another.
bool sameFile(const std::string& first, const std::string& second);

}  // namespace detagger
