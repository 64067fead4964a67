// File identities from GetFileInformationByHandle: the volume's serial
// number and the file's 64-bit index on it. A name is opened with no access
// at all (backup semantics let that open a folder too), so that no lock or
// right of another program stands in the way of looking.
#include "io/file_identity.h"

#include <io.h>
#include <windows.h>

#include "io/utf8_path.h"

namespace detagger {

namespace {

std::optional<IdentifiedFile> identifyHandle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || ::GetFileType(handle) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    IdentifiedFile file;
    file.identity = {info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    file.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    file.names = info.nNumberOfLinks;
    return file;
}

}  // namespace

std::optional<IdentifiedFile> identifyPath(const std::string& path) {
    const HANDLE handle =
        ::CreateFileW(systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::optional<IdentifiedFile> file = identifyHandle(handle);
    ::CloseHandle(handle);
    return file;
}

std::optional<IdentifiedFile> identifyDescriptor(int fd) {
    return identifyHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
}

}  // namespace detagger
