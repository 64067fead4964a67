// Folders by their full path, listed by FindFirstFileExW and made by
// CreateDirectoryW: Windows names a folder's entries by their full path,
// and every call goes through systemPath, so that no path is too long.
// A link (a reparse point) is looked through when it is read, never when
// texts are written.
#include "io/folder.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>
#include <windows.h>

#include "io/utf8_path.h"

namespace detagger {

namespace {

std::string systemReason(DWORD error) { return std::system_category().message(static_cast<int>(error)); }

constexpr const char* kNamesAlike =
    "the folder lists more than one file by this name, which the system cannot tell apart";

// `name` in the folder `folder`, both UTF-8.
std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    const char last = folder.back();
    return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

class WindowsFolder final : public Folder {
public:
    WindowsFolder(std::string path, FileIdentity identity) : m_path(std::move(path)), m_identity(identity) {}

    static std::unique_ptr<Folder> openPath(const std::string& path, std::string& failure) {
        const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            failure = systemReason(::GetLastError());
            return nullptr;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            failure = std::strerror(ENOTDIR);
            return nullptr;
        }
        const std::optional<IdentifiedFile> file = identifyPath(path);
        if (!file || file->kind != FileKind::Folder) {
            failure = std::strerror(file ? ENOTDIR : EACCES);
            return nullptr;
        }
        return std::make_unique<WindowsFolder>(path, file->identity);
    }

    std::unique_ptr<Folder> openIn(const std::string& name, std::string& failure) const override {
        return openPath(inFolder(m_path, name), failure);
    }

    FileIdentity identity() const override { return m_identity; }

    std::vector<FolderEntry> entries(std::string& failure) const override {
        std::vector<FolderEntry> found;
        WIN32_FIND_DATAW data;
        const HANDLE search = ::FindFirstFileExW(systemPath(inFolder(m_path, "*")).c_str(), FindExInfoBasic, &data,
                                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE) {
            failure = systemReason(::GetLastError());
            return found;
        }
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            found.push_back(entry(narrow(name), data.dwFileAttributes));
        } while (::FindNextFileW(search, &data));
        const DWORD error = ::GetLastError();
        ::FindClose(search);
        if (error != ERROR_NO_MORE_FILES) {
            failure = systemReason(error);
        }
        markNamesAlike(found);
        return found;
    }

private:
    // What the name leads to, a link looked through: a file or a folder
    // with its identity, or a device (a name such as CON.htm opens one).
    // A name the system lists but cannot open (one holding a line feed,
    // which no Windows name may, listed by an emulator from another
    // system's folder) gets the system's own reason.
    FolderEntry entry(std::string name, DWORD attributes) const {
        FolderEntry item;
        item.name = std::move(name);
        const std::string path = inFolder(m_path, item.name);
        const HANDLE handle =
            ::CreateFileW(systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            item.failure = systemReason(::GetLastError());
            return item;
        }
        const DWORD type = ::GetFileType(handle);
        ::CloseHandle(handle);
        const std::optional<IdentifiedFile> file = type == FILE_TYPE_DISK ? identifyPath(path) : std::nullopt;
        if (file) {
            item.kind = file->kind;
            item.identity = file->identity;
        } else if (type == FILE_TYPE_DISK || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            item.failure = systemReason(::GetLastError());
        } else {
            item.what = "a device";
        }
        return item;
    }

    // A folder never holds two entries of one name; a listing that shows
    // two (an emulator spelling names that are no UTF-8 with the same
    // replacement character) names files that no name can tell apart:
    // each is reported, neither taken for the other.
    static void markNamesAlike(std::vector<FolderEntry>& entries) {
        std::map<std::string, std::size_t> count;
        for (const FolderEntry& item : entries) {
            ++count[item.name];
        }
        for (FolderEntry& item : entries) {
            if (count[item.name] > 1) {
                item.failure = kNamesAlike;
            }
        }
    }

    std::string m_path;
    FileIdentity m_identity;
};

bool isLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Makes the folder `path` if it is missing; the system's reason, or empty.
std::string makeOne(const std::string& path) {
    if (::CreateDirectoryW(systemPath(path).c_str(), nullptr)) {
        return {};
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED ? std::string() : systemReason(error);
}

std::string folderReason(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return systemReason(::GetLastError());
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? std::string(std::strerror(ENOTDIR)) : std::string();
}

}  // namespace

std::unique_ptr<Folder> Folder::open(const std::string& path, std::string& failure) {
    return WindowsFolder::openPath(path.empty() ? std::string(".") : path, failure);
}

// Each folder from the top down, by its full path: a drive's root or a
// share cannot be made and is skipped over.
// Windows has no folder to synchronise: a folder made goes to the volume
// with the file system's own log, whatever the durability.
std::unique_ptr<OutputFolder> OutputFolder::make(const std::string& path, Durability durability,
                                                 std::string& failure) {
    const std::string folder = path.empty() ? std::string(".") : path;
    for (std::size_t at = folder.find_first_of("\\/", 1); at != std::string::npos;
         at = folder.find_first_of("\\/", at + 1)) {
        if (at > 0 && folder[at - 1] != ':' && folder[at - 1] != '\\' && folder[at - 1] != '/') {
            makeOne(folder.substr(0, at));
        }
    }
    if (std::string reason = makeOne(folder); !reason.empty()) {
        failure = std::move(reason);
        return nullptr;
    }
    if (std::string reason = folderReason(folder); !reason.empty()) {
        failure = std::move(reason);
        return nullptr;
    }
    return std::make_unique<OutputFolder>(-1, folder, durability);
}

std::unique_ptr<OutputFolder> OutputFolder::makeIn(const std::string& name, std::string& failure) const {
    const std::string folder = inFolder(m_path, name);
    if (std::string reason = makeOne(folder); !reason.empty()) {
        failure = std::move(reason);
        return nullptr;
    }
    if (isLink(::GetFileAttributesW(systemPath(folder).c_str()))) {
        failure = kLinkInOutputFolder;
        return nullptr;
    }
    if (std::string reason = folderReason(folder); !reason.empty()) {
        failure = std::move(reason);
        return nullptr;
    }
    return std::make_unique<OutputFolder>(-1, folder, m_durability);
}

OutputFolder::~OutputFolder() = default;

}  // namespace detagger
