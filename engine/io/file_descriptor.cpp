// What the descriptor calls share on every system; the calls themselves are
// in posix/ and windows/.
#include "io/file_descriptor.h"

namespace detagger::descriptor {

int open(const std::string& path, int flags, FileOperation operation) {
    const int fd = tryOpen(path, flags);
    if (fd < 0) {
        throwSystemError(path, operation, -fd);
    }
    return fd;
}

}  // namespace detagger::descriptor
