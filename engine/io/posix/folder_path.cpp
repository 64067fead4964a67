/*
 * Splits a path into its folder and last component, and opens that folder as an O_PATH descriptor
 * for lookups relative to it. Errors travel as negative error numbers in the return value, so
 * closing a descriptor on the way cannot lose them. A folder path too long for one call is walked
 * component by component, holding one descriptor at a time.
 */
#include "io/posix/folder_path.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace detagger::posix {

namespace {

int openFolderAt(int at, const char* name) noexcept {
    for (;;) {
        const int fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR) {
            return fd >= 0 ? fd : -errno;
        }
    }
}

// A folder at a time from the root or the current folder: each step is a
// short name, so no step meets the limit on a path's length.
int openFolderInSteps(const std::string& folder) noexcept {
    int current = folder[0] == '/' ? openFolderAt(AT_FDCWD, "/") : openFolderAt(AT_FDCWD, ".");
    std::size_t start = 0;
    while (current >= 0 && start < folder.size()) {
        const std::size_t slash = folder.find('/', start);
        const std::size_t end = slash == std::string::npos ? folder.size() : slash;
        if (end > start) {
            const std::string component = folder.substr(start, end - start);
            const int next = openFolderAt(current, component.c_str());
            ::close(current);
            // A failed step leaves a negative error number here, which ends the loop and is
            // returned as it is.
            current = next;
        }
        start = end + 1;
    }
    return current;
}

}  // namespace

void splitPath(const std::string& path, std::string& folder, std::string& leaf) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') {
        --end;
    }
    // Trailing slashes are already dropped: "/a/b//" gives "/a" and "b", and "/a" gives "/" and
    // "a". For "/" the leaf is empty, which openParentFolder turns into -ENOENT.
    const std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) {
        folder.assign(1, '.');
        leaf.assign(path, 0, end);
        return;
    }
    leaf.assign(path, slash + 1, end - slash - 1);
    folder.assign(path, 0, slash == 0 ? 1 : slash);
}

int openParentFolder(const std::string& path, std::string& leaf) noexcept {
    try {
        std::string folder;
        splitPath(path, folder, leaf);
        if (leaf.empty()) {
            return -ENOENT;
        }
        // PATH_MAX counts the terminating null, so the folder must be shorter than it.
        return folder.size() < PATH_MAX ? openFolderAt(AT_FDCWD, folder.c_str()) : openFolderInSteps(folder);
    } catch (...) {
        return -ENOMEM;
    }
}

}  // namespace detagger::posix
