// Byte-indexed forms of the entity tables, for the kernels: one load answers
// "which group does this lead letter select", "what does it write" and "what
// does this second letter write". Built at compile time from
// entity_tables.h, as plain arrays, so that reading them calls no function.
#pragma once

#include <cstdint>

#include "rules/entity_tables.h"

namespace detagger::entities {

inline constexpr std::uint8_t kNoGroup = 0xFF;

struct Lookup {
    // For each byte, the index of the group it leads in kGroups, or kNoGroup.
    std::uint8_t groupOfLead[256];
    // For each group, its kind and (single-letter groups) the byte it writes.
    GroupKind kind[kGroups.size()];
    std::uint8_t singleByte[kGroups.size()];
    // For each group and byte, the byte a second letter writes, or 0 for none.
    std::uint8_t secondLetterByte[kGroups.size()][256];
};

inline constexpr Lookup kLookup = [] {
    Lookup table{};
    for (std::uint8_t& group : table.groupOfLead) {
        group = kNoGroup;
    }
    for (std::size_t g = kGroups.size(); g-- > 0;) {
        const Group& group = kGroups[g];
        table.groupOfLead[static_cast<std::uint8_t>(group.lead)] = static_cast<std::uint8_t>(g);
        table.kind[g] = group.kind;
        table.singleByte[g] = group.byte;
        // Filled backwards, so the first listed entry wins as in a search.
        for (std::size_t i = group.secondLetters.size(); i-- > 0;) {
            table.secondLetterByte[g][static_cast<std::uint8_t>(group.secondLetters[i])] =
                static_cast<std::uint8_t>(group.secondBytes[i]);
        }
    }
    return table;
}();

}  // namespace detagger::entities
