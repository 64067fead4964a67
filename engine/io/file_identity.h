// Which file a name or an open descriptor stands for: the device (the
// volume, on Windows) and the file's number there. Two names are one file
// exactly when their identities are equal, whatever the spelling, link or
// hard link that led to it; the order lets identities key a set or a map.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace detagger {

struct FileIdentity {
    std::uint64_t device = 0;  // the device number; the volume serial number on Windows
    std::uint64_t index = 0;   // the inode number; the file index on Windows

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

enum class FileKind { Regular, Folder, Other };

struct IdentifiedFile {
    FileIdentity identity;
    FileKind kind = FileKind::Other;
    // How many names the file has in its folders: more than one for hard
    // links, each of which a rename replaces on its own.
    std::uint64_t names = 1;
};

// The file that `path` names, through any links; none when there is none
// (or it cannot be looked at).
std::optional<IdentifiedFile> identifyPath(const std::string& path);
// The file an open descriptor is on; none for what has no identity here
// (a pipe or a console on Windows).
std::optional<IdentifiedFile> identifyDescriptor(int fd);

}  // namespace detagger
