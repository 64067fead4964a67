#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "io/channel_error.h"
#include "conversion.h"
#include "conversion_channels.h"
#include "convert_in_memory.h"
#include "io/memory_stream.h"
#include "io/same_file.h"
#include "posix_only.h"
#include "temp_folder.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace detagger::testing {
namespace {

using ChannelFiles = TempFolder;

// Runs `action`, which must fail with a ChannelError; returns it.
template <typename Action>
ChannelError failure(Action action) {
    try {
        action();
    } catch (const ChannelError& error) {
        return error;
    }
    ADD_FAILURE() << "no ChannelError was thrown";
    return ChannelError("", FileOperation::Reading, "");
}

TEST_F(ChannelFiles, ConvertsFileToFileByteForByte) {
    const std::string in = writeFile("page.htm", "a\r\n<b>x</b>\n");
    const std::string out = path("page.txt");
    ConversionChannels channels;
    channels.openInput(in);
    channels.openOutput(out);
    convertOpenChannels(channels, programPlan(true));
    const std::string written = readFile(out);
    ASSERT_EQ(written.size(), 3 * 69 + 2 + 5);
    EXPECT_EQ(written.substr(0, 69), "+" + std::string(65, '-') + "+\r\n");
    EXPECT_EQ(written.substr(3 * 69), "\r\na\r\nx\n");
}

TEST_F(ChannelFiles, OpeningOutputTruncatesAtOnce) {
    const std::string out = writeFile("old.txt", "earlier content");
    ConversionChannels channels;
    channels.openOutput(out);
    EXPECT_EQ(std::filesystem::file_size(out), 0u);
}

TEST_F(ChannelFiles, ReopenedInputReadsFromTheStart) {
    const std::string in = writeFile("in.htm", "abc");
    ConversionChannels channels(1);
    channels.openInput(in);
    ASSERT_FALSE(channels.atEnd());
    EXPECT_EQ(channels.readChar(), 'a');
    channels.openInput(in);
    ASSERT_FALSE(channels.atEnd());
    EXPECT_EQ(channels.readChar(), 'a');
}

TEST_F(ChannelFiles, MissingInputNamesPathAndReason) {
    const std::string missing = path("no-such.htm");
    ConversionChannels channels;
    const ChannelError error = failure([&] { channels.openInput(missing); });
    EXPECT_EQ(error.path(), missing);
    EXPECT_EQ(error.operation(), FileOperation::OpenForReading);
    EXPECT_EQ(error.reason(), "No such file or directory");
    EXPECT_FALSE(channels.inputOpen());
}

TEST_F(ChannelFiles, OutputInMissingFolderNamesPathAndReason) {
    const std::string target = path("missing-folder/out.txt");
    ConversionChannels channels;
    const ChannelError error = failure([&] { channels.openOutput(target); });
    EXPECT_EQ(error.path(), target);
    EXPECT_EQ(error.operation(), FileOperation::OpenForWriting);
    EXPECT_EQ(error.reason(), "No such file or directory");
}

TEST_F(ChannelFiles, OutputUnderAFileIsRefused) {
    writeFile("plain", "x");
    const std::string target = path("plain/out.txt");
    ConversionChannels channels;
#ifdef _WIN32
    // This system does not tell a missing folder from a file in its place.
    EXPECT_EQ(failure([&] { channels.openOutput(target); }).reason(), "No such file or directory");
#else
    EXPECT_EQ(failure([&] { channels.openOutput(target); }).reason(), "Not a directory");
#endif
}

TEST_F(ChannelFiles, OutputInReadOnlyFolderIsRefused) {
    DETAGGER_POSIX_ONLY("permission bits on folders");
#ifndef _WIN32
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
#endif
    const auto folder = m_root / "locked";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ConversionChannels channels;
    EXPECT_EQ(failure([&] { channels.openOutput((folder / "out.txt").string()); }).reason(),
              "Permission denied");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

// Here a folder does not even open for reading.
TEST_F(ChannelFiles, FolderAsInputIsRefusedAtOpenOnWindows) {
#ifndef _WIN32
    GTEST_SKIP() << "folders open for reading here; ReadFailureNamesInput covers them";
#endif
    const std::string folder = utf8Name(m_root);
    ConversionChannels channels;
    const ChannelError error = failure([&] { channels.openInput(folder); });
    EXPECT_EQ(error.path(), folder);
    EXPECT_EQ(error.operation(), FileOperation::OpenForReading);
    EXPECT_EQ(error.reason(), "Permission denied");
}

TEST_F(ChannelFiles, ReadFailureNamesInput) {
    DETAGGER_POSIX_ONLY("folders that open for reading");
    // A folder opens for reading on this system; the read is what fails.
    const std::string folder = m_root.string();
    ConversionChannels channels;
    channels.openInput(folder);
    const ChannelError error = failure([&] { (void)channels.atEnd(); });
    EXPECT_EQ(error.path(), folder);
    EXPECT_EQ(error.operation(), FileOperation::Reading);
    EXPECT_EQ(error.reason(), "Is a directory");
}

TEST_F(ChannelFiles, FullDeviceFailsTheRunAtClose) {
    DETAGGER_POSIX_ONLY("/dev/full");
    const std::string in = writeFile("in.htm", "text");
    ConversionChannels channels;
    channels.openInput(in);
    channels.openOutput("/dev/full");
    const ChannelError error = failure([&] { convertOpenChannels(channels, programPlan(true)); });
    EXPECT_EQ(error.path(), "/dev/full");
    EXPECT_EQ(error.operation(), FileOperation::Writing);
    EXPECT_EQ(error.reason(), "No space left on device");
    EXPECT_FALSE(channels.outputOpen());
}

TEST_F(ChannelFiles, FullDeviceFailsWhenBufferFillsMidRun) {
    DETAGGER_POSIX_ONLY("/dev/full");
    const std::string in = writeFile("in.htm", std::string(5000, 'x'));
    ConversionChannels channels(64);
    channels.openInput(in);
    channels.openOutput("/dev/full");
    EXPECT_EQ(failure([&] { convertText(channels, programPlan(true)); }).reason(), "No space left on device");
}

TEST_F(ChannelFiles, SameFileThroughEverySpelling) {
    DETAGGER_POSIX_ONLY("symbolic links without special rights");
    const std::string a = writeFile("a.htm", "x");
    const std::string b = writeFile("b.htm", "x");
    std::filesystem::create_symlink(a, path("link.htm"));
    std::filesystem::create_hard_link(a, path("hard.htm"));
    std::filesystem::create_directory(m_root / "sub");

    EXPECT_TRUE(sameFile(a, a));
    EXPECT_TRUE(sameFile(a, path("link.htm")));
    EXPECT_TRUE(sameFile(path("hard.htm"), a));
    EXPECT_TRUE(sameFile(a, path("sub/../a.htm")));
    EXPECT_FALSE(sameFile(a, b));
    EXPECT_FALSE(sameFile(a, path("not-there.txt")));
    EXPECT_FALSE(sameFile(path("not-there.txt"), path("not-there.txt")));
}

// The system copies into and out of page-aligned memory at twice the speed
// of memory a few bytes off, and into the file's pages likewise: every
// window read from a file starts on a page boundary, and the output goes out
// in whole pages from one (all but its last write).
constexpr std::uintptr_t kPage = 4096;

TEST_F(ChannelFiles, FileWindowsStartOnAPageBoundary) {
    const std::string in = writeFile("big.htm", std::string(3 * ConversionChannels::kDefaultBufferSize + 5, 'x'));
    ConversionChannels channels;
    channels.openInput(in);
    std::size_t windows = 0;
    ByteSource& input = channels.input();
    for (std::string_view window = input.next(channels.bufferSize()); !window.empty();
         window = input.next(channels.bufferSize())) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(window.data()) % kPage, 0u) << "window " << windows;
        ++windows;
    }
    EXPECT_EQ(windows, 4u);
}

