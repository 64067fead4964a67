// Windows file systems compare names without regard to letter case, by
// the system's own upper-case mapping, which no locale changes.
#include "io/name_key.h"

#include <windows.h>

#include "io/utf8_path.h"

namespace detagger {

std::string nameKey(const std::string& path) {
    std::wstring name = widen(path);
    for (wchar_t& c : name) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    if (name.empty()) {
        return {};
    }
    std::wstring upper(name.size(), L'\0');
    const int size = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()),
                                     upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (size <= 0) {
        return narrow(name);
    }
    upper.resize(static_cast<std::size_t>(size));
    return narrow(upper);
}

}  // namespace detagger
