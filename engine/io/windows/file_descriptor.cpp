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
            fd = ::_wopen(systemPath(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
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

// No open here waits for a writer: a named pipe is a server's, opened or refused at once.
int tryOpenWithoutWaiting(const std::string& path) noexcept { return tryOpen(path, O_RDONLY); }

int tryOpenForWritingWithoutWaiting(const std::string& path) noexcept {
    return tryOpen(path, O_WRONLY | O_CREAT | O_TRUNC);
}

// The Windows window reads a named pipe as it reads a file, disabled and
// showing the wait cursor until the writer ends it.
bool isPipe(int) noexcept { return false; }

long long systemRead(int fd, char* data, std::size_t size) noexcept { return ::_read(fd, data, ioSize(size)); }

namespace {

// The runtime turns the system's errors it does not know, a full disk
// among them, into EINVAL, which tells the user nothing: writes go to the
// system's handle, and its error becomes the errno that says what it is.
int errnoFor(DWORD error) noexcept {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

}  // namespace

long long systemWrite(int fd, const char* data, std::size_t size) noexcept {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    DWORD written = 0;
    if (::WriteFile(handle, data, ioSize(size), &written, nullptr)) {
        return written;
    }
    errno = errnoFor(::GetLastError());
    return -1;
}

// The runtime has no positioned read; ReadFile on the descriptor's handle
// takes the offset in an OVERLAPPED structure. The handle is synchronous, so
// each call returns with its bytes, the system runs the calls of several
// threads on one handle one after the other, and the handle's position
// moves to the end of each read: callers that read by position read
// nothing in order afterwards.
bool canReadAt() noexcept { return true; }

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

// A console, a pipe or the null device has nothing to write back.
void sync(int fd, const std::string& path) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) {
        return;
    }
    if (!::FlushFileBuffers(handle)) {
        throwSystemError(path, FileOperation::Writing, errnoFor(::GetLastError()));
    }
}

// Windows has no folder to synchronise: a name goes to the volume with the
// file system's own log, as a replaced file's does (output_target.cpp).
void syncName(int, const std::string&) {}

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
