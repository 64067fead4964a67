// A file name as a message shows it: as it is, unless it holds something a
// terminal would act on instead of showing (a line feed, an escape, a C1
// control such as U+009B, a mark that reverses the rest of the line) or a
// byte that is no UTF-8, which could split one report into two lines, forge
// one, or hide what the name is. Such a name is quoted as a shell reads it
// back, as coreutils' shell-escape quoting does: the rest in single quotes,
// each such character as $'\n', $'\t', $'\r' or its bytes in octal between
// them ('a'$'\n''b', 'csi'$'\302\233''2J.htm').
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace detagger {

std::string quotedName(std::string_view name);

// A value from outside (an environment variable) for a one-line note:
// quoted as a name is, and past `limit` bytes cut short with its length.
std::string shortQuotedValue(std::string_view value, std::size_t limit = 40);

}  // namespace detagger
