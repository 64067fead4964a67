/*
 * Checks the conversion's channels where the operating system shows through: truncation, error
 * reports, file identity, memory alignment, reads by position and the size of writes. Tests open
 * files in a temporary folder or attach memory streams, then run a conversion or read the
 * ByteSource directly. The table of open failures drives a single test: each row prepares its
 * obstacle, and asUnprivileged then performs the act, in a forked child if the tests run as the
 * superuser. Its error comes back as a ChannelError on either road, so the same comparisons serve
 * both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "io/channel_error.h"
#include "conversion.h"
#include "conversion_channels.h"
#include "convert_in_memory.h"
#include "io/memory_stream.h"
#include "io/same_file.h"
#include "io/utf8_path.h"
#include "posix_only.h"
#include "temp_folder.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace detagger::testing {
namespace {

using ChannelFiles = TempFolder;

// Runs `action`, which must fail with a ChannelError; returns it.
template <typename Action>
ChannelError failure(Action action) {
    // Only a ChannelError is caught; an exception of another type passes through and fails the
    // test in GoogleTest.
    try {
        action();
    } catch (const ChannelError& error) {
        return error;
    }
    // ADD_FAILURE records the failure and goes on, where a fatal ASSERT could not be used in a
    // function that returns a value. The blank error below lets the caller's comparisons run.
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
    // Each heading line is 1 + 65 + 1 characters and CR LF, 69 bytes. Three of them, an empty line
    // of 2 bytes and the 5 bytes "a\r\nx\n" make 214. The assertion also guards the substr calls
    // below, which throw if the start lies past the end.
    ASSERT_EQ(written.size(), 3 * 69 + 2 + 5);
    EXPECT_EQ(written.substr(0, 69), "+" + std::string(65, '-') + "+\r\n");
    EXPECT_EQ(written.substr(3 * 69), "\r\na\r\nx\n");
}

TEST_F(ChannelFiles, OpeningOutputTruncatesAtOnce) {
    const std::string out = writeFile("old.txt", "earlier content");
    ConversionChannels channels;
    channels.openOutput(out);
    // Checked while the channel is still open and nothing has been written, so the opening itself
    // must have emptied the file.
    EXPECT_EQ(std::filesystem::file_size(out), 0u);
}

TEST_F(ChannelFiles, ReopenedInputReadsFromTheStart) {
    const std::string in = writeFile("in.htm", "abc");
    // With a buffer of one byte, a reopened input that kept its old file position would give 'b'
    // next instead of 'a'.
    ConversionChannels channels(1);
    channels.openInput(in);
    ASSERT_FALSE(channels.atEnd());
    EXPECT_EQ(channels.readChar(), 'a');
    channels.openInput(in);
    ASSERT_FALSE(channels.atEnd());
    EXPECT_EQ(channels.readChar(), 'a');
}

// Every file error names the file, what was being done and the system's
// reason, and leaves nothing open.
struct OpenFailure {
    const char* name;
    // Why the case cannot run here; null where it can.
    const char* (*cannotRun)();
    // Makes what fails and returns the path the error must name.
    std::string (*prepare)(const std::filesystem::path& root);
    // ReadInput opens the file first and expects that to succeed; the error has to come from the
    // read after it.
    enum class Act { OpenInput, OpenOutput, ReadInput } act;
    FileOperation operation;
    const char* reason;
    // Null means that Windows gives the same wording as reason.
    const char* reasonOnWindows;  // where this system words it otherwise
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

constexpr const char* runsEverywhere() { return nullptr; }

const char* posixOnly() {
#ifdef _WIN32
    return "needs a system on which a folder opens for reading and folders have permission bits";
#else
    return nullptr;
#endif
}

// Permissions bind the superuser in no case: as the superuser, the case
// runs in a child that has become nobody (asUnprivileged below).
const char* posixWithPermissions() { return posixOnly(); }

// The counterpart of posixOnly: a folder given as input fails at the open on Windows and at the
// read elsewhere, so each system runs one of the two folder rows and skips the other.
const char* windowsOnly() {
#ifdef _WIN32
    return nullptr;
#else
    return "folders open for reading here; reading one is what fails";
#endif
}

std::string at(const std::filesystem::path& root, const char* name) { return utf8Name(root / name); }

#ifndef _WIN32
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
#endif

// Without this the folder would belong to the superuser, and the child would be turned away as a
// stranger instead of by the owner's missing write permission. A user who is not the superuser
// already owns what the test made.
void giveToTheUnprivileged([[maybe_unused]] const std::filesystem::path& path) {
#ifndef _WIN32
    if (::geteuid() == 0) {
        EXPECT_EQ(::chown(path.c_str(), kNobody, kNoGroup), 0);
    }
#endif
}

// Runs `act` as a user permissions bind: in a child that has become nobody
// when the tests run as the superuser. Returns the ChannelError it met.
template <typename Act>
ChannelError asUnprivileged(Act act) {
#ifndef _WIN32
    // Permission bits do not stop the superuser, so only then is a child needed; any other user
    // goes straight to failure() at the end.
    if (::geteuid() == 0) {
        int report[2];
        EXPECT_EQ(::pipe(report), 0);
        // The child works on its own copy of memory, so an exception or a changed object there
        // stays unseen by the parent. The pipe, made before the fork so that both hold it, carries
        // the result back.
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            std::string said;
            // The group has to change first: once the process has given up the superuser's
            // identity, it may no longer change its group.
            if (::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0) {
                try {
                    act();
                    // Neither this text nor the one for a failed change of user contains a line
                    // feed, which is how the parent tells them from a reported error.
                    said = "no error";
                } catch (const ChannelError& error) {
                    // Three fields parted by line feeds: the operation as a number, the path and
                    // the reason. The reason comes last, so it may hold line feeds itself; the
                    // path may not.
                    said = std::to_string(static_cast<int>(error.operation())) + "\n" + error.path() + "\n" + error.reason();
                }
            } else {
                said = "cannot become nobody";
            }
            const ssize_t written = ::write(report[1], said.data(), said.size());
            // Leaves at once, without destructors or exit handlers, so the child neither carries
            // on with the parent's tests nor cleans up what the parent still uses.
            std::_Exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
        }
        ::close(report[1]);
        std::string heard;
        char buffer[4096];
        // read returns 0 only when no process holds the write end open. The parent has closed its
        // own copy above, and the child's goes when it exits; otherwise this loop would wait for
        // ever.
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
            heard.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(report[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::size_t first = heard.find('\n');
        // If there was no first line feed, this search starts at 0 and finds none either, so the
        // check below catches both cases.
        const std::size_t second = heard.find('\n', first == std::string::npos ? 0 : first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            ADD_FAILURE() << "the unprivileged child said: " << heard;
            return ChannelError("", FileOperation::Reading, "");
        }
        // Rebuilds the child's error: the path lies between the two line feeds, the number before
        // the first and the reason after the second.
        return ChannelError(heard.substr(first + 1, second - first - 1),
                            static_cast<FileOperation>(std::stoi(heard.substr(0, first))), heard.substr(second + 1));
    }
#endif
    // Reached when permissions already bind the user, and on Windows, where nothing is forked.
    return failure(act);
}

const OpenFailure kOpenFailures[] = {
    {"MissingInput", runsEverywhere, [](const std::filesystem::path& root) { return at(root, "no-such.htm"); },
     OpenFailure::Act::OpenInput, FileOperation::OpenForReading, "No such file or directory", nullptr},
    {"OutputInAMissingFolder", runsEverywhere,
     [](const std::filesystem::path& root) { return at(root, "missing-folder/out.txt"); },
     OpenFailure::Act::OpenOutput, FileOperation::OpenForWriting, "No such file or directory", nullptr},
    // Windows does not tell a missing folder from a file in its place.
    {"OutputUnderAFile", runsEverywhere,
     [](const std::filesystem::path& root) {
         // The temporary stream closes at the end of the statement, leaving a plain file where the
         // path needs a folder.
         std::ofstream(root / "plain") << "x";
         return at(root, "plain/out.txt");
     },
     OpenFailure::Act::OpenOutput, FileOperation::OpenForWriting, "Not a directory", "No such file or directory"},
    {"OutputInAReadOnlyFolder", posixWithPermissions,
     [](const std::filesystem::path& root) {
         // The owner may list and enter the folder but not write to it, so it is the creation of
         // out.txt that is denied.
         std::filesystem::create_directory(root / "locked");
         std::filesystem::permissions(root / "locked",
                                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         // The folder is its user's own, only read-only.
         giveToTheUnprivileged(root / "locked");
         return at(root, "locked/out.txt");
     },
     OpenFailure::Act::OpenOutput, FileOperation::OpenForWriting, "Permission denied", nullptr},
    {"FolderAsInputRefusedAtOpen", windowsOnly, [](const std::filesystem::path& root) { return utf8Name(root); },
     OpenFailure::Act::OpenInput, FileOperation::OpenForReading, "Permission denied", nullptr},
    {"FolderAsInputFailsAtTheRead", posixOnly, [](const std::filesystem::path& root) { return utf8Name(root); },
     OpenFailure::Act::ReadInput, FileOperation::Reading, "Is a directory", nullptr},
};

// TempFolder is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ChannelFailures : public TempFolder, public ::testing::WithParamInterface<OpenFailure> {
protected:
    void TearDown() override {
        // A locked folder must open again for the folder to be removed.
        std::error_code ignored;
        // Rows that make no "locked" folder fail here, and the error_code overload keeps that from
        // throwing.
        std::filesystem::permissions(m_root / "locked", std::filesystem::perms::owner_all, ignored);
        TempFolder::TearDown();
    }
};

TEST_P(ChannelFailures, NameTheFileWhatWasDoneAndTheReason) {
    const OpenFailure& c = GetParam();
    if (const char* why = c.cannotRun()) {
        GTEST_SKIP() << why;
    }
    // The obstacle is made before any fork, with the rights of the user running the tests; only
    // the act itself runs with fewer.
    const std::string path = c.prepare(m_root);
    ConversionChannels channels;
    const ChannelError error = asUnprivileged([&] {
        switch (c.act) {
        case OpenFailure::Act::OpenInput:
            channels.openInput(path);
            break;
        case OpenFailure::Act::OpenOutput:
            channels.openOutput(path);
            break;
        case OpenFailure::Act::ReadInput:
            channels.openInput(path);
            // Opening a folder succeeds on POSIX, so a read must be provoked: atEnd has to fetch
            // bytes to know its answer, which is not needed here.
            static_cast<void>(channels.atEnd());
            break;
        }
    });
    EXPECT_EQ(error.path(), path);
    EXPECT_EQ(error.operation(), c.operation);
#ifdef _WIN32
    // For OutputUnderAFile this expects "No such file or directory", while the other systems
    // expect "Not a directory".
    EXPECT_EQ(error.reason(), c.reasonOnWindows != nullptr ? c.reasonOnWindows : c.reason);
#else
    EXPECT_EQ(error.reason(), c.reason);
#endif
    // Limited to failed opens of the input: in a ReadInput row the file was opened before its read
    // failed.
    if (c.act == OpenFailure::Act::OpenInput) {
        EXPECT_FALSE(channels.inputOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelFailures, ::testing::ValuesIn(kOpenFailures),
                         [](const ::testing::TestParamInfo<OpenFailure>& row) { return std::string(row.param.name); });

TEST_F(ChannelFiles, FullDeviceFailsTheRunAtClose) {
    DETAGGER_POSIX_ONLY("/dev/full");
    const std::string in = writeFile("in.htm", "text");
    ConversionChannels channels;
    channels.openInput(in);
    // The device opens like any file but refuses every write for lack of space, so the error can
    // show only once buffered output is handed to the system.
    channels.openOutput("/dev/full");
    const RunPlan plan = planDocument(programPlan(true), channels.input().sizeAtOpen());
    const ChannelError error = failure([&] { convertOpenChannels(channels, plan); });
    EXPECT_EQ(error.path(), "/dev/full");
    EXPECT_EQ(error.operation(), FileOperation::Writing);
    EXPECT_EQ(error.reason(), "No space left on device");
    EXPECT_FALSE(channels.outputOpen());
}

TEST_F(ChannelFiles, FullDeviceFailsWhenBufferFillsMidRun) {
    DETAGGER_POSIX_ONLY("/dev/full");
    // 5000 bytes through a 64-byte buffer are 78 full buffers and 8 bytes more, so the first
    // refused write comes long before the input ends.
    const std::string in = writeFile("in.htm", std::string(5000, 'x'));
    // Chunks far smaller than the input, on the calling thread and on
    // threads: either way the output fills before the input ends.
    for (const unsigned threads : {1u, 4u}) {
        ConversionChannels channels(64);
        channels.openInput(in);
        channels.openOutput("/dev/full");
        RunPlan plan = programPlan(true);
        plan.threads = threads;
        plan.chunkSize = 64;
        EXPECT_EQ(failure([&] { convertText(channels, plan); }).reason(), "No space left on device")
            << threads << " threads";
    }
}

TEST_F(ChannelFiles, SameFileThroughEverySpelling) {
    DETAGGER_POSIX_ONLY("symbolic links without special rights");
    const std::string a = writeFile("a.htm", "x");
    // Holds the same byte as a.htm, so a comparison by content would take the two for one file.
    const std::string b = writeFile("b.htm", "x");
    std::filesystem::create_symlink(a, path("link.htm"));
    std::filesystem::create_hard_link(a, path("hard.htm"));
    // The folder must exist, because the system looks up "sub" before it follows the step back out
    // of it.
    std::filesystem::create_directory(m_root / "sub");

    EXPECT_TRUE(sameFile(a, a));
    EXPECT_TRUE(sameFile(a, path("link.htm")));
    EXPECT_TRUE(sameFile(path("hard.htm"), a));
    EXPECT_TRUE(sameFile(a, path("sub/../a.htm")));
    EXPECT_FALSE(sameFile(a, b));
    EXPECT_FALSE(sameFile(a, path("not-there.txt")));
    // Equal names are not enough: where no file exists there is nothing to be the same.
    EXPECT_FALSE(sameFile(path("not-there.txt"), path("not-there.txt")));
}

// The system copies into and out of page-aligned memory at twice the speed
// of memory a few bytes off, and into the file's pages likewise: every
// window read from a file starts on a page boundary, and the output goes out
// in whole pages from one (all but its last write).
constexpr std::uintptr_t kPage = 4096;

TEST_F(ChannelFiles, FileWindowsStartOnAPageBoundary) {
    // Three full windows and one of 5 bytes, which makes the 4 counted below; the short last one
    // must be aligned as well.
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
    // The pattern repeats every 251 bytes, which does not divide a page: bytes 4096 apart are 80
    // steps apart in it, so a read that is off by a page gives wrong bytes.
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
    // The file has 100000 bytes, so 100 bytes asked for at 99990 give 10, and a read at the end or
    // beyond gives 0 rather than an error. Starting at 70000 and then going back to 0 exposes a
    // read that follows the file position instead of the offset.
    for (const Read read : {Read{70000, 5000, 5000}, Read{0, 1000, 1000}, Read{99990, 100, 10},
                            Read{4097, 3, 3}, Read{100000, 10, 0}, Read{250000, 10, 0}}) {
        std::string bytes(read.size, '\0');
        const std::size_t got = input.readAt(read.offset, bytes.data(), bytes.size());
        ASSERT_EQ(got, read.expected) << "at " << read.offset;
        // compare throws when its start lies past the end of the string. The offset 250000 is
        // therefore cut to 100000, where zero bytes are compared with zero bytes.
        EXPECT_TRUE(bytes.compare(0, got, page, static_cast<std::size_t>(std::min<std::uint64_t>(read.offset, page.size())),
                                  got) == 0)
            << "at " << read.offset;
    }
}

// The channels own their sink, so it records into a string and a vector that belong to the test
// and must outlive it.
class PageRecordingSink final : public ByteSink {
public:
    explicit PageRecordingSink(std::string& bytes, std::vector<std::pair<std::uintptr_t, std::size_t>>& writes)
        : m_bytes(bytes), m_writes(writes) {}
    void write(const char* data, std::size_t size) override {
        // Keeps the address as its distance from the last page boundary: 0 means aligned.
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
    // The running number makes the words differ, so a lost, repeated or swapped page shows in the
    // final comparison. Having no tags or entities, the text must come out unchanged.
    for (int i = 0; text.size() < 3 * ConversionChannels::kDefaultBufferSize; ++i) {
        text += "word " + std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
    }
    std::string output;
    std::vector<std::pair<std::uintptr_t, std::size_t>> writes;
    ConversionChannels channels;
    channels.attachInput(std::make_unique<MemorySource>(text));
    channels.attachOutput(std::make_unique<PageRecordingSink>(output, writes));
    convertOpenChannels(channels, planOf(true));
    // With a single write, the whole-page check below would have nothing to test, as it leaves out
    // the last one.
    ASSERT_GE(writes.size(), 3u);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].first, 0u) << "write " << i;
        // Only the last write may have an odd size; its start must still be on a page boundary.
        if (i + 1 < writes.size()) {
            EXPECT_EQ(writes[i].second % kPage, 0u) << "write " << i;
        }
    }
    // The output carries a heading before the text. This also keeps the subtraction below from
    // wrapping round, as sizes are unsigned.
    ASSERT_GT(output.size(), text.size());
    EXPECT_EQ(output.substr(output.size() - text.size()), text);
}

TEST(Channels, ClosingWhatIsNotOpenDoesNothing) {
    ConversionChannels channels;
    channels.closeInput();
    EXPECT_NO_THROW(channels.closeOutput());
    // Without an input, atEnd answers true instead of failing.
    EXPECT_TRUE(channels.atEnd());
}

TEST(Channels, WriteLineEndsInCarriageReturnLineFeed) {
    std::string output;
    // The first line takes 4 bytes with its end, one more than the buffer holds, so its CR and LF
    // fall on either side of a full buffer.
    ConversionChannels channels(3);
    channels.attachOutput(std::make_unique<MemorySink>(output));
    channels.writeLine("ab");
    channels.writeLine();
    channels.write("c");
    // Bytes still waiting in the buffer reach the string here, so the comparison has to come after
    // it.
    channels.closeOutput();
    EXPECT_EQ(output, "ab\r\n\r\nc");
}

}  // namespace
}  // namespace detagger::testing
