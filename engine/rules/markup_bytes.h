// The bytes that mean something to the conversion, and the brackets of a
// link note: one home for both the shipped kernels and the per-character
// reference.
#pragma once

#include <string_view>

namespace detagger {

inline constexpr char kTagOpen = '<';
inline constexpr char kTagClose = '>';
inline constexpr char kAmpersand = '&';
inline constexpr char kQuote = '"';
inline constexpr char kSemicolon = ';';
inline constexpr std::string_view kNoteOpen = "[ ";
inline constexpr std::string_view kNoteClose = " ]";

}  // namespace detagger
