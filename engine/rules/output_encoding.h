// How the characters the conversion makes are written: as the Windows-1252
// bytes the rules give, or, for UTF-8 pages, as the UTF-8 encoding of the
// characters those bytes stand for. Bytes copied from the input are never
// touched; only entities and numeric references go through here.
#pragma once

#include <cstdint>

#include "rules/entity_tables.h"
#include "rules/numeric_reference.h"

namespace detagger {

enum class OutputEncoding : std::uint8_t { Windows1252, Utf8 };

// The UTF-8 encoding of a code point below 0x110000 that is no surrogate.
inline char* putUtf8(char* out, std::uint32_t code) {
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

// The character a Windows-1252 byte stands for. The five bytes the code
// page leaves undefined stand for the control characters of their value.
inline std::uint32_t windows1252Character(std::uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        const char32_t code = entities::kWindows1252Row80[byte - 0x80];
        return code != 0 ? static_cast<std::uint32_t>(code) : byte;
    }
    return byte;
}

// Writes the byte an entity gives; at most 3 bytes.
inline char* putEntityByte(char* out, std::uint8_t byte, OutputEncoding encoding) {
    if (encoding == OutputEncoding::Windows1252 || byte < 0x80) {
        *out++ = static_cast<char>(byte);
        return out;
    }
    return putUtf8(out, windows1252Character(byte));
}

// Writes what one numeric code gives; at most 4 bytes. In Windows-1252 a
// code above 255 gives its byte of the code page or "?"; in UTF-8 it gives
// the character itself. A surrogate or a value past the last code point
// gives nothing either way.
inline char* putCode(char* out, std::uint32_t code, OutputEncoding encoding) {
    if (encoding == OutputEncoding::Utf8 && code > 0xFF) {
        if (code >= kCodeCeiling || (code >= 0xD800 && code <= 0xDFFF)) {
            return out;
        }
        return putUtf8(out, code);
    }
    if (const auto byte = byteForCode(code)) {
        return putEntityByte(out, static_cast<std::uint8_t>(*byte), encoding);
    }
    return out;
}

}  // namespace detagger
