#pragma once

#include <string>

namespace detagger {

// True when both paths name one existing file, through whatever spelling or
// link. A path that names no file yet is never the same as another.
bool sameFile(const std::string& first, const std::string& second);

// The standard streams by their descriptor numbers.
enum class StandardStream { Input = 0, Output = 1 };

// True when the standard stream is open on a regular file and that file is
// the one at `path`. A terminal or a pipe is never the same as a file.
bool sameFile(StandardStream stream, const std::string& path);

// True when standard input and standard output are one regular file (a
// terminal on both sides is no such thing).
bool standardStreamsAreSameFile();

}  // namespace detagger
