// OUTPUT on POSIX systems, decided as the kernel decides it.
//
// An existing OUTPUT is opened for writing (without truncating it) before
// anything is converted, so that the kernel itself refuses what it would
// refuse to cp or to a shell's redirection: a link that protected_symlinks
// forbids, a read-only file, another user's file, a link loop. What the
// open reached is then found by descriptor: the folder that holds it (the
// kernel's resolution, read back through /proc/self/fd where a link led
// there), where the temporary file is created and renamed over exactly
// that file. Everything after the open works relative to that folder's
// descriptor, never through the path again.
//
// Written directly instead, as cp writes: what is no regular file (a
// device, a FIFO, a terminal, a pipe under /dev/fd) and a file that no
// rename can replace (a mount point of its own).
#include "io/output_target.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "io/channel_error.h"
#include "io/file_descriptor.h"
#include "io/folder.h"
#include "io/posix/folder_path.h"
#include "io/posix/stat_identity.h"

namespace detagger::output {

namespace {

// Read once before main, while one thread runs: where the kernel does not
// report the umask, it is this program's own, which it never changes.
const mode_t g_umaskAtStart = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

// The file `name` in `folder` itself (a link there is not followed) is the
// file `fd` is open on.
bool holds(int folder, const std::string& name, const struct stat& file) {
    struct stat there {};
    return ::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           posix::identified(there).identity == posix::identified(file).identity;
}

// Where the kernel's open of OUTPUT ended: the path it reports for the
// descriptor. None where there is no /proc, or the file has no name now.
std::optional<std::string> openedPath(int fd) {
    std::string link = "/proc/self/fd/";
    link += std::to_string(fd);
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size() || buffer[0] != '/') {
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

// Where a chain of links at `path` leads, read link by link, for systems
// without /proc: the same folder and name the kernel reached, checked
// against the descriptor before use.
std::string followLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) {
            return path;
        }
        const std::string target(buffer.data(), static_cast<std::size_t>(n));
        std::string folder;
        std::string leaf;
        posix::splitPath(path, folder, leaf);
        if (target[0] == '/') {
            path = target;
        } else {
            path = folder;
            path += '/';
            path += target;
        }
    }
    return path;
}

// A file that is the root of a mount of its own (a bind-mounted file): no
// rename replaces it.
bool isMountPoint(int fd, int folder) {
#if defined(STATX_ATTR_MOUNT_ROOT)
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &info) == 0 &&
        (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
#endif
    struct stat file {};
    struct stat holder {};
    return ::fstat(fd, &file) == 0 && ::fstat(folder, &holder) == 0 && file.st_dev != holder.st_dev;
}

// Opens the folder that holds `path` when the name there is the file
// itself, no link: `target.folder` and `target.leaf` then name it.
bool holdsAt(Target& target, const std::string& path, const struct stat& file) {
    std::string leaf;
    const int folder = posix::openParentFolder(path, leaf);
    if (folder >= 0 && holds(folder, leaf, file)) {
        target.folder = folder;
        target.leaf = leaf;
        return true;
    }
    if (folder >= 0) {
        ::close(folder);
    }
    return false;
}

// Finds the folder that holds the regular file `fd` is open on, which
// `path` named: most often OUTPUT itself, with no link on the way, else
// where the kernel's open ended, else where the links lead.
bool locate(Target& target, const std::string& path, int fd, const struct stat& file) {
    if (holdsAt(target, path, file)) {
        return true;
    }
    const std::optional<std::string> opened = openedPath(fd);
    return (opened && holdsAt(target, *opened, file)) || holdsAt(target, followLinks(path), file);
}

// Writing directly replaces the content, as opening with O_TRUNC would.
int writeDirectly(int fd, const struct stat& file, const std::string& path) {
    if (S_ISREG(file.st_mode) && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        throwSystemError(path, FileOperation::OpenForWriting, error);
    }
    return fd;
}

}  // namespace

