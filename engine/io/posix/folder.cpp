// Folders by descriptor: openat, fdopendir and fstatat relative to the
// folder opened; folders for texts made by mkdirat and entered by openat
// with O_NOFOLLOW, a folder at a time.
#include "io/folder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/channel_error.h"
#include "io/file_descriptor.h"
#include "io/posix/stat_identity.h"

namespace detagger {

namespace {

std::string reason(int error) { return std::strerror(error); }

// Owns the descriptor and closes it once, which is why copying is deleted. Lookups go through
// m_fd, so they stay in the opened folder even if its path is renamed. The identity is taken at
// opening and kept.
class PosixFolder final : public Folder {
public:
    PosixFolder(int fd, const struct stat& info) : m_fd(fd), m_identity(posix::identified(info).identity) {}
    ~PosixFolder() override { ::close(m_fd); }
    PosixFolder(const PosixFolder&) = delete;
    PosixFolder& operator=(const PosixFolder&) = delete;

    static std::unique_ptr<Folder> openAt(int at, const char* name, std::string& failure) {
        int fd;
        do {
            // O_DIRECTORY makes the open itself fail on anything but a folder. Links in the name
            // are followed here, unlike in OutputFolder::makeIn.
            fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            // The reason is read before the close, which could overwrite errno.
            failure = reason(errno);
            if (fd >= 0) {
                ::close(fd);
            }
            return nullptr;
        }
        return std::make_unique<PosixFolder>(fd, info);
    }

    std::unique_ptr<Folder> openIn(const std::string& name, std::string& failure) const override {
        return openAt(m_fd, name.c_str(), failure);
    }

    FileIdentity identity() const override { return m_identity; }

    std::vector<FolderEntry> entries(std::string& failure) const override {
        std::vector<FolderEntry> found;
        // The listing reads through a descriptor of its own, from the start.
        const int listing = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Once fdopendir succeeds, the stream owns `listing` and closedir closes it; only on
        // failure is it closed by hand.
        DIR* folder = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (folder == nullptr) {
            failure = reason(errno);
            if (listing >= 0) {
                ::close(listing);
            }
            return found;
        }
        for (;;) {
            // readdir returns null both at the end and on an error, and leaves errno alone at the
            // end. Without the reset, a value left by an earlier call, such as a failed fstatat,
            // would pass for a read error.
            errno = 0;
            const dirent* entry = ::readdir(folder);
            if (entry == nullptr) {
                if (errno != 0) {
                    // Entries read before the error are still returned, so a caller has to look at
                    // `failure` to know whether the list is complete.
                    failure = reason(errno);
                }
                break;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            FolderEntry item;
            item.name = entry->d_name;
            struct stat info {};
            // With flags 0 links are followed, so a link to a folder is listed as a folder. An
            // entry that cannot be examined, such as a dangling link, carries its own failure and
            // does not end the listing.
            if (::fstatat(m_fd, entry->d_name, &info, 0) != 0) {
                item.failure = reason(errno);
            } else if (S_ISREG(info.st_mode)) {
                item.kind = FileKind::Regular;
                item.identity = posix::identified(info).identity;
            } else if (S_ISDIR(info.st_mode)) {
                item.kind = FileKind::Folder;
                item.identity = posix::identified(info).identity;
            } else {
                item.what = S_ISFIFO(info.st_mode) ? "a FIFO" : S_ISSOCK(info.st_mode) ? "a socket" : "a device";
            }
            found.push_back(std::move(item));
        }
        ::closedir(folder);
        return found;
    }

private:
    int m_fd;
    FileIdentity m_identity;
};

}  // namespace

std::unique_ptr<Folder> Folder::open(const std::string& path, std::string& failure) {
    return PosixFolder::openAt(AT_FDCWD, path.empty() ? "." : path.c_str(), failure);
}

namespace {

// O_PATH needs no read permission on the folder itself, and the descriptor still serves as a
// starting point for mkdirat, openat and fstatat. On failure the result is negative and errno
// holds the cause.
int openFolderAt(int at, const char* name, int flags) noexcept {
    for (;;) {
        const int fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

// After `folder` made a folder in it: the new name waits for the device,
// with Synced durability. The descriptors kept are for lookups only and
// cannot be synchronised themselves. False with the reason in `failure`.
bool syncMade(int folder, Durability durability, std::string& failure) {
    if (durability != Durability::Synced) {
        return true;
    }
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        failure = reason(errno);
        return false;
    }
    try {
        descriptor::sync(fd, ".");
    } catch (const ChannelError& error) {
        ::close(fd);
        failure = error.reason();
        return false;
    }
    ::close(fd);
    return true;
}

// Makes the folder `name` in `at`; false with the reason in `failure` when
// it is neither made nor there already.
bool makeFolder(int at, const std::string& name, Durability durability, std::string& failure) {
    if (::mkdirat(at, name.c_str(), 0777) == 0) {
        return syncMade(at, durability, failure);
    }
    if (errno != EEXIST) {
        failure = reason(errno);
        return false;
    }
    return true;
}

}  // namespace

// A folder at a time from the root or the current folder, so that no step
// meets the limit on a path's length.
std::unique_ptr<OutputFolder> OutputFolder::make(const std::string& path, Durability durability,
                                                 std::string& failure) {
    int current = openFolderAt(AT_FDCWD, !path.empty() && path[0] == '/' ? "/" : ".", 0);
    if (current < 0) {
        failure = reason(errno);
        return nullptr;
    }
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) {
            const std::string component = path.substr(start, end - start);
            if (!makeFolder(current, component, durability, failure)) {
                ::close(current);
                return nullptr;
            }
            const int next = openFolderAt(current, component.c_str(), 0);
            const int error = errno;
            ::close(current);
            if (next < 0) {
                failure = reason(error);
                return nullptr;
            }
            current = next;
        }
        start = end + 1;
    }
    return std::make_unique<OutputFolder>(current, path, durability);
}

std::unique_ptr<OutputFolder> OutputFolder::makeIn(const std::string& name, std::string& failure) const {
    // A name there already (a folder, a link, a file) is looked at below.
    if (!makeFolder(m_fd, name, m_durability, failure)) {
        return nullptr;
    }
    const int fd = openFolderAt(m_fd, name.c_str(), O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        const bool link = ::fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        failure = link ? kLinkInOutputFolder : reason(error);
        return nullptr;
    }
    return std::make_unique<OutputFolder>(fd, std::string(), m_durability);
}

OutputFolder::~OutputFolder() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

}  // namespace detagger
