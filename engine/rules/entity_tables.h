// The character entity tables, as data.
//
// An entity is recognised by its first one or two letters, never by its whole
// name: the lead letter picks a group, and a two-letter group reads exactly one
// more letter. Every byte here is Windows-1252.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace detagger::entities {

enum class GroupKind : std::uint8_t { Single, TwoLetter, Numeric };

struct SecondLetter {
    char letter;
    std::uint8_t byte;
};

struct Group {
    char lead;
    GroupKind kind;
    std::uint8_t byte;                  // Single: the byte written
    std::string_view secondLetters;     // TwoLetter: the letters, in the order tested
    std::string_view secondBytes;       // TwoLetter: the byte written for each letter
};

// The lead letters in the order they are tested; all differ, so at most one
// matches. The second letters stand for: g grave, a acute, c circumflex (and
// cedilla after c/C), u umlaut, r ring, t tilde (and eth after e/E), s slash,
// e/E the ligature, m amp, o copy.
inline constexpr std::array<Group, 28> kGroups{{
    {'&', GroupKind::Single, 0x26, {}, {}},
    {'a', GroupKind::TwoLetter, 0, "mtegacur", "\x26\xE3\xE6\xE0\xE1\xE2\xE4\xE5"},
    {'o', GroupKind::TwoLetter, 0, "gacust", "\xF2\xF3\xF4\xF6\xF8\xF5"},
    {'A', GroupKind::TwoLetter, 0, "mtEegacur", "\x26\xC3\xC6\xC6\xC0\xC1\xC2\xC4\xC5"},
    {'O', GroupKind::TwoLetter, 0, "gacust", "\xD2\xD3\xD4\xD6\xD8\xD5"},
    {'#', GroupKind::Numeric, 0, {}, {}},
    {'l', GroupKind::Single, 0x3C, {}, {}},
    {'L', GroupKind::Single, 0x3C, {}, {}},
    {'g', GroupKind::Single, 0x3E, {}, {}},
    {'G', GroupKind::Single, 0x3E, {}, {}},
    {'q', GroupKind::Single, 0x22, {}, {}},
    {'Q', GroupKind::Single, 0x22, {}, {}},
    {'c', GroupKind::TwoLetter, 0, "co", "\xE7\xA9"},
    {'C', GroupKind::TwoLetter, 0, "co", "\xC7\xA9"},
    {'s', GroupKind::Single, 0xDF, {}, {}},
    {'S', GroupKind::Single, 0xDF, {}, {}},
    {'t', GroupKind::Single, 0xFE, {}, {}},
    {'T', GroupKind::Single, 0xDE, {}, {}},
    {'e', GroupKind::TwoLetter, 0, "tgacu", "\xF0\xE8\xE9\xEA\xEB"},
    {'E', GroupKind::TwoLetter, 0, "Tgacu", "\xD0\xC8\xC9\xCA\xCB"},
    {'y', GroupKind::Single, 0xFD, {}, {}},
    {'Y', GroupKind::Single, 0xDD, {}, {}},
    {'u', GroupKind::TwoLetter, 0, "gacu", "\xF9\xFA\xFB\xFC"},
    {'U', GroupKind::TwoLetter, 0, "gacu", "\xD9\xDA\xDB\xDC"},
    {'n', GroupKind::Single, 0xF1, {}, {}},
    {'N', GroupKind::Single, 0xD1, {}, {}},
    {'i', GroupKind::TwoLetter, 0, "gacu", "\xEC\xED\xEE\xEF"},
    {'I', GroupKind::TwoLetter, 0, "gacu", "\xCC\xCD\xCE\xCF"},
}};

constexpr std::size_t countKind(GroupKind kind) {
    std::size_t n = 0;
    for (const Group& g : kGroups) {
        n += g.kind == kind ? 1 : 0;
    }
    return n;
}
static_assert(countKind(GroupKind::Single) == 15);
static_assert(countKind(GroupKind::TwoLetter) == 12);
static_assert(countKind(GroupKind::Numeric) == 1);

constexpr bool secondListsLineUp() {
    for (const Group& g : kGroups) {
        if (g.secondLetters.size() != g.secondBytes.size()) {
            return false;
        }
        // A zero byte would read as "no entry" in the lookup tables.
        for (char b : g.secondBytes) {
            if (b == '\0') {
                return false;
            }
        }
    }
    return true;
}
static_assert(secondListsLineUp());

// Unicode code points of the Windows-1252 bytes 80 to 9F; 0 where the code
// page leaves the byte undefined.
inline constexpr std::array<char32_t, 32> kWindows1252Row80{{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
}};
static_assert(kWindows1252Row80.size() == 0xA0 - 0x80);

}  // namespace detagger::entities
