// A file name as a message shows it: as it is, unless it holds a control
// character (a line feed, a carriage return, an escape), which could split
// one report into two lines or forge one. Such a name is quoted as a shell
// reads it back: printable runs in single quotes, each control character as
// $'\n', $'\t', $'\r' or $'\ooo' between them ('a'$'\n''b').
#pragma once

#include <string>
#include <string_view>

namespace detagger {

std::string quotedName(std::string_view name);

}  // namespace detagger
