// Names as the file system compares them, so that two texts planned under
// names that the system takes for one file are seen to be one before
// either is written.
#pragma once

#include <string>

namespace detagger {

// Two paths with one key name one file, or would once it exists, as far as
// their spelling tells: the bytes themselves where names are told apart
// byte by byte (POSIX systems); on Windows, whose file systems ignore
// letter case and take either slash, the name in capitals with one slash.
std::string nameKey(const std::string& path);

}  // namespace detagger