Target open(const std::string& path) {
    Target target;
    target.path = path;
    const int fd = descriptor::tryOpen(path, O_WRONLY | O_NOCTTY);
    if (fd >= 0) {
        struct stat file {};
        if (::fstat(fd, &file) != 0) {
            const int error = errno;
            ::close(fd);
            throwSystemError(path, FileOperation::OpenForWriting, error);
        }
        if (!S_ISREG(file.st_mode)) {
            target.direct = fd;
            return target;
        }
        target.exists = true;
        if (!locate(target, path, fd, file) || isMountPoint(fd, target.folder)) {
            release(target);
            target.direct = writeDirectly(fd, file, path);
            return target;
        }
        target.existing = fd;
        return target;
    }
    if (fd != -ENOENT) {
        throwSystemError(path, FileOperation::OpenForWriting, -fd);
    }
    // A name that ends in a slash can only be a folder, and none is there:
    // no file may be made under the name without it (cp's reason).
    if (!path.empty() && path.back() == '/') {
        throwSystemError(path, FileOperation::OpenForWriting, ENOTDIR);
    }
    // No file there yet. A dangling link the kernel let us follow gets its
    // file where it points, as opening it with O_CREAT would make it.
    struct stat link {};
    const std::string named =
        ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? followLinks(path) : path;
    const int folder = posix::openParentFolder(named, target.leaf);
    if (folder < 0) {
        throwSystemError(path, FileOperation::OpenForWriting, -folder);
    }
    target.folder = folder;
    return target;
}

