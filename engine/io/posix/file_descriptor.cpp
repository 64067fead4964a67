// The descriptor calls on POSIX systems.
#include "io/file_descriptor.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "io/channel_error.h"
#include "io/posix/folder_path.h"

namespace detagger::descriptor {

namespace {

// Keeps a single read or write within what every system accepts in one call.
constexpr std::size_t kMaxIo = std::size_t{1} << 30;

std::size_t ioSize(std::size_t size) { return size < kMaxIo ? size : kMaxIo; }

}  // namespace

int tryOpen(const std::string& path, int flags) noexcept {
    int at = AT_FDCWD;
    std::string leaf;
    const char* name = path.c_str();
    // A path longer than the system takes is opened relative to its folder,
    // which is opened a step at a time.
    if (path.size() >= PATH_MAX) {
        at = posix::openParentFolder(path, leaf);
        if (at < 0) {
            return at;
        }
        name = leaf.c_str();
    }
    int fd;
    do {
        fd = ::openat(at, name, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    const int error = errno;
    if (at != AT_FDCWD) {
        ::close(at);
    }
    return fd >= 0 ? fd : -error;
}

namespace {

// O_NONBLOCK only for the open: reads and writes then wait for their bytes
// as usual.
int openWithoutWaiting(const std::string& path, int flags) noexcept {
    const int fd = tryOpen(path, flags | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        const int current = ::fcntl(fd, F_GETFL);
        if (current == -1 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) == -1) {
            const int error = errno;
            ::close(fd);
            return -error;
        }
    }
    return fd;
}

}  // namespace

int tryOpenWithoutWaiting(const std::string& path) noexcept { return openWithoutWaiting(path, O_RDONLY); }

int tryOpenForWritingWithoutWaiting(const std::string& path) noexcept {
    return openWithoutWaiting(path, O_WRONLY | O_CREAT | O_TRUNC);
}

bool isPipe(int fd) noexcept {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

long long systemRead(int fd, char* data, std::size_t size) noexcept { return ::read(fd, data, ioSize(size)); }

long long systemWrite(int fd, const char* data, std::size_t size) noexcept { return ::write(fd, data, ioSize(size)); }

bool canReadAt() noexcept { return true; }

std::size_t readSomeAt(int fd, char* data, std::size_t size, unsigned long long offset, const std::string& path) {
    for (;;) {
        const auto n = ::pread(fd, data, ioSize(size), static_cast<off_t>(offset));
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            throwSystemError(path, FileOperation::Reading, errno);
        }
    }
}

void sync(int fd, const std::string& path) {
    while (::fsync(fd) != 0) {
        if (errno == EINVAL || errno == ENOTSUP) {
            return;
        }
        if (errno != EINTR) {
            throwSystemError(path, FileOperation::Writing, errno);
        }
    }
}

void syncName(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    std::string leaf;
    const int lookups = posix::openParentFolder(path, leaf);
    if (lookups < 0) {
        return;
    }
    // The folder opened for lookups only cannot be synchronised itself.
    const int folder = ::openat(lookups, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(lookups);
    if (folder < 0) {
        return;
    }
    try {
        sync(folder, path);
    } catch (...) {
        ::close(folder);
        throw;
    }
    ::close(folder);
}

void close(int fd, const std::string& path) {
    // The descriptor is gone after an interrupted close on this system;
    // closing again could close someone else's.
    if (::close(fd) != 0 && errno != EINTR) {
        throwSystemError(path, FileOperation::Closing, errno);
    }
}

void closeQuietly(int fd) noexcept { ::close(fd); }

namespace {

// File systems that make their files up as they are read: the size they
// report (0 on proc, a page on sysfs) says nothing of what a read gives.
bool sizesAreMadeUp(int fd) noexcept {
    constexpr unsigned long kMadeUp[] = {
        0x9fa0,      // proc
        0x62656572,  // sysfs
        0x64626720,  // debugfs
        0x74726163,  // tracefs
        0x62656570,  // configfs
        0x73636673,  // securityfs
        0x27e0eb,    // cgroup
        0x63677270,  // cgroup2
    };
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0) {
        return false;
    }
    for (const unsigned long type : kMadeUp) {
        if (static_cast<unsigned long>(system.f_type) == type) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool regularFileRemaining(int fd, unsigned long long& remaining, unsigned long long& startsAt) noexcept {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || sizesAreMadeUp(fd)) {
        return false;
    }
    const long long position = ::lseek(fd, 0, SEEK_CUR);
    const auto size = static_cast<long long>(info.st_size);
    if (position < 0 || position > size) {
        return false;
    }
    remaining = static_cast<unsigned long long>(size - position);
    startsAt = static_cast<unsigned long long>(position);
#if defined(POSIX_FADV_SEQUENTIAL)
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return true;
}

namespace {

bool g_closedAtStart[3] = {false, false, false};

}  // namespace

void openClosedStandardStreams() noexcept {
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number: this one, as the lower ones are open.
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            g_closedAtStart[fd] = opened == fd;
            if (opened >= 0 && opened != fd) {
                ::close(opened);
            }
        }
    }
}

int standardStream(int fd) noexcept { return fd >= 0 && fd < 3 && g_closedAtStart[fd] ? -1 : fd; }

void useBinaryMode(int) noexcept {}

}  // namespace detagger::descriptor