// The parallel run reads a file by position on every platform: pread
// here, ReadFile with an offset on Windows. Reads out of order, across the
// end and past it.
TEST_F(ChannelFiles, FileIsReadByPositionOnEveryPlatform) {
    std::string page;
    for (int i = 0; i < 100000; ++i) {
        page += static_cast<char>(i % 251);
    }
    const std::string in = writeFile("positioned.htm", page);
    ConversionChannels channels;
    channels.openInput(in);
    ByteSource& input = channels.input();
    ASSERT_TRUE(input.canReadAt());
    struct Read {
        std::uint64_t offset;
        std::size_t size;
        std::size_t expected;  // bytes the read gives
    };
    for (const Read read : {Read{70000, 5000, 5000}, Read{0, 1000, 1000}, Read{99990, 100, 10},
                            Read{4097, 3, 3}, Read{100000, 10, 0}, Read{250000, 10, 0}}) {
        std::string bytes(read.size, '\0');
        const std::size_t got = input.readAt(read.offset, bytes.data(), bytes.size());
        ASSERT_EQ(got, read.expected) << "at " << read.offset;
        EXPECT_TRUE(bytes.compare(0, got, page, static_cast<std::size_t>(std::min<std::uint64_t>(read.offset, page.size())),
                                  got) == 0)
            << "at " << read.offset;
    }
}

