// OUTPUT on Windows: a link is followed to the file it names, which the
// temporary file beside it replaces by MoveFileEx.
#include "io/output_target.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <system_error>
#include <windows.h>

#include "io/channel_error.h"
#include "io/file_descriptor.h"
#include "io/utf8_path.h"

namespace detagger::output {

namespace {

namespace fs = std::filesystem;

fs::path followLinks(const fs::path& path) {
    fs::path current = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            return current;
        }
        const fs::path target = fs::read_symlink(current, error);
        if (error) {
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

}  // namespace

Target open(const std::string& path) {
    Target target;
    const fs::path resolved = followLinks(filePath(path));
    target.path = utf8Name(resolved);
    target.leaf = utf8Name(resolved.filename());
    std::error_code error;
    const fs::file_status status = fs::status(resolved, error);
    target.exists = fs::exists(status);
    if (target.exists && !fs::is_regular_file(status)) {
        target.direct = descriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, FileOperation::OpenForWriting);
    } else if (target.exists) {
        // What the system would refuse to a writer (a read-only file, one
        // without the right to write) is refused before the conversion.
        descriptor::closeQuietly(descriptor::open(path, O_WRONLY, FileOperation::OpenForWriting));
    }
    return target;
}

void release(Target&) noexcept {}

std::string temporaryName(const Target& target, const std::string& leaf) {
    const fs::path folder = filePath(target.path).parent_path();
    return utf8Name((folder.empty() ? fs::path(".") : folder) / filePath(leaf));
}

int createTemporary(const Target&, const std::string& name) noexcept {
    return descriptor::tryOpen(name, O_WRONLY | O_CREAT | O_EXCL);
}

// What a file here says about itself travels with the file; a new file
// takes the folder's rights.
void adoptAttributes(const Target&, int) noexcept {}

void replace(const Target& target, const std::string& name, const std::string& path) {
    if (!::MoveFileExW(widen(name).c_str(), widen(target.path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        throw ChannelError(path, FileOperation::Writing,
                           std::system_category().message(static_cast<int>(::GetLastError())));
    }
}

// The rename is on the volume once MoveFileEx returns.
void syncFolder(const Target&, const std::string&) {}

// Windows removes no file that is still open, so the descriptor is closed
// first.
void removeTemporary(int, const char* name, int fd) noexcept {
    if (fd >= 0) {
        ::_close(fd);
    }
    try {
        ::_wunlink(widen(name).c_str());
    } catch (...) {
    }
}

void waitBriefly() noexcept { ::Sleep(0); }

}  // namespace detagger::output
