// Byte-indexed forms of the entity tables, for the conversion's fast path:
// one load answers "which group does this lead letter select" and "what does
// this second letter write". Built at compile time from entity_tables.h.
#pragma once

#include <array>
#include <cstdint>

#include "rules/entity_tables.h"

namespace detagger::entities {

inline constexpr std::uint8_t kNoGroup = 0xFF;

// For each byte, the index of the group it leads in kGroups, or kNoGroup.
inline constexpr std::array<std::uint8_t, 256> kGroupOfLead = [] {
    std::array<std::uint8_t, 256> map{};
    map.fill(kNoGroup);
    for (std::size_t i = kGroups.size(); i-- > 0;) {
        map[static_cast<std::uint8_t>(kGroups[i].lead)] = static_cast<std::uint8_t>(i);
    }
    return map;
}();

// For each group and byte, the byte a second letter writes, or 0 for none.
inline constexpr std::array<std::array<std::uint8_t, 256>, kGroups.size()> kSecondLetterByte = [] {
    std::array<std::array<std::uint8_t, 256>, kGroups.size()> map{};
    for (std::size_t g = 0; g < kGroups.size(); ++g) {
        const Group& group = kGroups[g];
        // Filled backwards, so the first listed entry wins as in a search.
        for (std::size_t i = group.secondLetters.size(); i-- > 0;) {
            map[g][static_cast<std::uint8_t>(group.secondLetters[i])] =
                static_cast<std::uint8_t>(group.secondBytes[i]);
        }
    }
    return map;
}();

}  // namespace detagger::entities
