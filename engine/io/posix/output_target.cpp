// OUTPUT on POSIX systems: a link is followed to the file it names, which
// the temporary file beside it replaces by rename(2).
#include "io/output_target.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "io/channel_error.h"
#include "io/file_descriptor.h"

namespace detagger::output {

namespace {

namespace fs = std::filesystem;

// Where a symlink at `path` leads, through any chain of links; `path` itself
// when it is no link. The target need not exist yet.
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

std::string folderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

}  // namespace

Target open(const std::string& path) {
    Target target;
    target.path = followLinks(path).string();
    target.leaf = fs::path(target.path).filename().string();
    struct stat info {};
    target.exists = ::stat(target.path.c_str(), &info) == 0;
    if (target.exists && !S_ISREG(info.st_mode)) {
        target.direct = descriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, FileOperation::OpenForWriting);
    }
    return target;
}

void release(Target&) noexcept {}

std::string temporaryName(const Target& target, const std::string& leaf) {
    return (fs::path(folderOf(target.path)) / leaf).string();
}

int createTemporary(const Target&, const std::string& name) noexcept {
    return descriptor::tryOpen(name, O_WRONLY | O_CREAT | O_EXCL);
}

// Permission bits and owner of the file replaced. Changing the owner clears
// the set-id bits, so it comes first. Only the superuser may give a file
// away; for anyone else it is no loss.
void adoptAttributes(const Target& target, int fd) noexcept {
    struct stat info {};
    if (!target.exists || ::stat(target.path.c_str(), &info) != 0) {
        return;
    }
    if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    }
    (void)::fchmod(fd, info.st_mode & 07777);
}

void replace(const Target& target, const std::string& name, const std::string& path) {
    if (::rename(name.c_str(), target.path.c_str()) != 0) {
        throwSystemError(path, FileOperation::Writing, errno);
    }
}

// The rename is durable only once the folder that holds the name is.
void syncFolder(const Target& target, const std::string& path) {
    const int fd = ::open(folderOf(target.path).c_str(), O_RDONLY | O_CLOEXEC);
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

void removeTemporary(int, const char* name, int fd) noexcept {
    if (fd >= 0) {
        ::close(fd);
    }
    ::unlink(name);
}

}  // namespace detagger::output
