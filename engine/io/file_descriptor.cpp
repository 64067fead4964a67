// What the descriptor calls share on every system: retrying after a signal
// and reporting. The system's own calls are in posix/ and windows/.
#include "io/file_descriptor.h"

#include <cerrno>

namespace detagger::descriptor {

std::size_t readSome(int fd, char* data, std::size_t size, const std::string& path) {
    for (;;) {
        const long long n = systemRead(fd, data, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            throwSystemError(path, FileOperation::Reading, errno);
        }
    }
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const long long n = systemWrite(fd, data, size);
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

int open(const std::string& path, int flags, FileOperation operation) {
    const int fd = tryOpen(path, flags);
    if (fd < 0) {
        throwSystemError(path, operation, -fd);
    }
    return fd;
}

}  // namespace detagger::descriptor