namespace {

// What stands at a text's name in an output folder, when it is neither a
// regular file nor a folder nor a link: "a FIFO", "a device", "a socket";
// null otherwise.
const char* otherThanFileAt(int folder, const std::string& leaf) {
    struct stat there {};
    if (::fstatat(folder, leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(there.st_mode) ||
        S_ISDIR(there.st_mode) || S_ISLNK(there.st_mode)) {
        return nullptr;
    }
    return S_ISFIFO(there.st_mode) ? "a FIFO" : S_ISSOCK(there.st_mode) ? "a socket" : "a device";
}

[[noreturn]] void refuseOtherThanFile(const std::string& path, const char* what) {
    throw ChannelError(path, FileOperation::OpenForWriting, std::string(what) + kNoFileInOutputFolder);
}

}  // namespace

// Only a regular file (or nothing) at a text's name is written: a FIFO
// there would hold the open until someone reads it, and give the text to
// whoever does (another user who planted it in a shared folder); a device
// is no text's place. Such a name is refused as a link there is, without
// being opened. The open itself does not wait either, should a FIFO take
// the name between the look and the open.
Target openIn(const OutputFolder& folder, const std::string& leaf, const std::string& path) {
    Target target;
    target.path = path;
    if (const char* what = otherThanFileAt(folder.descriptor(), leaf)) {
        refuseOtherThanFile(path, what);
    }
    int fd;
    do {
        fd = ::openat(folder.descriptor(), leaf.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    const int error = errno;
    if (fd < 0 && error == ENXIO) {
        // A FIFO with no reader, or a socket, came in meanwhile.
        const char* what = otherThanFileAt(folder.descriptor(), leaf);
        refuseOtherThanFile(path, what != nullptr ? what : "a FIFO");
    }
    if (fd < 0 && error == ELOOP) {
        struct stat link {};
        if (::fstatat(folder.descriptor(), leaf.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
            throw ChannelError(path, FileOperation::OpenForWriting, kLinkInOutputFolder);
        }
    }
    if (fd < 0 && error != ENOENT) {
        throwSystemError(path, FileOperation::OpenForWriting, error);
    }
    struct stat file {};
    if (fd >= 0 && ::fstat(fd, &file) != 0) {
        const int failure = errno;
        ::close(fd);
        throwSystemError(path, FileOperation::OpenForWriting, failure);
    }
    if (fd >= 0 && !S_ISREG(file.st_mode)) {
        ::close(fd);
        refuseOtherThanFile(path, S_ISFIFO(file.st_mode) ? "a FIFO" : S_ISSOCK(file.st_mode) ? "a socket" : "a device");
    }
    if (fd >= 0) {
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    target.folder = ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (target.folder < 0) {
        const int failure = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throwSystemError(path, FileOperation::OpenForWriting, failure);
    }
    target.leaf = leaf;
    if (fd < 0) {
        return target;
    }
    target.exists = true;
    if (isMountPoint(fd, target.folder)) {
        release(target);
        target.direct = writeDirectly(fd, file, path);
        return target;
    }
    target.existing = fd;
    return target;
}

void release(Target& target) noexcept {
    if (target.folder >= 0) {
        ::close(target.folder);
        target.folder = -1;
    }
    if (target.existing >= 0) {
        ::close(target.existing);
        target.existing = -1;
    }
}

std::string temporaryName(const Target&, const std::string& leaf) { return leaf; }

int createTemporary(const Target& target, const std::string& name) noexcept {
    for (;;) {
        const int fd =
            ::openat(target.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EINTR) {
            return fd >= 0 ? fd : -errno;
        }
    }
}

namespace {

// The umask as the kernel reports it, read without changing it: umask(2)
// can only be read by setting it, which would give the files and folders
// that other threads create meanwhile the wrong mode.
mode_t currentUmask() noexcept {
    const int status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (status >= 0) {
        char text[4096];
        const ssize_t n = ::read(status, text, sizeof text - 1);
        ::close(status);
        if (n > 0) {
            text[n] = '\0';
            if (const char* line = std::strstr(text, "\nUmask:")) {
                return static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8) & 0777);
            }
        }
    }
    return g_umaskAtStart;
}

// A file made without a name in `folder` (O_TMPFILE), as any program makes a
// new file there: what the kernel gives it (the umask's mode, or the
// folder's default ACL, which overrides the umask) is what a new OUTPUT
// takes. -1 where the file system makes no such file.
int newFileProbe(int folder) noexcept {
#if defined(O_TMPFILE)
    for (;;) {
        const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
#else
    static_cast<void>(folder);
    return -1;
#endif
}

// Gives `fd` the extended attributes of `from` (its ACLs among them).
void copyAttributes(int from, int fd) noexcept {
    try {
        const ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size <= 0) {
            return;
        }
        std::vector<char> names(static_cast<std::size_t>(size));
        const ssize_t listed = ::flistxattr(from, names.data(), names.size());
        std::vector<char> value;
        const std::size_t end = listed > 0 ? static_cast<std::size_t>(listed) : 0;
        for (std::size_t at = 0; at < end; at += std::strlen(&names[at]) + 1) {
            const char* name = &names[at];
            const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
            if (length < 0) {
                continue;
            }
            value.resize(static_cast<std::size_t>(length));
            const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
            if (got >= 0) {
                (void)::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(got), 0);
            }
        }
    } catch (...) {
        // Out of memory for the names: the attributes stay behind, the text does not.
    }
}

// A new OUTPUT: the temporary file was made its owner's alone, and now
// takes what a file newly created in its folder takes.
void adoptNewFileAttributes(const Target& target, int fd) noexcept {
    const int probe = newFileProbe(target.folder);
    struct stat file {};
    if (probe < 0 || ::fstat(probe, &file) != 0) {
        (void)::fchmod(fd, 0666 & ~currentUmask());
    } else {
        (void)::fchmod(fd, file.st_mode & 07777);
        copyAttributes(probe, fd);
    }
    if (probe >= 0) {
        ::close(probe);
    }
}

}  // namespace

// The owner and group first (changing them clears the set-id bits), then
// the mode, then the extended attributes: the access ACL among them sets
// the mode's group bits to its mask again, so the file means what the old
// one meant. Only the superuser may give a file away, and some attributes
// only it may set; for anyone else what cannot be kept is no loss.
void adoptAttributes(const Target& target, int fd) noexcept {
    if (target.existing < 0) {
        adoptNewFileAttributes(target, fd);
        return;
    }
    struct stat file {};
    if (::fstat(target.existing, &file) != 0) {
        return;
    }
    if (::fchown(fd, file.st_uid, file.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), file.st_gid);
    }
    (void)::fchmod(fd, file.st_mode & 07777);
    copyAttributes(target.existing, fd);
}

void replace(const Target& target, const std::string& name, const std::string& path) {
    if (::renameat(target.folder, name.c_str(), target.folder, target.leaf.c_str()) != 0) {
        throwSystemError(path, FileOperation::Writing, errno);
    }
}

// The rename is durable only once the folder that holds the name is.
void syncFolder(const Target& target, const std::string& path) {
    const int fd = ::openat(target.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        try {
            descriptor::sync(fd, path);
        } catch (...) {
            descriptor::closeQuietly(fd);
            throw;
        }
        descriptor::closeQuietly(fd);
    }
}

// An open file is removed all the same. A descriptor that another thread
// may be writing through stays open: closed under it, its number could be
// taken by the next file opened, which would then receive the text.
void removeTemporary(int folder, const char* name, int) noexcept { ::unlinkat(folder, name, 0); }

void waitBriefly() noexcept {
    const struct timespec pause {0, 100000};
    ::nanosleep(&pause, nullptr);
}

}  // namespace detagger::output
