// The pages a list names (--files-from): one a line, as a person or find
// writes them, or with --null each ended by a NUL byte, as find -print0
// writes them, so that no name is too odd to be listed. The batch takes
// each as a page its walk found: a regular file only, its text below DIR
// under the folders its name is written with, as -r mirrors a tree.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The names in a list's text, in its order. A name ends at a line feed,
// less one carriage return before it (a list written on Windows), or with
// `nullSeparated` at a NUL byte; the last may end with the text instead.
// Empty names are kept, for the batch to report. Without `nullSeparated`
// a NUL byte ends no name and cannot be in one, so the list is refused
// (none): it was written for --null, and cutting each name at its first
// NUL would convert the first page alone.
std::optional<std::vector<std::string>> splitPageList(std::string_view text, bool nullSeparated);

struct PageList {
    std::vector<std::string> names;
    // Set when the list could not be read: one line naming it and why.
    std::string failure;
};

// The list `file` ("-": standard input), read whole before any page is
// planned.
PageList readPageList(const std::string& file, bool nullSeparated);

// The folders below DIR that hold the text of the listed page `name`: the
// folders it is written with, less a root ("/srv/a.htm" gives srv, as tar
// keeps absolute names below where it extracts) and "." steps. None when
// the name leads above where it starts ("../a.htm"): its text would land
// outside DIR.
std::optional<std::vector<std::filesystem::path>> listedFolders(const std::filesystem::path& name);

// What a file that is neither a regular file nor a folder is, for a
// message: "a FIFO", "a socket" or "a device".
const char* otherKindOf(const std::filesystem::path& path);

}  // namespace cli
