// An output written under a temporary name: the target changes only when the
// sink closes without error, and nothing of the sink's own is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "io/channel_error.h"
#include "io/replacing_file.h"
#include "emulation.h"
#include "posix_only.h"
#include "temp_folder.h"
#include "file_system_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace detagger::testing {
namespace {

namespace fs = std::filesystem;

class ReplacingFile : public TempFolder {
protected:
    static void write(ByteSink& sink, const std::string& bytes) { sink.write(bytes.data(), bytes.size()); }
};

TEST_F(ReplacingFile, TargetChangesOnlyWhenTheSinkCloses) {
    const std::string out = writeFile("out.txt", "earlier");
    auto sink = openReplacingFileSink(out);
    write(*sink, "new text");
    EXPECT_EQ(readFile(out), "earlier");
    EXPECT_EQ(entries().size(), 2u) << "the text goes to a file of its own beside the target";
    sink->close();
    EXPECT_EQ(readFile(out), "new text");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
}

TEST_F(ReplacingFile, SinkDestroyedUnclosedLeavesTheTargetAsItWas) {
    const std::string earlier = writeFile("earlier.txt", "earlier");
    const std::string absent = path("absent.txt");
    for (const std::string& out : {earlier, absent}) {
        auto sink = openReplacingFileSink(out);
        write(*sink, "cut off");
        sink.reset();
    }
    EXPECT_EQ(readFile(earlier), "earlier");
    EXPECT_EQ(entries(), std::vector<std::string>{"earlier.txt"});
}

// The cleanup is the last thing an interrupted process does (no sink may
// create a file after it), so it runs in a child of its own.
[[noreturn]] void cleanUpMidWrite(const std::string& out) {
    auto sink = openReplacingFileSink(out);
    sink->write("cut off", 7);
    removeUnfinishedFiles();
    std::_Exit(unfinishedFilesRemoved() ? 0 : 1);
}

TEST_F(ReplacingFile, InterruptCleanupRemovesTheTemporaryFile) {
    chooseDeathTestStyle();
    const std::string out = writeFile("out.txt", "earlier");
    EXPECT_EXIT(cleanUpMidWrite(out), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(readFile(out), "earlier");
}

TEST_F(ReplacingFile, KeepsPermissionBitsAndFollowsSymlinks) {
    DETAGGER_POSIX_ONLY("permission bits and symbolic links");
    const std::string target = writeFile("target.txt", "earlier");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("target.txt", path("link.txt"));
    auto sink = openReplacingFileSink(path("link.txt"));
    write(*sink, "new text");
    sink->close();
    EXPECT_TRUE(fs::is_symlink(path("link.txt")));
    EXPECT_EQ(readFile(target), "new text");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.txt", "target.txt"}));
}

TEST_F(ReplacingFile, DeviceIsWrittenDirectly) {
    DETAGGER_POSIX_ONLY("/dev/null");
    auto sink = openReplacingFileSink("/dev/null");
    write(*sink, "gone");
    sink->close();
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

#ifdef __linux__
// Space on the disk that a file holds, as the system counts it.
unsigned long long allocatedBytes(const std::string& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    return static_cast<unsigned long long>(status.st_blocks) * 512;
}
#endif

// A text holds the blocks of its bytes and no more, while it is written
// and once in place: nothing is set aside past it that a killed run or a
// full disk could leave behind. On the test folder's file system, on a
// tmpfs, where space set aside is memory zeroed at once, and on an ext4
// disk of its own.
class SpaceHeld : public ReplacingFile, public ::testing::WithParamInterface<FileSystem> {};

TEST_P(SpaceHeld, ByATextIsItsBytesAlone) {
#ifndef __linux__
    GTEST_SKIP() << "blocks are counted here on Linux only";
#else
    const FolderOn on(GetParam(), m_root);
    const fs::path folder = on.path;
    if (folder.empty()) {
        GTEST_SKIP() << on.missing;
    }
    constexpr unsigned long long kMiB = 1ull << 20;
    const std::string block(kMiB, 'x');
    for (const unsigned long long mebibytes : {1ull, 3ull, 70ull}) {
        const std::string name = std::to_string(mebibytes) + " MiB";
        const std::string out = (folder / (name + ".txt")).string();
        auto sink = openReplacingFileSink(out);
        for (unsigned long long i = 0; i < mebibytes; ++i) {
            write(*sink, block);
        }
        const unsigned long long size = mebibytes * kMiB;
        std::string temporary;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().find(".tmp") != std::string::npos) {
                temporary = entry.path().string();
            }
        }
        ASSERT_FALSE(temporary.empty()) << name << ": no temporary file in " << folder.string();
        EXPECT_EQ(fs::file_size(temporary), size) << name;
        EXPECT_LT(allocatedBytes(temporary), size + kMiB) << name << ": space was set aside past the text";
        sink->close();
        EXPECT_EQ(fs::file_size(out), size) << name;
        EXPECT_LT(allocatedBytes(out), size + kMiB) << name << ": space past the text was kept";
        EXPECT_EQ(readFile(out), std::string(size, 'x')) << name;
        fs::remove(out);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(FileSystems, SpaceHeld,
                         ::testing::Values(FileSystem::TestFolder, FileSystem::Tmpfs, FileSystem::Ext4),
                         [](const ::testing::TestParamInfo<FileSystem>& row) { return std::string(nameOf(row.param)); });

TEST_F(ReplacingFile, FailureNamesTheTargetNotTheTemporaryFile) {
    const std::string out = path("missing-folder/out.txt");
    try {
        openReplacingFileSink(out);
        ADD_FAILURE() << "a sink in a missing folder was opened";
    } catch (const ChannelError& error) {
        EXPECT_EQ(error.path(), out);
        EXPECT_EQ(error.reason(), "No such file or directory");
    }
}

}  // namespace
}  // namespace detagger::testing
