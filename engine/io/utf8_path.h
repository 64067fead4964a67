// File names are UTF-8 throughout the engine and its front ends. On Windows
// the system's calls take UTF-16 and std::filesystem would read a narrow
// string in the ANSI code page, which cannot name most files; these turn a
// UTF-8 name into what the system takes and back. Elsewhere a name is the
// bytes the file system stores, passed on as they are.
#pragma once

#include <filesystem>
#include <string>

namespace detagger {

std::filesystem::path filePath(const std::string& utf8);
std::string utf8Name(const std::filesystem::path& path);

#ifdef _WIN32
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
// A UTF-8 name as the system's wide calls take it at any length: a path
// of MAX_PATH characters or more is made whole and given the \\?\ prefix,
// past which the system sets no limit; a shorter one is left as it is
// (so that NUL and CON still name the devices).
std::wstring systemPath(const std::string& utf8);
#endif

}  // namespace detagger
