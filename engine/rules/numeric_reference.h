// What one code of a numeric character reference writes.
#pragma once

#include <cstdint>
#include <optional>

namespace detagger {

// Codes grow one digit at a time and stop growing here, so any number of
// digits is safe; the cap lies past the last code point.
inline constexpr std::uint32_t kCodeCeiling = 0x110000;

constexpr std::uint32_t appendDigit(std::uint32_t value, std::uint32_t base, std::uint32_t digit) {
    const std::uint32_t next = value * base + digit;
    return value >= kCodeCeiling || next >= kCodeCeiling ? kCodeCeiling : next;
}

// 0 to 255: that byte. Above: the Windows-1252 byte of that code point where
// the code page has one, '?' for any other character, nothing for a value
// that is no character (a surrogate, or past the last code point).
std::optional<char> byteForCode(std::uint32_t code);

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

}  // namespace detagger
