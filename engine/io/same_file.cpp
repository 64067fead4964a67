#include "io/same_file.h"

#include "io/utf8_path.h"

#include <filesystem>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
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

// A file's identity: its device (volume) and its number there. Only regular
// files have one here; a terminal, a pipe or a folder never counts.
#ifdef _WIN32
struct Identity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOfHandle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || ::GetFileType(handle) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::optional<Identity> identityOf(StandardStream stream) {
    return identityOfHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(static_cast<int>(stream))));
}

std::optional<Identity> identityOfPath(const std::string& path) {
    const HANDLE handle = ::CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::optional<Identity> identity = identityOfHandle(handle);
    ::CloseHandle(handle);
    return identity;
}
#else
struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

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

std::optional<Identity> identityOfPath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return regularFileIdentity(info);
}
#endif

}  // namespace

bool sameFile(StandardStream stream, const std::string& path) {
    const std::optional<Identity> streamIdentity = identityOf(stream);
    return streamIdentity && streamIdentity == identityOfPath(path);
}

bool standardStreamsAreSameFile() {
    const std::optional<Identity> input = identityOf(StandardStream::Input);
    return input && input == identityOf(StandardStream::Output);
}

}  // namespace detagger
