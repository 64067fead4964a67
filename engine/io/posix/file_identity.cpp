// File identities from stat(2): st_dev and st_ino.
#include "io/file_identity.h"

#include "io/posix/stat_identity.h"

namespace detagger {

// An inode number is unique only within its device, so both make the identity; folder listings
// fill theirs through here too.
IdentifiedFile posix::identified(const struct stat& info) {
    IdentifiedFile file;
    file.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    file.kind = S_ISREG(info.st_mode) ? FileKind::Regular : S_ISDIR(info.st_mode) ? FileKind::Folder : FileKind::Other;
    file.names = static_cast<std::uint64_t>(info.st_nlink);
    return file;
}

std::optional<IdentifiedFile> identifyPath(const std::string& path) {
    struct stat info {};
    // Links are followed: a link yields its target's identity, a dangling one nullopt.
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return posix::identified(info);
}

std::optional<IdentifiedFile> identifyDescriptor(int fd) {
    struct stat info {};
    // Asks about the open file itself, whatever its path leads to by now.
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    return posix::identified(info);
}

}  // namespace detagger
