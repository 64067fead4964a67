// UTF-8 names to the system's UTF-16 and back.
#include "io/utf8_path.h"

#include <windows.h>

namespace detagger {

// Windows names are sequences of 16-bit units that need not be valid
// UTF-16: a lone surrogate is a name's own character there. Such a unit
// goes to UTF-8 as its three bytes would be were it a character (ED A0 80
// for D800), and comes back as itself, so that every name the system lists
// opens again and two names that differ only there stay two. The system's
// own conversion would give both U+FFFD and lose the name.
std::wstring widen(const std::string& utf8) {
    std::wstring utf16;
    utf16.reserve(utf8.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const auto continues = [&](std::size_t i) { return i < utf8.size() && (byte(i) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = byte(i);
        char32_t code = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF && continues(i + 1)) {
            code = (char32_t{lead} & 0x1F) << 6 | (byte(i + 1) & 0x3F);
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && continues(i + 1) && continues(i + 2)) {
            code = (char32_t{lead} & 0x0F) << 12 | (char32_t{byte(i + 1)} & 0x3F) << 6 | (byte(i + 2) & 0x3F);
            length = 3;
            if (code < 0x800) {
                code = 0xFFFD;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4 && continues(i + 1) && continues(i + 2) && continues(i + 3)) {
            code = (char32_t{lead} & 0x07) << 18 | (char32_t{byte(i + 1)} & 0x3F) << 12 |
                   (char32_t{byte(i + 2)} & 0x3F) << 6 | (byte(i + 3) & 0x3F);
            length = 4;
            if (code < 0x10000 || code > 0x10FFFF) {
                code = 0xFFFD;
            }
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            utf16 += static_cast<wchar_t>(0xD800 + (code >> 10));
            utf16 += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            utf16 += static_cast<wchar_t>(code);
        }
        i += length;
    }
    return utf16;
}

std::string narrow(const std::wstring& utf16) {
    std::string utf8;
    utf8.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = static_cast<char16_t>(utf16[i]);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(utf16[i + 1]) - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

std::wstring systemPath(const std::string& utf8) {
    std::wstring path = widen(utf8);
    // Folders take 12 characters fewer than files: the shorter limit counts.
    constexpr std::size_t kLimit = MAX_PATH - 12;
    // MAX_PATH is 260, so 247 units pass unchanged and 248 go on; paths already prefixed are never
    // prefixed twice.
    if (path.size() < kLimit || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) {
        return path;
    }
    // The prefix turns off the system's own normalisation, so the path must first be absolute,
    // with backslashes and no dot segments.
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::wstring full(size, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // Success returns the length without the terminator, hence less than size; a larger value
    // means the buffer was too small.
    if (written == 0 || written >= size) {
        return path;
    }
    full.resize(written);
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    }
    return L"\\\\?\\" + full;
}

// Widened first, since a narrow string would be read in the system's code page.
std::filesystem::path filePath(const std::string& utf8) { return std::filesystem::path(widen(utf8)); }

std::string utf8Name(const std::filesystem::path& path) { return narrow(path.wstring()); }

}  // namespace detagger
