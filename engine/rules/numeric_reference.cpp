#include "rules/numeric_reference.h"

#include "rules/entity_tables.h"

namespace detagger {

std::optional<char> byteForCode(std::uint32_t code) {
    if (code <= 0xFF) {
        return static_cast<char>(code);
    }
    if (code >= kCodeCeiling || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < entities::kWindows1252Row80.size(); ++i) {
        if (entities::kWindows1252Row80[i] == code) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

}  // namespace detagger
