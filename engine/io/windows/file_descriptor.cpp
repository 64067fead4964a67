// The descriptor calls on Windows, through the C runtime's descriptors:
// binary mode always, never inherited, names widened to UTF-16. Positioned
// reads go to the system's handle under the descriptor, with the offset in
// an OVERLAPPED structure.
#include "io/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <system_error>

#include "io/channel_error.h"
#include "io/utf8_path.h"

namespace detagger::descriptor {

namespace {

// Keeps a single read or write within what the runtime accepts in one call.
constexpr std::size_t kMaxIo = std::size_t{1} << 30;

unsigned int ioSize(std::size_t size) { return static_cast<unsigned int>(size < kMaxIo ? size : kMaxIo); }

}  // namespace

int tryOpen(const std::string& path, int flags) noexcept {
    for (;;) {
        int fd = -1;
        try {
            fd = ::_wopen(widen(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        } catch (...) {
            return -ENOMEM;
        }
        if (fd >= 0) {
            return fd;
        }
        if (errno != EINTR) {
            return -errno;
        }
    }
}

long long systemRead(int fd, char* data, std::size_t size) noexcept { return ::_read(fd, data, ioSize(size)); }

long long systemWrite(int fd, const char* data, std::size_t size) noexcept { return ::_write(fd, data, ioSize(size)); }

// The runtime has no positioned read; ReadFile on the descriptor's handle
// takes the offset in an OVERLAPPED structure. The handle is synchronous, so
// each call returns with its bytes, the system runs the calls of several
// threads on one handle one after the other, and the handle's position
// moves to the end of each read: callers that read by position read
// nothing in order afterwards.
bool canReadAt() noexcept { return true; }

// Not measured on Windows: the file is written as it comes.
bool reserve(int, unsigned long long, unsigned long long) noexcept { return false; }

void releaseReserved(int) noexcept {}

std::size_t readSomeAt(int fd, char* data, std::size_t size, unsigned long long offset, const std::string& path) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        throwSystemError(path, FileOperation::Reading, EBADF);
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (::ReadFile(handle, data, ioSize(size), &read, &at)) {
        return read;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) {
        return 0;
    }
    throw ChannelError(path, FileOperation::Reading, std::system_category().message(static_cast<int>(error)));
}

void sync(int fd, const std::string& path) {
    if (::_commit(fd) != 0 && errno != EBADF) {
        throwSystemError(path, FileOperation::Writing, errno);
    }
}

void close(int fd, const std::string& path) {
    if (::_close(fd) != 0) {
        throwSystemError(path, FileOperation::Closing, errno);
    }
}

void closeQuietly(int fd) noexcept { ::_close(fd); }

bool regularFileRemaining(int fd, unsigned long long& remaining, unsigned long long& startsAt) noexcept {
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        return false;
    }
    const long long position = ::_lseeki64(fd, 0, SEEK_CUR);
    const auto size = static_cast<long long>(info.st_size);
    if (position < 0 || position > size) {
        return false;
    }
    remaining = static_cast<unsigned long long>(size - position);
    startsAt = static_cast<unsigned long long>(position);
    return true;
}

// The runtime gives a program without a standard handle no descriptor
// that a later open could take over.
void openClosedStandardStreams() noexcept {}

int standardStream(int fd) noexcept { return fd; }

void useBinaryMode(int fd) noexcept { ::_setmode(fd, _O_BINARY); }

}  // namespace detagger::descriptor
