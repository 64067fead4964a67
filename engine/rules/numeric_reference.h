// Numeric character references: how a code grows digit by digit, which
// values are characters at all, and what a code writes in each encoding.
#pragma once

#include <cstdint>
#include <optional>

#include "rules/output_encoding.h"

namespace detagger {

// Codes grow one digit at a time and stop growing here, so any number of
// digits is safe; the cap lies past the last code point.
inline constexpr std::uint32_t kCodeCeiling = 0x110000;

// The two digit steps have internal linkage: they sit in the kernels' digit
// loop, and each object that uses them keeps its own copy, built for its own
// instruction set, instead of sharing one that the linker picks.
namespace {

constexpr std::uint32_t appendDigit(std::uint32_t value, std::uint32_t base, std::uint32_t digit) {
    const std::uint32_t next = value * base + digit;
    return value >= kCodeCeiling || next >= kCodeCeiling ? kCodeCeiling : next;
}

// The value of c as a digit in `base` (10 or 16), or -1.
constexpr int digitValue(char c, int base) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (base == 16) {
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
    }
    return -1;
}

}  // namespace

// Whether a code stands for a character: below the ceiling and no surrogate.
// A code that does not writes nothing, in either encoding.
bool isCharacterCode(std::uint32_t code);

// 0 to 255: that byte. Above: the Windows-1252 byte of that code point where
// the code page has one, '?' for any other character, nothing for a value
// that is no character.
std::optional<char> byteForCode(std::uint32_t code);

// Writes what one numeric code gives; at most 4 bytes. In Windows-1252 a
// code above 255 gives its byte of the code page or "?"; in UTF-8 it gives
// the character itself (a code up to 255 the character its byte stands for).
char* putCode(char* out, std::uint32_t code, OutputEncoding encoding);

}  // namespace detagger
