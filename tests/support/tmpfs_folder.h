// A folder of its own on a tmpfs, removed afterwards, for what a memory
// file system does differently from a disk: space set aside there is
// memory, zeroed at once, and counted in the file's blocks.
//
// The test folder itself where it is on a tmpfs; otherwise a new folder in
// the first shared memory folder this process can write in. Linux only:
// elsewhere, and where no tmpfs is at hand, `path` stays empty and the
// test says so.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace detagger::testing {

class TmpfsFolder {
public:
    explicit TmpfsFolder(const std::filesystem::path& testFolder) {
#ifdef __linux__
        if (onTmpfs(testFolder)) {
            path = testFolder;
            return;
        }
        for (const char* shared : {"/dev/shm", "/run/shm"}) {
            if (onTmpfs(shared) && ::access(shared, W_OK | X_OK) == 0) {
                std::random_device seed;
                const std::string name = "detagger-test-" + std::to_string(seed()) + "-" + std::to_string(seed());
                const std::filesystem::path made = std::filesystem::path(shared) / name;
                std::error_code failed;
                if (std::filesystem::create_directory(made, failed)) {
                    path = made;
                    m_made = true;
                    return;
                }
            }
        }
#else
        (void)testFolder;
#endif
    }
    ~TmpfsFolder() {
        if (m_made) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    TmpfsFolder(const TmpfsFolder&) = delete;
    TmpfsFolder& operator=(const TmpfsFolder&) = delete;

    std::filesystem::path path;  // empty: no tmpfs here

private:
#ifdef __linux__
    static bool onTmpfs(const std::filesystem::path& folder) {
        struct statfs info {};
        return ::statfs(folder.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
    }
#endif
    bool m_made = false;
};

}  // namespace detagger::testing
