/*
 * Tells whether two paths, a stream and a path, or both standard streams lead to one file. Paths
 * are compared through std::filesystem, streams by device and inode; on Windows the stream checks
 * answer false. A failed query also counts as not the same.
 */
#include "same_file.h"

#include "utf8_path.h"

#include <filesystem>
#include <optional>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace detagger {

bool sameFile(const std::string& first, const std::string& second) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path a = filePath(first);
    const fs::path b = filePath(second);
    if (!fs::exists(a, error) || !fs::exists(b, error)) {
        return false;
    }
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

namespace {

#ifndef _WIN32
struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

// Only regular files get an identity, so a terminal or pipe shared by both streams does not count
// as one file.
std::optional<Identity> regularFileIdentity(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return Identity{info.st_dev, info.st_ino};
}

std::optional<Identity> identityOf(StandardStream stream) {
    struct stat info {};
    if (::fstat(static_cast<int>(stream), &info) != 0) {
        return std::nullopt;
    }
    return regularFileIdentity(info);
}
#endif

}  // namespace

bool sameFile(StandardStream stream, const std::string& path) {
#ifdef _WIN32
    (void)stream;
    (void)path;
    return false;
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    const auto streamIdentity = identityOf(stream);
    // Two empty optionals compare equal, so without the first test a piped stream would match a
    // path that names a device.
    return streamIdentity && streamIdentity == regularFileIdentity(info);
#endif
}

bool standardStreamsAreSameFile() {
#ifdef _WIN32
    return false;
#else
    const auto input = identityOf(StandardStream::Input);
    return input && input == identityOf(StandardStream::Output);
#endif
}

}  // namespace detagger
