#include "io/quoted_name.h"

#include <cstddef>
#include <string>

namespace detagger {

namespace {

// The length of the well-formed UTF-8 character at `text[at]` (no overlong
// form, no surrogate, nothing past U+10FFFF) and its code point; 0 where
// the byte there starts none.
std::size_t characterAt(std::string_view text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}

// What a terminal acts on instead of showing: the C0 and C1 controls
// (U+009B alone starts a control sequence on many), delete, and the marks
// that reorder or break the rest of a line.
bool actedOn(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The next piece of `name` from `at`: a character, or one byte that starts
// no character. Its length, and whether it must be escaped.
std::size_t pieceAt(std::string_view name, std::size_t at, bool& escaped) {
    char32_t code = 0;
    const std::size_t length = characterAt(name, at, code);
    escaped = length == 0 || actedOn(code);
    return length == 0 ? 1 : length;
}

void appendEscaped(std::string& out, std::string_view bytes) {
    out += "$'";
    for (const char c : bytes) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default: {
            const auto byte = static_cast<unsigned char>(c);
            const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                                  static_cast<char>('0' + (byte & 7))};
            out.append(octal, sizeof octal);
            break;
        }
        }
    }
    out += '\'';
}

bool needsQuotes(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        bool escaped = false;
        at += pieceAt(name, at, escaped);
        if (escaped) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string quotedName(std::string_view name) {
    if (!needsQuotes(name)) {
        return std::string(name);
    }
    std::string out;
    bool inQuotes = false;
    for (std::size_t at = 0; at < name.size();) {
        bool escaped = false;
        const std::size_t length = pieceAt(name, at, escaped);
        const std::string_view piece = name.substr(at, length);
        at += length;
        if (escaped) {
            if (inQuotes) {
                out += '\'';
                inQuotes = false;
            }
            appendEscaped(out, piece);
            continue;
        }
        if (!inQuotes) {
            out += '\'';
            inQuotes = true;
        }
        if (piece == "'") {
            out += "'\\''";
        } else {
            out += piece;
        }
    }
    if (inQuotes) {
        out += '\'';
    }
    return out;
}

std::string shortQuotedValue(std::string_view value, std::size_t limit) {
    if (value.size() <= limit) {
        return quotedName(value);
    }
    // Cut between characters, so that no half of one shows as a fault of
    // its own.
    std::size_t cut = 0;
    bool escaped = false;
    while (cut < value.size() && cut + pieceAt(value, cut, escaped) <= limit) {
        cut += pieceAt(value, cut, escaped);
    }
    return quotedName(value.substr(0, cut)) + "... (" + std::to_string(value.size()) + " bytes)";
}

}  // namespace detagger