class PageRecordingSink final : public ByteSink {
public:
    explicit PageRecordingSink(std::string& bytes, std::vector<std::pair<std::uintptr_t, std::size_t>>& writes)
        : m_bytes(bytes), m_writes(writes) {}
    void write(const char* data, std::size_t size) override {
        m_writes.emplace_back(reinterpret_cast<std::uintptr_t>(data) % kPage, size);
        m_bytes.append(data, size);
    }
    void close() override {}
    const std::string& name() const override { return m_name; }

private:
    std::string& m_bytes;
    std::vector<std::pair<std::uintptr_t, std::size_t>>& m_writes;
    std::string m_name = "recorder";
};

TEST(Channels, OutputGoesOutInWholePagesFromAPageBoundary) {
    std::string text;
    for (int i = 0; text.size() < 3 * ConversionChannels::kDefaultBufferSize; ++i) {
        text += "word " + std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
    }
    std::string output;
    std::vector<std::pair<std::uintptr_t, std::size_t>> writes;
    ConversionChannels channels;
    channels.attachInput(std::make_unique<MemorySource>(text));
    channels.attachOutput(std::make_unique<PageRecordingSink>(output, writes));
    convertOpenChannels(channels, planOf(true));
    ASSERT_GE(writes.size(), 3u);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].first, 0u) << "write " << i;
        if (i + 1 < writes.size()) {
            EXPECT_EQ(writes[i].second % kPage, 0u) << "write " << i;
        }
    }
    ASSERT_GT(output.size(), text.size());
    EXPECT_EQ(output.substr(output.size() - text.size()), text);
}

TEST(Channels, ClosingWhatIsNotOpenDoesNothing) {
    ConversionChannels channels;
    channels.closeInput();
    EXPECT_NO_THROW(channels.closeOutput());
    EXPECT_TRUE(channels.atEnd());
}

TEST(Channels, WriteLineEndsInCarriageReturnLineFeed) {
    std::string output;
    ConversionChannels channels(3);
    channels.attachOutput(std::make_unique<MemorySink>(output));
    channels.writeLine("ab");
    channels.writeLine();
    channels.write("c");
    channels.closeOutput();
    EXPECT_EQ(output, "ab\r\n\r\nc");
}

}  // namespace
}  // namespace detagger::testing
