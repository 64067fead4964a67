// OUTPUT on Windows: a link is followed to the file it names, which the
// temporary file beside it replaces by MoveFileEx. A device (NUL, CON, a
// pipe named \\.\pipe\...) is written directly, as /dev/null is elsewhere.
// Every path goes to the system through systemPath, at any length.
#include "io/output_target.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <system_error>
#include <windows.h>

#include "io/channel_error.h"
#include "io/file_descriptor.h"
#include "io/folder.h"
#include "io/utf8_path.h"

namespace detagger::output {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void throwWindowsError(const std::string& path, FileOperation operation, DWORD error) {
    throw ChannelError(path, operation, std::system_category().message(static_cast<int>(error)));
}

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

// The device a name stands for (NUL, CON, COM1, in any folder and with any
// extension, as the system reads such names), as the system names it
// (\\.\NUL); none for the name of a file.
std::optional<std::wstring> deviceName(const std::string& path) {
    const std::wstring name = widen(path);
    if (name.rfind(L"\\\\.\\", 0) == 0) {
        return name;
    }
    wchar_t full[MAX_PATH];
    const DWORD size = ::GetFullPathNameW(name.c_str(), MAX_PATH, full, nullptr);
    if (size == 0 || size >= MAX_PATH || std::wstring_view(full, size).rfind(L"\\\\.\\", 0) != 0) {
        return std::nullopt;
    }
    return std::wstring(full, size);
}

int openDevice(const std::wstring& device, const std::string& path) {
    // The console is opened for writing by its output's own name.
    const bool console = ::CompareStringOrdinal(device.c_str(), -1, L"\\\\.\\CON", -1, TRUE) == CSTR_EQUAL;
    const HANDLE handle = ::CreateFileW(console ? L"CONOUT$" : device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throwWindowsError(path, FileOperation::OpenForWriting, ::GetLastError());
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        throwSystemError(path, FileOperation::OpenForWriting, EMFILE);
    }
    return fd;
}

bool endsInSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// OUTPUT as `system` names it to the system, shown as `path`.
Target openAt(const std::string& system, const std::string& path) {
    Target target;
    if (const std::optional<std::wstring> device = deviceName(system)) {
        target.direct = openDevice(*device, path);
        return target;
    }
    const DWORD attributes = ::GetFileAttributesW(systemPath(system).c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A name that ends in a separator can only be a folder.
    if (endsInSeparator(system) || folder) {
        throwSystemError(path, FileOperation::OpenForWriting, folder ? EISDIR : ENOTDIR);
    }
    const fs::path resolved = followLinks(filePath(system));
    target.path = utf8Name(resolved);
    target.leaf = utf8Name(resolved.filename());
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(systemPath(target.path)), error);
    target.exists = fs::exists(status);
    if (target.exists && !fs::is_regular_file(status)) {
        target.direct = descriptor::open(system, O_WRONLY | O_CREAT | O_TRUNC, FileOperation::OpenForWriting);
    } else if (target.exists) {
        // What the system would refuse to a writer (a read-only file, one
        // without the right to write) is refused before the conversion.
        const int fd = descriptor::tryOpen(system, O_WRONLY);
        if (fd < 0) {
            throwSystemError(path, FileOperation::OpenForWriting, -fd);
        }
        descriptor::closeQuietly(fd);
    }
    return target;
}

}  // namespace

Target open(const std::string& path) { return openAt(path, path); }

Target openIn(const OutputFolder& folder, const std::string& leaf, const std::string& path) {
    const std::string system = folder.folderPath() + "\\" + leaf;
    const DWORD attributes = ::GetFileAttributesW(systemPath(system).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        throw ChannelError(path, FileOperation::OpenForWriting, kLinkInOutputFolder);
    }
    return openAt(system, path);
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
    if (!::MoveFileExW(systemPath(name).c_str(), systemPath(target.path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        throwWindowsError(path, FileOperation::Writing, ::GetLastError());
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
        ::_wunlink(systemPath(name).c_str());
    } catch (...) {
    }
}

void waitBriefly() noexcept { ::Sleep(0); }

}  // namespace detagger::output
