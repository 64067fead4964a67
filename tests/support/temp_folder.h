// A fresh folder per test, removed afterwards.
//
// Run as the superuser, tests act as nobody as well (other_user.h), so the
// folder must be one nobody can reach. A private temporary folder (mode
// 0700, as pam_tmpdir and PrivateTmp make it) is not: the tests then make
// theirs in the first shared temporary folder that is.
//
// A death test in the thread-safe style runs the test again in a new
// process, which sets the fixture up but ends inside the test, before any
// TearDown. That process therefore works in its parent's folder, which the
// parent removes, instead of making one of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "io/utf8_path.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace detagger::testing {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const char* parents = std::getenv(kFolderVariable);
        if (parents != nullptr && !GTEST_FLAG_GET(internal_run_death_test).empty()) {
            m_root = parents;
            m_borrowed = true;
            return;
        }
        std::random_device seed;
        m_root = testFolderParent() / ("detagger-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(m_root);
        const std::string folder = m_root.string();
#ifdef _WIN32
        ::_putenv_s(kFolderVariable, folder.c_str());
#else
        ::setenv(kFolderVariable, folder.c_str(), 1);
#endif
    }
    void TearDown() override {
        if (m_borrowed) {
            return;
        }
        std::error_code ignored;
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_root, ignored);
    }

    // Names are UTF-8, as the engine takes them.
    std::string path(const std::string& name) const { return utf8Name(m_root / filePath(name)); }

    std::string writeFile(const std::string& name, const std::string& bytes) const {
        const std::string p = path(name);
        std::ofstream(filePath(p), std::ios::binary) << bytes;
        return p;
    }

    // The names in `folder` (the test folder itself by default), sorted.
    std::vector<std::string> entries(const std::string& folder = {}) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? m_root : filePath(path(folder)))) {
            names.push_back(utf8Name(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string readFile(const std::string& p) {
        std::ifstream in(filePath(p), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path m_root;

private:
    static constexpr const char* kFolderVariable = "DETAGGER_TEST_FOLDER";

    static std::filesystem::path testFolderParent() {
        std::filesystem::path temporary = std::filesystem::temp_directory_path();
#ifndef _WIN32
        if (::geteuid() == 0 && !searchableByAll(temporary)) {
            for (const char* shared : {"/tmp", "/var/tmp"}) {
                if (searchableByAll(shared)) {
                    return shared;
                }
            }
        }
#endif
        return temporary;
    }

#ifndef _WIN32
    // Every folder on the way grants search to other users.
    static bool searchableByAll(const std::filesystem::path& folder) {
        std::error_code none;
        std::filesystem::path walked;
        for (const auto& part : std::filesystem::canonical(folder, none)) {
            walked /= part;
            struct stat info {};
            if (::stat(walked.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & S_IXOTH) == 0) {
                return false;
            }
        }
        return !walked.empty();
    }
#endif
    bool m_borrowed = false;
};

}  // namespace detagger::testing
