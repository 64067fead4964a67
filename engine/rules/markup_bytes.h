// The bytes that mean something to the conversion, and the brackets of a
// link note: one home for both the shipped kernels and the per-character
// reference.
#pragma once

namespace detagger {

inline constexpr char kTagOpen = '<';
inline constexpr char kTagClose = '>';
inline constexpr char kAmpersand = '&';
inline constexpr char kQuote = '"';
inline constexpr char kSemicolon = ';';
// Plain arrays, so that the kernels copy them without calling a function.
inline constexpr char kNoteOpen[] = "[ ";
inline constexpr char kNoteClose[] = " ]";

}  // namespace detagger
