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
#include "posix_only.h"
#include "temp_folder.h"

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
    GTEST_FLAG_SET(death_test_style, "threadsafe");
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

// Whether the file system under `folder` sets space aside on request.
bool reservesSpace(const std::string& folder) {
    const std::string probe = folder + "/probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const bool reserves = fd >= 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    ::unlink(probe.c_str());
    return reserves;
}
#endif

// A large text has space reserved ahead of its writes; the reservation
// changes neither the size nor the bytes, and what it kept past the text is
// given back when the sink closes. A small text reserves nothing.
TEST_F(ReplacingFile, LargeTextReservesSpaceAheadAndGivesBackTheRest) {
#ifndef __linux__
    GTEST_SKIP() << "space is reserved on Linux only";
#else
    if (!reservesSpace(path(""))) {
        GTEST_SKIP() << "the file system of the temporary folder reserves no space";
    }
    constexpr unsigned long long kMiB = 1ull << 20;
    const std::string block(kMiB, 'x');
    struct Case {
        const char* name;
        unsigned long long mebibytes;
        bool reserved;
    };
    for (const Case& c : {Case{"half a MiB", 0, false}, Case{"three MiB", 3, true}}) {
        const std::string out = path(std::string(c.name) + ".txt");
        const std::string text = c.mebibytes == 0 ? std::string(kMiB / 2, 'y') : std::string();
        auto sink = openReplacingFileSink(out);
        write(*sink, text);
        for (unsigned long long i = 0; i < c.mebibytes; ++i) {
            write(*sink, block);
        }
        const unsigned long long size = c.mebibytes == 0 ? text.size() : c.mebibytes * kMiB;
        std::string temporary;
        for (const std::string& entry : entries()) {
            if (entry.find(".tmp") != std::string::npos) {
                temporary = path(entry);
            }
        }
        ASSERT_FALSE(temporary.empty()) << c.name;
        EXPECT_EQ(fs::file_size(temporary), size) << c.name;
        // 64 MiB are reserved once a text passes 1 MiB.
        EXPECT_EQ(allocatedBytes(temporary) >= 64 * kMiB, c.reserved) << c.name;
        sink->close();
        EXPECT_EQ(fs::file_size(out), size) << c.name;
        EXPECT_LT(allocatedBytes(out), size + kMiB) << c.name << ": the reservation past the text was kept";
        EXPECT_EQ(readFile(out), text + (c.mebibytes == 0 ? "" : std::string(c.mebibytes * kMiB, 'x'))) << c.name;
    }
#endif
}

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
