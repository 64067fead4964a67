/*
 * Turns a finished numeric code into output: for UTF-8, putCode hands codes above 255 straight to
 * putUtf8, and everything else goes through byteForCode and putEntityByte.
 */
#include "rules/numeric_reference.h"

#include "rules/entity_tables.h"

namespace detagger {

bool isCharacterCode(std::uint32_t code) {
    return code < kCodeCeiling && (code < 0xD800 || code > 0xDFFF);
}

std::optional<char> byteForCode(std::uint32_t code) {
    if (code <= 0xFF) {
        return static_cast<char>(code);
    }
    if (!isCharacterCode(code)) {
        return std::nullopt;
    }
    // The zero entries cannot match, since code is above 0xFF here; 0x2122, at index 25, gives
    // byte 0x99.
    for (std::size_t i = 0; i < entities::kWindows1252Row80.size(); ++i) {
        if (entities::kWindows1252Row80[i] == code) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

char* putCode(char* out, std::uint32_t code, OutputEncoding encoding) {
    if (encoding == OutputEncoding::Utf8 && code > 0xFF) {
        return isCharacterCode(code) ? putUtf8(out, code) : out;
    }
    if (const auto byte = byteForCode(code)) {
        return putEntityByte(out, static_cast<std::uint8_t>(*byte), encoding);
    }
    return out;
}

}  // namespace detagger
