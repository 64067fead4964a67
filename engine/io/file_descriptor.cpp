#include "io/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "io/channel_error.h"
#include "io/utf8_path.h"

namespace detagger::descriptor {

namespace {

#ifdef _WIN32
using IoSize = unsigned int;
#else
using IoSize = std::size_t;
#endif

// Keeps a single read or write within what every platform accepts in one call.
constexpr std::size_t kMaxIo = std::size_t{1} << 30;

IoSize ioSize(std::size_t size) { return static_cast<IoSize>(size < kMaxIo ? size : kMaxIo); }

}  // namespace

int tryOpen(const std::string& path, int flags) noexcept {
    for (;;) {
#ifdef _WIN32
        const int fd = ::_wopen(widen(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
#endif
        if (fd >= 0) {
            return fd;
        }
        if (errno != EINTR) {
            return -errno;
        }
    }
}

int open(const std::string& path, int flags, FileOperation operation) {
    const int fd = tryOpen(path, flags);
    if (fd < 0) {
        throwSystemError(path, operation, -fd);
    }
    return fd;
}

std::size_t readSome(int fd, char* data, std::size_t size, const std::string& path) {
    for (;;) {
#ifdef _WIN32
        const auto n = ::_read(fd, data, ioSize(size));
#else
        const auto n = ::read(fd, data, ioSize(size));
#endif
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            throwSystemError(path, FileOperation::Reading, errno);
        }
    }
}

bool canReadAt() noexcept {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

std::size_t readSomeAt(int fd, char* data, std::size_t size, unsigned long long offset, const std::string& path) {
#ifdef _WIN32
    (void)fd;
    (void)data;
    (void)size;
    (void)offset;
    throwSystemError(path, FileOperation::Reading, ENOSYS);
#else
    for (;;) {
        const auto n = ::pread(fd, data, ioSize(size), static_cast<off_t>(offset));
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            throwSystemError(path, FileOperation::Reading, errno);
        }
    }
#endif
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
#ifdef _WIN32
        const auto n = ::_write(fd, data, ioSize(size));
#else
        const auto n = ::write(fd, data, ioSize(size));
#endif
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwSystemError(path, FileOperation::Writing, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void sync(int fd, const std::string& path) {
#ifdef _WIN32
    if (::_commit(fd) != 0 && errno != EBADF) {
        throwSystemError(path, FileOperation::Writing, errno);
    }
#else
    while (::fsync(fd) != 0) {
        if (errno == EINVAL || errno == ENOTSUP) {
            return;
        }
        if (errno != EINTR) {
            throwSystemError(path, FileOperation::Writing, errno);
        }
    }
#endif
}

void close(int fd, const std::string& path) {
#ifdef _WIN32
    if (::_close(fd) != 0) {
        throwSystemError(path, FileOperation::Closing, errno);
    }
#else
    // The descriptor is gone after an interrupted close on this system;
    // closing again could close someone else's.
    if (::close(fd) != 0 && errno != EINTR) {
        throwSystemError(path, FileOperation::Closing, errno);
    }
#endif
}

void closeQuietly(int fd) noexcept {
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
}

bool regularFileRemaining(int fd, unsigned long long& remaining, unsigned long long& startsAt) noexcept {
#ifdef _WIN32
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        return false;
    }
    const long long position = ::_lseeki64(fd, 0, SEEK_CUR);
#else
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const long long position = ::lseek(fd, 0, SEEK_CUR);
#endif
    const auto size = static_cast<long long>(info.st_size);
    if (position < 0 || position > size) {
        return false;
    }
    remaining = static_cast<unsigned long long>(size - position);
    startsAt = static_cast<unsigned long long>(position);
    return true;
}

}  // namespace detagger::descriptor
