// detagger-cli when things go wrong around it: the input is its own output,
// the run fails or is interrupted, memory runs out, the input is cut short
// while it is read. A run that does not complete leaves OUTPUT as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fifo_writer.h"
#include "cli_fixture.h"
#include "emulation.h"
#include "other_user.h"
#include "file_system_folder.h"

namespace detagger::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPage = "<p>keep &amp; me</p>";

class FailedRun : public Cli {
protected:
    // Replaces each {name} in `text` by path("name").
    std::string expand(std::string text) const {
        for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open)) {
            const std::size_t close = text.find('}', open);
            const std::string replacement = path(text.substr(open + 1, close - open - 1));
            text.replace(open, close - open + 1, replacement);
            open += replacement.size();
        }
        return text;
    }
};

struct StreamCase {
    const char* name;
    const char* arguments;
    const char* stdinRedirect;
    const char* stdoutRedirect;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Standard streams that are the other side's file: the run would read what
// it writes, until the disk is full.
const StreamCase kSameFileStreams[] = {
    {"OutputAppendedToTheInput", "{page.htm} -", "</dev/null", ">>{page.htm}"},
    {"BothStreamsOnOneFile", "- -", "<{page.htm}", ">>{page.htm}"},
    {"InputStreamIsTheOutputFile", "- {page.htm}", "<{page.htm}", ""},
};

class SameFileStreams : public FailedRun, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(SameFileStreams, AreRefusedBeforeAnythingIsWritten) {
    const StreamCase& c = GetParam();
    writeFile("page.htm", kPage);
    const CliRun r = runWith(expand(c.arguments), expand(c.stdinRedirect), expand(c.stdoutRedirect));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is the same file as the input"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(path("page.htm")), kPage);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameFileStreams, ::testing::ValuesIn(kSameFileStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& row) { return std::string(row.param.name); });

struct FailureCase {
    const char* name;
    const char* arguments;
    const char* stdinRedirect;
    const char* reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailures[] = {
    {"FolderAsInput", "{folder} {out.txt}", "</dev/null", "Is a directory"},
    {"StandardInputClosed", "- {out.txt}", "<&-", "Bad file descriptor"},
};

class FailedRuns : public FailedRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedRuns, LeaveOutputAsItWasAndNoTemporaryFile) {
    const FailureCase& c = GetParam();
    fs::create_directory(m_root / "folder");
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "with an earlier output" : "with no earlier output");
        if (earlier) {
            writeFile("out.txt", "earlier");
        }
        const std::vector<std::string> before = entries();
        const CliRun r = run(expand(c.arguments), expand(c.stdinRedirect).substr(1));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(fs::exists(path("out.txt")), earlier);
        if (earlier) {
            EXPECT_EQ(readFile(path("out.txt")), "earlier");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedRuns, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

TEST_F(FailedRun, FullFileSystemLeavesOutputAsItWas) {
    const fs::path small = m_root / "small";
    fs::create_directory(small);
    if (::mount("detagger-test", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here (needs the superuser)";
    }
    const std::string out = (small / "out.txt").string();
    writeFile("small/out.txt", "earlier");
    const std::string in = writeFile("in.htm", std::string(1 << 20, 'x'));
    const CliRun r = run(in + " " + out);
    const std::vector<std::string> left = entries("small");
    const std::string kept = readFile(out);
    ::umount(small.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "detagger-cli: cannot write " + out + ": No space left on device\n");
    EXPECT_EQ(kept, "earlier");
    EXPECT_EQ(left, std::vector<std::string>{"out.txt"});
}

// A run killed outright (no handler runs) leaves its temporary file behind:
// that file holds its text and no space set aside past it, so that killed
// runs cannot fill the disk, nor a tmpfs the memory. Fed through a FIFO
// that stays open, the run is killed while its text has passed the size
// where space used to be set aside.
class KilledRun : public FailedRun, public ::testing::WithParamInterface<FileSystem> {};

TEST_P(KilledRun, LeavesNoSpaceAsideInItsTemporaryFile) {
    const FolderOn on(GetParam(), m_root);
    const fs::path folder = on.path;
    if (folder.empty()) {
        GTEST_SKIP() << on.missing;
    }
    const std::string fifo = path("in.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = (folder / "out.txt").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(DETAGGER_CLI, DETAGGER_CLI, "--threads", "1", fifo.c_str(), out.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    const int feed = openFifoWriter(fifo);
    ASSERT_GE(feed, 0) << "the program under test never opened " << fifo;
    const std::string text(8 << 20, 'x');
    ASSERT_EQ(::write(feed, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // The temporary file, once it holds over 2 MiB.
    constexpr off_t kWritten = 2 << 20;
    std::string temporary;
    struct stat info {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const bool grown = ::stat(entry.path().c_str(), &info) == 0 && info.st_size > kWritten;
            if (name.rfind(".out.txt.", 0) == 0 && grown) {
                temporary = entry.path().string();
            }
        }
        if (!temporary.empty()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(feed);
    ASSERT_FALSE(temporary.empty()) << "no temporary output of over 2 MiB appeared in " << folder.string()
                                    << " within 20 s";
    ASSERT_EQ(::stat(temporary.c_str(), &info), 0);
    const long long allocated = static_cast<long long>(info.st_blocks) * 512;
    // A file system may round its last block up; nothing more.
    EXPECT_LE(allocated, static_cast<long long>(info.st_size) + 64 * 1024)
        << temporary << " holds " << info.st_size << " bytes in " << allocated << " bytes of blocks";
}

INSTANTIATE_TEST_SUITE_P(FileSystems, KilledRun,
                         ::testing::Values(FileSystem::TestFolder, FileSystem::Tmpfs, FileSystem::Ext4),
                         [](const ::testing::TestParamInfo<FileSystem>& row) { return std::string(nameOf(row.param)); });

// Starts detagger-cli on a FIFO that this test feeds, so that the run is
// known to be under way, and ends it with `signalNumber`.
class Interrupted : public FailedRun, public ::testing::WithParamInterface<int> {};

TEST_P(Interrupted, RunLeavesOutputAsItWasAndEndsBySignal) {
    const int signalNumber = GetParam();
    const std::string fifo = path("in.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = writeFile("out.txt", "earlier");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Whoever started the tests may ignore some signals; the program
        // must meet them as a user's shell delivers them. No core file for
        // the signals that would leave one.
        std::signal(signalNumber, SIG_DFL);
        const struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execl(DETAGGER_CLI, DETAGGER_CLI, fifo.c_str(), out.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    const int feed = openFifoWriter(fifo);
    ASSERT_GE(feed, 0) << "the program under test never opened " << fifo;
    ASSERT_EQ(::write(feed, "<p>partial", 10), 10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (entries().size() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(entries().size(), 3u) << "no temporary output appeared";
    ::kill(child, signalNumber);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(feed);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
    EXPECT_EQ(readFile(out), "earlier");
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.fifo", "out.txt"}));
}

// Every signal whose default ends the program and that it may catch.
const int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGPIPE};

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::ValuesIn(kEndingSignals),
                         [](const ::testing::TestParamInfo<int>& row) {
                             switch (row.param) {
                             case SIGTERM: return std::string("Term");
                             case SIGINT: return std::string("Int");
                             case SIGHUP: return std::string("Hup");
                             case SIGQUIT: return std::string("Quit");
                             case SIGUSR1: return std::string("Usr1");
                             case SIGUSR2: return std::string("Usr2");
                             case SIGALRM: return std::string("Alrm");
                             case SIGXFSZ: return std::string("Xfsz");
                             default: return std::string("Pipe");
                             }
                         });

// Under a small address-space limit the program either still fits or says
// that memory ran out; it never aborts.
TEST_F(FailedRun, OutOfMemoryIsAnErrorLikeAnyOther) {
    DETAGGER_SKIP_UNDER_EMULATOR("its translated code and its threads need more address space than any limit that "
                                 "tests this");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs more address space than any limit that tests this";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer needs more address space than any limit that tests this";
#endif
#endif
    const std::string in = writeFile("in.htm", kPage);
    const std::string out = path("out.txt");
    bool sawMessage = false;
    for (int limit = 4000; limit <= 40000; limit += 2000) {
        const std::string command = "ulimit -v " + std::to_string(limit) + "; exec " + DETAGGER_CLI + " " + in +
                                    " " + out + " 2>" + path("err.txt");
        const int raw = std::system(("sh -c '" + command + "'").c_str());
        const std::string err = readFile(path("err.txt"));
        if (!WIFEXITED(raw) || WEXITSTATUS(raw) == 127) {
            continue;  // too little even to load the program
        }
        const int status = WEXITSTATUS(raw);
        EXPECT_TRUE(status == 0 || status == 1) << "limit " << limit << " KiB: status " << status << ", " << err;
        if (status == 1) {
            EXPECT_EQ(err, "detagger-cli: out of memory\n") << "limit " << limit << " KiB";
            EXPECT_FALSE(fs::exists(out));
            sawMessage = true;
        }
    }
    EXPECT_TRUE(sawMessage) << "no limit made the program run out of memory";
}

// Another program cuts the input short while it is converted: the run ends
// with a report or a conversion, never by a signal.
TEST_F(FailedRun, InputCutShortDuringTheRunNeverKillsTheProgram) {
    const std::string page = "<p class=\"x\">Some text &amp; more</p>\n";
    std::string document;
    while (document.size() < (std::size_t{32} << 20)) {
        document += page;
    }
    std::mt19937 random(12345);
    for (int trial = 0; trial < 8; ++trial) {
        const std::string in = writeFile("in.htm", document);
        const std::string out = path("out.txt");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 2);
            ::execl(DETAGGER_CLI, DETAGGER_CLI, in.c_str(), out.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        fs::resize_file(in, random() % document.size());
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1))
            << "trial " << trial << ": status " << status;
    }
}

// With room for no thread beyond the first (ulimit -u), either form
// converts on fewer threads, down to the calling one: same text, exit 0.
TEST_F(FailedRun, ThreadsThatCannotStartMeanFewerThreads) {
    DETAGGER_SKIP_UNDER_EMULATOR("it starts a thread of its own before the program, which ulimit -u 1 forbids");
    const Runner runner = userOfItsOwn();
    DETAGGER_SKIP_UNLESS_REACHES(runner, m_root);
    std::string document;
    while (document.size() < (std::size_t{8} << 20)) {
        document += "<p class=\"x\">Some text &amp; more</p>\n";
    }
    const std::string in = writeFile("in.htm", document);
    for (const char* page : {"a.htm", "b.htm", "c.htm"}) {
        writeFile(page, "<b>page</b>");
    }
    fs::permissions(m_root, fs::perms::all);
    ASSERT_EQ(run("--threads 1 " + in + " " + path("expected.txt")).status, 0);
    // A sanitizer's leak check at exit needs a thread of its own, which the
    // limit forbids; it has nothing to do with what is tested here.
    const std::string limited = "ulimit -u 1 && exec env ASAN_OPTIONS=detect_leaks=0 " + runner.prefix + DETAGGER_CLI;
    const std::string err = path("err.txt");
    const int single = std::system(("bash -c '" + limited + " --threads 4 " + in + " " + path("out.txt") + "' 2>" + err).c_str());
    EXPECT_TRUE(WIFEXITED(single) && WEXITSTATUS(single) == 0) << "single file: status " << single << ", "
                                                                << readFile(err);
    EXPECT_TRUE(readFile(path("out.txt")) == readFile(path("expected.txt"))) << "single file: another text";
    const int batch = std::system(("bash -c '" + limited + " --threads 4 -d " + path("texts") + " " + path("a.htm") +
                                   " " + path("b.htm") + " " + path("c.htm") + "' 2>" + err)
                                      .c_str());
    EXPECT_TRUE(WIFEXITED(batch) && WEXITSTATUS(batch) == 0) << "batch: status " << batch << ", " << readFile(err);
    EXPECT_EQ(entries("texts"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

// A standard stream closed at start gets the null device before any file
// is opened, so that no input or output takes its number: seen from
// outside while the run waits for its input.
struct ClosedStreamCase {
    const char* name;
    int fd;
    const char* redirect;
};

void PrintTo(const ClosedStreamCase& c, std::ostream* os) { *os << c.name; }

const ClosedStreamCase kClosedStreams[] = {
    {"StandardInput", 0, "<&-"},
    {"StandardOutput", 1, ">&-"},
    {"StandardError", 2, "2>&-"},
};

class ClosedStreams : public FailedRun, public ::testing::WithParamInterface<ClosedStreamCase> {};

TEST_P(ClosedStreams, AreOpenedOnTheNullDeviceFirst) {
    const ClosedStreamCase& c = GetParam();
    const std::string fifo = path("in.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = path("out.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(c.fd);
        ::execl(DETAGGER_CLI, DETAGGER_CLI, fifo.c_str(), out.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    const int feed = openFifoWriter(fifo);
    ASSERT_GE(feed, 0) << "the program under test never opened " << fifo;
    ASSERT_EQ(::write(feed, "<p>text", 7), 7);
    // The temporary output exists once the run is under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (entries().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::vector<char> target(4096);
    const std::string fdLink = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(c.fd);
    const ssize_t n = ::readlink(fdLink.c_str(), target.data(), target.size());
    ::close(feed);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(n, 0) << c.redirect << ": descriptor " << c.fd << " is not open";
    EXPECT_EQ(std::string(target.data(), static_cast<std::size_t>(n)), "/dev/null") << c.redirect;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(out).find("detagger-cli"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedStreams, ::testing::ValuesIn(kClosedStreams),
                         [](const ::testing::TestParamInfo<ClosedStreamCase>& row) {
                             return std::string(row.param.name);
                         });

// Help and the version into a full disk: a failed write, exit 1.
TEST_F(FailedRun, HelpAndVersionReportAFailedWrite) {
    for (const std::string option : {"--help", "--version"}) {
        const CliRun r = runWith(option, "</dev/null", ">/dev/full");
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.err, "detagger-cli: cannot write standard output: No space left on device\n") << option;
    }
}

TEST_F(FailedRun, StandardInputIsReadFromWhereItStands) {
    const std::string in = writeFile("in.htm", "12345<b>rest</b>");
    const std::string out = path("out.txt");
    const std::string command = std::string("{ dd bs=1 count=5 of=/dev/null 2>/dev/null; ") + DETAGGER_CLI +
                                " - " + out + "; } <" + in;
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    const std::string written = readFile(out);
    EXPECT_EQ(written.substr(written.size() - 4), "rest");
}

}  // namespace
}  // namespace detagger::testing
