// How the characters the conversion makes are written: as the Windows-1252
// bytes the rules give, or, for UTF-8 texts, as the UTF-8 encoding of the
// characters those bytes stand for. Bytes copied from the input are never
// touched; only entities and numeric references go through here.
//
// Defined out of line, built once for the baseline processor: the kernels
// call these on their rare entity paths, and no copy of them is ever built
// for a wider instruction set than every caller can run.
#pragma once

#include <cstdint>

namespace detagger {

enum class OutputEncoding : std::uint8_t { Windows1252, Utf8 };

// The UTF-8 encoding of a code point below 0x110000 that is no surrogate; at
// most 4 bytes, at `out`; returns the new end.
char* putUtf8(char* out, std::uint32_t code);

// The character a Windows-1252 byte stands for. The five bytes the code
// page leaves undefined stand for the control characters of their value.
std::uint32_t windows1252Character(std::uint8_t byte);

// Writes the byte an entity gives; at most 3 bytes.
char* putEntityByte(char* out, std::uint8_t byte, OutputEncoding encoding);

}  // namespace detagger
