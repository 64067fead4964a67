// UTF-8 names to the system's UTF-16 and back.
#include "io/utf8_path.h"

#include <windows.h>

namespace detagger {

std::wstring widen(const std::string& utf8) {
    // The conversion call rejects a zero length as an error, so empty input is answered here.
    if (utf8.empty()) {
        return {};
    }
    // The first call only measures. With an explicit length no terminator is counted, so the
    // string gets exactly the converted units.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring utf16(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), utf16.data(), size);
    return utf16;
}

std::string narrow(const std::wstring& utf16) {
    if (utf16.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(), size, nullptr,
                          nullptr);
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
