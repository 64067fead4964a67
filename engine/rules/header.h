// The framed header that opens every output: fixed text, the same for every
// document and every option.
#pragma once

#include <array>
#include <string_view>

namespace detagger {

// The framed header that opens every output, one entry per line; each line
// is written with CR LF, then an empty line follows.
inline constexpr std::array<std::string_view, 3> kHeaderLines{
    "+-----------------------------------------------------------------+",
    "|             Converted from HTML to text by Detagger             |",
    "+-----------------------------------------------------------------+",
};

}  // namespace detagger
