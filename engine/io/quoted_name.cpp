/*
 * Returns a name unchanged unless it holds a control character, and otherwise builds a
 * shell-quoted form in one pass. `inQuotes` tracks whether a single-quoted run is open, since a
 * run has to be closed before a control character is appended in its own $'...' piece.
 */
#include "io/quoted_name.h"

#include <algorithm>

namespace detagger {

namespace {

// Bytes from 0x80 up do not count, so UTF-8 names pass through whole.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void appendControl(std::string& out, unsigned char c) {
    out += "$'";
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
        // Three octal digits, highest first: 0x1B gives 0, 3, 3 and so \033.
        const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                              static_cast<char>('0' + (c & 7))};
        out.append(octal, sizeof octal);
        break;
    }
    }
    out += '\'';
}

}  // namespace

std::string quotedName(std::string_view name) {
    if (std::none_of(name.begin(), name.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
        return std::string(name);
    }
    std::string out;
    bool inQuotes = false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControl(byte)) {
            if (inQuotes) {
                out += '\'';
                inQuotes = false;
            }
            appendControl(out, byte);
            continue;
        }
        if (!inQuotes) {
            out += '\'';
            inQuotes = true;
        }
        if (c == '\'') {
            // Closes the run, adds an escaped quote and reopens it, so `inQuotes` stays true.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    if (inQuotes) {
        out += '\'';
    }
    return out;
}

}  // namespace detagger
