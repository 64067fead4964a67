/*
 * Cuts a dialog's filter text at each bar, then pairs the pieces into entries that own copies of
 * their text.
 */
#include "common_dialog.h"

namespace platform {

std::vector<FilterEntry> parseFilter(std::string_view filter) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) {
            break;
        }
        start = bar + 1;
    }
    std::vector<FilterEntry> entries;
    // An empty filter leaves one empty part, so no entries; "A|*.a|B" leaves three, and the loop
    // ends at i = 2 with one entry.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        entries.push_back({std::string(parts[i]), std::string(parts[i + 1])});
    }
    return entries;
}

}  // namespace platform
