// Folders on the file systems that treat space set aside differently: the
// test folder's own; a tmpfs, where it is memory zeroed at once; and an
// ext4 disk of its own, where a reservation the disk cannot meet keeps
// what it was granted. Each test names the one it wants and skips, saying
// why, where that one cannot be had.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "tmpfs_folder.h"

namespace detagger::testing {

// A small ext4 file system on a loop device over a file in the test
// folder, mounted on a folder there and gone when this is. It needs the
// superuser, mkfs.ext4 and a free loop device: without one of them `path`
// stays empty and `missing` says which.
class Ext4Folder {
public:
    Ext4Folder(const std::filesystem::path& testFolder, unsigned mebibytes) {
#ifdef __linux__
        if (::geteuid() != 0) {
            missing = "mounting an ext4 image needs the superuser";
            return;
        }
        const std::filesystem::path image = testFolder / "ext4.img";
        const std::filesystem::path mountPoint = testFolder / "ext4";
        std::error_code failed;
        std::filesystem::create_directory(mountPoint, failed);
        if (!made(image, mebibytes)) {
            missing = "cannot make an ext4 file system here (mkfs.ext4 missing or failing)";
            return;
        }
        const std::string mount = "mount -o loop '" + image.string() + "' '" + mountPoint.string() + "' 2>/dev/null";
        if (std::system(mount.c_str()) != 0) {
            missing = "cannot mount an ext4 image on a loop device here";
            return;
        }
        path = mountPoint;
#else
        (void)testFolder;
        (void)mebibytes;
        missing = "ext4 images are mounted on Linux only";
#endif
    }
    ~Ext4Folder() {
#ifdef __linux__
        // Mounted with -o loop, the device goes with the mount.
        if (!path.empty() && ::umount(path.c_str()) != 0) {
            ::umount2(path.c_str(), MNT_DETACH);
        }
#endif
    }
    Ext4Folder(const Ext4Folder&) = delete;
    Ext4Folder& operator=(const Ext4Folder&) = delete;

    std::filesystem::path path;  // empty: no ext4 here
    std::string missing;

private:
    // A sparse image of `mebibytes` holding a new ext4 file system.
    static bool made(const std::filesystem::path& image, unsigned mebibytes) {
        std::ofstream(image).close();
        std::error_code failed;
        std::filesystem::resize_file(image, static_cast<std::uintmax_t>(mebibytes) << 20, failed);
        if (failed) {
            return false;
        }
        const std::string mkfs = "mkfs.ext4 -q -F '" + image.string() + "' >/dev/null 2>&1";
        return std::system(mkfs.c_str()) == 0;
    }
};

enum class FileSystem { TestFolder, Tmpfs, Ext4 };

inline const char* nameOf(FileSystem system) {
    switch (system) {
        case FileSystem::TestFolder:
            return "TestFolder";
        case FileSystem::Tmpfs:
            return "Tmpfs";
        case FileSystem::Ext4:
            return "Ext4";
    }
    return "";
}

inline void PrintTo(FileSystem system, std::ostream* os) { *os << nameOf(system); }

// A folder on `system`, for as long as this lives: the test folder itself,
// a folder of a tmpfs, or an ext4 disk of `mebibytes` mounted in the test
// folder. `path` is empty where it cannot be had, and `missing` says why.
class FolderOn {
public:
    FolderOn(FileSystem system, const std::filesystem::path& testFolder, unsigned mebibytes = 128) {
        switch (system) {
            case FileSystem::TestFolder:
                path = testFolder;
                break;
            case FileSystem::Tmpfs:
                path = m_tmpfs.emplace(testFolder).path;
                if (path.empty()) {
                    missing = "no tmpfs to write in here (the test folder is on none, and no /dev/shm)";
                }
                break;
            case FileSystem::Ext4:
                path = m_ext4.emplace(testFolder, mebibytes).path;
                missing = m_ext4->missing;
                break;
        }
    }

    std::filesystem::path path;
    std::string missing;

private:
    std::optional<TmpfsFolder> m_tmpfs;
    std::optional<Ext4Folder> m_ext4;
};

}  // namespace detagger::testing
