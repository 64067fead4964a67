// The settings of one open or save file dialog, in the form the window
// definitions store them: a title, the filter list as one text of
// "Name|pattern|Name|pattern", the selected entry counted from 1, a default
// extension, flags, an initial folder and file name. The object keeps the
// last chosen full path in fileName. Texts are UTF-8; no toolkit here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FilterEntry {
    std::string name;     // shown to the user, exactly as stored
    std::string pattern;  // e.g. "*.htm"
};

// Splits "Name|pattern|Name|pattern" into its entries; a trailing name with
// no pattern is dropped.
std::vector<FilterEntry> parseFilter(std::string_view filter);

struct CommonDialog {
    // Flag value: ask before replacing an existing file.
    static constexpr int kOverwritePrompt = 2;
    // The size of the name buffer, in characters, path included.
    static constexpr int kDefaultMaxFileSize = 260;

    std::string dialogTitle;
    std::string filter;
    int filterIndex = 1;
    std::string defaultExt;
    int flags = 0;
    std::string initDir;
    std::string fileName;
    int maxFileSize = kDefaultMaxFileSize;
};

}  // namespace platform
