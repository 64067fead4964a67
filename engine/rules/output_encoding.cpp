/*
 * Writes the characters that entities and codes give. putEntityByte either stores the byte as it
 * is or maps it through windows1252Character to a code point for putUtf8. The caller must provide
 * the room at out.
 */
#include "rules/output_encoding.h"

#include "rules/entity_tables.h"

namespace detagger {

char* putUtf8(char* out, std::uint32_t code) {
    // Each trailing byte carries six bits: 0x20AC takes the three-byte branch and gives E2 82 AC.
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

std::uint32_t windows1252Character(std::uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        const char32_t code = entities::kWindows1252Row80[byte - 0x80];
        return code != 0 ? static_cast<std::uint32_t>(code) : byte;
    }
    return byte;
}

char* putEntityByte(char* out, std::uint8_t byte, OutputEncoding encoding) {
    // Below 0x80 both encodings use the same single byte, so no mapping is needed.
    if (encoding == OutputEncoding::Windows1252 || byte < 0x80) {
        *out++ = static_cast<char>(byte);
        return out;
    }
    return putUtf8(out, windows1252Character(byte));
}

}  // namespace detagger
