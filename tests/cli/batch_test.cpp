// detagger-cli -d DIR INPUT...: names, mirroring, refusals before anything
// is written, and single failures that leave the other files converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "other_user.h"

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace detagger::testing {
namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "+-----------------------------------------------------------------+\r\n"
    "|             Converted from HTML to text by Detagger             |\r\n"
    "+-----------------------------------------------------------------+\r\n"
    "\r\n";

class Batch : public Cli {
protected:
    // The lines of `said`, sorted: pages converted at once report in the
    // order they fail, which no test can know.
    static std::vector<std::string> messageSet(const std::string& said) {
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < said.size();) {
            const std::size_t end = said.find('\n', start);
            lines.push_back(said.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
            start = end == std::string::npos ? said.size() : end + 1;
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // The site every case starts from: pages at two depths, a page in
    // capitals, a file that is no page, and a link back up the tree.
    void SetUp() override {
        Cli::SetUp();
        fs::create_directories(m_root / "site/sub/deeper");
        writeFile("site/a.htm", "<b>a</b>");
        writeFile("site/sub/B.HTML", "<i>b</i>&amp;");
        writeFile("site/sub/deeper/c.page.html", "c");
        writeFile("site/notes.txt", "not a page");
        writeFile("one.htm", "<p>one</p>");
        writeFile("noext", "plain");
        fs::create_directory_symlink("..", m_root / "site/sub/loop");
    }

    // Every file below `folder`, as "relative/path=body" with the header cut.
    std::vector<std::string> texts(const std::string& folder) const {
        std::vector<std::string> found;
        if (!fs::exists(m_root / folder)) {
            return found;
        }
        for (const auto& entry : fs::recursive_directory_iterator(m_root / folder)) {
            if (entry.is_regular_file()) {
                std::string body = readFile(entry.path().string());
                if (body.compare(0, kHeader.size(), kHeader) == 0) {
                    body.erase(0, kHeader.size());
                }
                found.push_back(fs::relative(entry.path(), m_root / folder).string() + "=" + body);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }
};

struct BatchCase {
    const char* name;
    const char* arguments;  // relative to the test folder
    int status;
    std::vector<std::string> written;  // below out/
    std::vector<std::string> messages;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchCases : public Batch, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchCases, WriteWhatTheyShouldAndSayWhy) {
    const BatchCase& c = GetParam();
    const std::string command = "cd " + m_root.string() + " && " + DETAGGER_CLI + " " + c.arguments + " 2>err.txt";
    const int raw = std::system(command.c_str());
    const std::string err = readFile(path("err.txt"));
    fs::remove(path("err.txt"));
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << err;
    EXPECT_EQ(texts("out"), c.written);
    for (const std::string& message : c.messages) {
        EXPECT_NE(err.find(message), std::string::npos) << "missing \"" << message << "\" in:\n" << err;
    }
    const auto lines = static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n'));
    EXPECT_EQ(lines, c.messages.size()) << err;
}

const BatchCase kBatchCases[] = {
    {"NamesLoseTheirLastExtension", "-d out one.htm site/sub/deeper/c.page.html noext site/sub/B.HTML", 0,
     {"B.txt=b&", "c.page.txt=c", "noext.txt=plain", "one.txt=one"}, {}},
    {"FoldersAreMirroredWithR", "-r -d out site", 0,
     {"a.txt=a", "sub/B.txt=b&", "sub/deeper/c.page.txt=c"}, {}},
    {"FolderWithoutRIsReportedOthersConverted", "-d out site one.htm", 1, {"one.txt=one"},
     {"site: is a folder; -r converts the pages in it"}},
    {"MissingInputIsReportedOthersConverted", "-d out missing.htm one.htm", 1, {"one.txt=one"},
     {"cannot open missing.htm for reading: No such file or directory"}},
    {"TwoInputsForOneOutputStopTheBatch", "-d out one.htm site/a.htm site/sub/../a.htm", 1, {},
     {"site/a.htm and site/sub/../a.htm would both write out/a.txt"}},
    {"OutputThatIsAnInputStopsTheBatch", "-d site site/notes.txt one.htm", 1, {},
     {"site/notes.txt: the text of this input would replace it\n"}},
    {"InputThatIsTheOutputFolder", "-r -d site site one.htm", 1, {}, {"site: is the output folder site"}},
    {"FolderThatCannotBeCreated", "-d noext/out one.htm", 1, {}, {"cannot create the folder noext/out: Not a directory"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, BatchCases, ::testing::ValuesIn(kBatchCases),
                         [](const ::testing::TestParamInfo<BatchCase>& row) { return std::string(row.param.name); });

// --threads N has N files in flight at once: N FIFO inputs, each fed only
// once all N have been opened by the batch, complete only if the batch
// opens them together. However slow the machine, one file at a time never
// gets past the first.
TEST_F(Batch, ThreadsAreFilesInFlightAtOnce) {
    constexpr std::size_t kFiles = 4;
    std::vector<std::string> fifos;
    for (std::size_t i = 0; i < kFiles; ++i) {
        fifos.push_back(path("f" + std::to_string(i) + ".htm"));
        ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(DETAGGER_CLI), const_cast<char*>("--threads"),
                                const_cast<char*>("4"), const_cast<char*>("-d"), nullptr};
        const std::string out = path("out");
        argv.back() = const_cast<char*>(out.c_str());
        for (std::string& fifo : fifos) {
            argv.push_back(fifo.data());
        }
        argv.push_back(nullptr);
        ::execv(DETAGGER_CLI, argv.data());
        std::_Exit(127);
    }
    // A writer opens without waiting only where a reader is there.
    std::vector<int> writers(kFiles, -1);
    std::size_t open = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (open < kFiles && std::chrono::steady_clock::now() < deadline) {
        for (std::size_t i = 0; i < kFiles; ++i) {
            if (writers[i] < 0 && (writers[i] = ::open(fifos[i].c_str(), O_WRONLY | O_NONBLOCK)) >= 0) {
                ++open;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (open < kFiles) {
        ::kill(child, SIGTERM);
    }
    for (std::size_t i = 0; i < kFiles; ++i) {
        if (writers[i] >= 0) {
            const std::string page = "<b>" + std::to_string(i) + "</b>";
            EXPECT_EQ(::write(writers[i], page.data(), page.size()), static_cast<ssize_t>(page.size()));
            ::close(writers[i]);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(open, kFiles) << "within 20 s the batch had only " << open << " of its " << kFiles
                            << " inputs open at once under --threads " << kFiles;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(texts("out"), (std::vector<std::string>{"f0.txt=0", "f1.txt=1", "f2.txt=2", "f3.txt=3"}));
}

TEST_F(Batch, ExistingTextsAreReplacedAndManyFilesRunAtOnce) {
    fs::create_directory(m_root / "out");
    writeFile("out/one.txt", "earlier");
    fs::create_directory(m_root / "many");
    for (int i = 0; i < 40; ++i) {
        writeFile("many/p" + std::to_string(i) + ".htm", "<b>" + std::to_string(i) + "</b>");
    }
    const CliRun r = run("--threads 7 -r -d " + path("out") + " " + path("one.htm") + " " + path("many"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(path("out/one.txt")), kHeader + "one");
    EXPECT_EQ(readFile(path("out/p39.txt")), kHeader + "39");
    EXPECT_EQ(texts("out").size(), 41u);
}

// A linked subfolder, by a relative and by an absolute link, gives texts
// below DIR under the link's own name; the folders linked to keep theirs.
TEST_F(Batch, LinkedSubfoldersAreMirroredUnderTheirNames) {
    fs::create_directories(m_root / "elsewhere");
    fs::create_directories(m_root / "faraway");
    writeFile("elsewhere/ext.htm", "<b>ext</b>");
    writeFile("elsewhere/ext.txt", "keep");
    writeFile("faraway/far.htm", "far");
    fs::create_directory_symlink("../elsewhere", m_root / "site/link");
    fs::create_directory_symlink(m_root / "faraway", m_root / "site/abs");
    const CliRun r = run("-r -d " + path("out") + " " + path("site"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(texts("out"), (std::vector<std::string>{"a.txt=a", "abs/far.txt=far", "link/ext.txt=ext",
                                                      "sub/B.txt=b&", "sub/deeper/c.page.txt=c"}));
    EXPECT_EQ(readFile(path("elsewhere/ext.txt")), "keep");
    EXPECT_EQ(entries("faraway"), std::vector<std::string>{"far.htm"});
}

// Existing texts that are hard links of each other are two names, each
// replaced on its own: the batch converts both.
TEST_F(Batch, HardLinkedTextsAreReplacedEachOnItsOwn) {
    fs::create_directories(m_root / "out");
    writeFile("out/a.txt", "earlier");
    fs::create_hard_link(m_root / "out/a.txt", m_root / "out/one.txt");
    const CliRun r = run("-d " + path("out") + " " + path("site/a.htm") + " " + path("one.htm"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(texts("out"), (std::vector<std::string>{"a.txt=a", "one.txt=one"}));
}

// A text that would replace another input names each path once.
TEST_F(Batch, TextThatWouldReplaceAnotherInputNamesEachPathOnce) {
    writeFile("page.htm", "<b>page</b>");
    writeFile("page.txt", "earlier");
    const std::string command = "cd " + m_root.string() + " && " + DETAGGER_CLI + " -d . page.htm page.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
    EXPECT_EQ(readFile(path("err.txt")), "detagger-cli: page.txt: the text of page.htm would replace this input\n"
                                         "detagger-cli: page.htm and page.txt would both write page.txt\n"
                                         "detagger-cli: page.txt: the text of this input would replace it\n");
    EXPECT_EQ(readFile(path("page.txt")), "earlier");
}

// The folders below DIR are made or entered by descriptor, never through a
// link found there, and each text is written in its folder without
// following a link at its name: a link planted in a shared, sticky DIR
// (by another user where the tests run as the superuser) leads nowhere,
// whatever protected_symlinks says. Each such link is reported once; the
// other pages are converted.
TEST_F(Batch, LinksInsideDirAreNeverWrittenThrough) {
    const Runner runner = unprivilegedRunner();
    DETAGGER_SKIP_UNLESS_REACHES(runner, m_root);
    fs::create_directory(m_root / "drop");
    fs::permissions(m_root / "drop", fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(m_root / "victim");
    writeFile("victim/B.txt", "keep");
    writeFile("victim/one.txt", "keep");
    fs::create_directory_symlink(m_root / "victim", m_root / "drop/sub");
    fs::create_symlink(m_root / "victim/one.txt", m_root / "drop/one.txt");
    if (runner.otherThanTests) {
        // The victim's files are the runner's own: only the links stop it.
        for (const char* name : {"victim", "victim/B.txt", "victim/one.txt"}) {
            ASSERT_EQ(::chown(path(name).c_str(), runner.uid, runner.gid), 0);
        }
        for (const char* name : {"drop/sub", "drop/one.txt"}) {
            ASSERT_EQ(::lchown(path(name).c_str(), 12345, 12345), 0);
        }
    }
    const std::string command = runner.prefix + DETAGGER_CLI + " -r -d " + path("drop") + " " + path("site") + " " +
                                path("one.htm") + " 2>" + path("err.txt");
    const int raw = std::system(command.c_str());
    const std::string err = readFile(path("err.txt"));
    fs::remove(path("err.txt"));
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw << ": " << err;
    EXPECT_EQ(messageSet(err), messageSet("detagger-cli: cannot create the folder " + path("drop/sub") +
                                          ": a symbolic link is there, which texts never go through; 2 pages not converted\n"
                                          "detagger-cli: cannot open " + path("drop/one.txt") +
                                          " for writing: a symbolic link is there, which texts never go through\n"));
    EXPECT_EQ(entries("victim"), (std::vector<std::string>{"B.txt", "one.txt"}));
    EXPECT_EQ(readFile(path("victim/B.txt")), "keep");
    EXPECT_EQ(readFile(path("victim/one.txt")), "keep");
    EXPECT_TRUE(fs::is_symlink(m_root / "drop/sub") && fs::is_symlink(m_root / "drop/one.txt")) << "links kept";
    fs::remove(m_root / "drop/sub");
    fs::remove(m_root / "drop/one.txt");
    EXPECT_EQ(texts("drop"), std::vector<std::string>{"a.txt=a"});
}

// A FIFO at a text's name in a shared, sticky DIR, planted by another user
// where the tests run as the superuser, is refused as a link there is: the
// batch neither waits on it (no reader) nor gives the text to whoever
// reads it; the other pages are converted.
class FifosInsideDir : public Batch, public ::testing::WithParamInterface<bool> {};

TEST_P(FifosInsideDir, AreRefusedWithoutWaitingOrWriting) {
    const bool read = GetParam();
    const Runner runner = unprivilegedRunner();
    DETAGGER_SKIP_UNLESS_REACHES(runner, m_root);
    fs::create_directory(m_root / "drop");
    fs::permissions(m_root / "drop", fs::perms::all | fs::perms::sticky_bit);
    const std::string fifo = path("drop/one.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(fifo.c_str(), 0666), 0);
    if (runner.otherThanTests) {
        ASSERT_EQ(::chown(fifo.c_str(), 12345, 12345), 0);
    }
    const int reader = read ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    ASSERT_TRUE(!read || reader >= 0);
    const std::string command = runner.prefix + "timeout 20 " + DETAGGER_CLI + " -d " + path("drop") + " " +
                                path("one.htm") + " " + path("site/a.htm") + " 2>" + path("err.txt");
    const int raw = std::system(command.c_str());
    char received[64];
    const ssize_t got = read ? ::read(reader, received, sizeof received) : 0;
    if (reader >= 0) {
        ::close(reader);
    }
    const std::string err = readFile(path("err.txt"));
    fs::remove(path("err.txt"));
    ASSERT_FALSE(WIFEXITED(raw) && WEXITSTATUS(raw) == 124) << "the batch waited 20 s on the FIFO";
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw << ": " << err;
    EXPECT_EQ(err, "detagger-cli: cannot open " + fifo + " for writing: a FIFO is there, not a file, which texts never go into\n");
    EXPECT_LE(got, 0) << "the FIFO's reader received text";
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::remove(fifo);
    EXPECT_EQ(texts("drop"), std::vector<std::string>{"a.txt=a"});
}

INSTANTIATE_TEST_SUITE_P(Cases, FifosInsideDir, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& row) {
    return std::string(row.param ? "WithAReader" : "WithNoReader");
});

// A socket or a device at a text's name inside DIR is refused as a FIFO
// there is, and stays as it was: no text goes into what is no file.
struct NoFileCase {
    const char* name;
    mode_t type;
    const char* what;
};

void PrintTo(const NoFileCase& c, std::ostream* os) { *os << c.name; }

const NoFileCase kNoFiles[] = {
    {"Socket", S_IFSOCK, "a socket"},
    {"Device", S_IFCHR, "a device"},
};

class NoFilesInsideDir : public Batch, public ::testing::WithParamInterface<NoFileCase> {};

TEST_P(NoFilesInsideDir, AreRefusedWithoutWriting) {
    const NoFileCase& c = GetParam();
    fs::create_directory(m_root / "drop");
    const std::string there = path("drop/one.txt");
    int listener = -1;
    if (c.type == S_IFSOCK) {
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(there.size(), sizeof address.sun_path) << there << ": too long a name for a socket";
        there.copy(address.sun_path, there.size());
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << there;
        ASSERT_EQ(::listen(listener, 1), 0);
    } else if (::mknod(there.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {  // as /dev/null
        GTEST_SKIP() << "cannot make a device here (needs the superuser)";
    }
    const CliRun r = run("-d " + path("drop") + " " + path("one.htm") + " " + path("site/a.htm"));
    struct stat left {};
    const bool stayed = ::lstat(there.c_str(), &left) == 0 && (left.st_mode & S_IFMT) == c.type;
    if (listener >= 0) {
        ::close(listener);
    }
    fs::remove(there);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "detagger-cli: cannot open " + there + " for writing: " + c.what +
                         " is there, not a file, which texts never go into\n");
    EXPECT_TRUE(stayed) << c.what << " was replaced";
    EXPECT_EQ(texts("drop"), std::vector<std::string>{"a.txt=a"});
}

INSTANTIATE_TEST_SUITE_P(Cases, NoFilesInsideDir, ::testing::ValuesIn(kNoFiles),
                         [](const ::testing::TestParamInfo<NoFileCase>& row) { return std::string(row.param.name); });

// A page that changes between the plan and its turn is opened without
// following its path anywhere new and without waiting: a page replaced by
// a FIFO, and a subfolder replaced by a link to other pages, are reported
// and skipped while the batch waits on its first input, a FIFO named on
// the command line (which is read, as named).
TEST_F(Batch, PagesChangedAfterThePlanAreReportedNotFollowed) {
    fs::create_directory(m_root / "elsewhere");
    writeFile("elsewhere/B.HTML", "<b>elsewhere</b>");
    const std::string feed = path("feed.htm");
    ASSERT_EQ(::mkfifo(feed.c_str(), 0644), 0);
    const std::string command = "timeout 20 " + std::string(DETAGGER_CLI) + " --threads 1 -r -d " + path("out") +
                                " " + feed + " " + path("site") + " 2>" + path("err.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    // The batch opens its first input once every page is planned.
    const int writer = ::open(feed.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    fs::remove(m_root / "site/a.htm");
    ASSERT_EQ(::mkfifo(path("site/a.htm").c_str(), 0644), 0);
    fs::rename(m_root / "site/sub", m_root / "site/sub.old");
    fs::create_directory_symlink("../elsewhere", m_root / "site/sub");
    ASSERT_EQ(::write(writer, "<p>fed</p>", 10), 10);
    ::close(writer);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string err = readFile(path("err.txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << ": " << err;
    EXPECT_EQ(err, "detagger-cli: cannot open " + path("site/a.htm") +
                       " for reading: it was replaced after its folder was read\n"
                       "detagger-cli: cannot open " + path("site/sub/B.HTML") +
                       " for reading: it was replaced after its folder was read\n"
                       "detagger-cli: cannot open " + path("site/sub/deeper/c.page.html") +
                       " for reading: No such file or directory\n");
    EXPECT_EQ(texts("out"), std::vector<std::string>{"feed.txt=fed"});
}

// A FIFO, a socket or a device with a page's name is reported and passed
// over, never opened (a FIFO would wait for a writer forever).
TEST_F(Batch, OnlyRegularFilesArePages) {
    ASSERT_EQ(::mkfifo(path("site/sub/b.htm").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", m_root / "site/zero.html");
    const std::string command = "timeout 20 " + std::string(DETAGGER_CLI) + " -r -d " + path("out") + " " +
                                path("site") + " 2>" + path("err.txt");
    const int raw = std::system(command.c_str());
    const std::string err = readFile(path("err.txt"));
    fs::remove(path("err.txt"));
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw << ": " << err;
    EXPECT_EQ(messageSet(err), messageSet("detagger-cli: " + path("site/zero.html") + ": is a device, not a file; skipped\n"
                                          "detagger-cli: " + path("site/sub/b.htm") + ": is a FIFO, not a file; skipped\n"));
    EXPECT_EQ(texts("out"), (std::vector<std::string>{"a.txt=a", "sub/B.txt=b&", "sub/deeper/c.page.txt=c"}));
}

// Every name the batch shows that holds something a terminal acts on (a
// C1 control, a raw 9B byte, a right-to-left override, a line feed) is
// quoted as a shell reads it back, each message on one line.
TEST_F(Batch, NamesATerminalWouldActOnAreQuoted) {
    for (const char* name : {"site/csi\xC2\x9B" "2J.htm", "site/raw\x9B.htm", "site/a\xE2\x80\xAEmth.htm"}) {
        ASSERT_EQ(::mkfifo(path(name).c_str(), 0644), 0) << name;
    }
    const CliRun r = run("-r -d " + path("out") + " " + path("site") + " '" + path("two\nlines.htm") + "'");
    EXPECT_EQ(r.status, 1);
    const std::string folder = "'" + m_root.string();
    EXPECT_EQ(r.err, "detagger-cli: " + folder + "/site/a'$'\\342\\200\\256''mth.htm': is a FIFO, not a file; skipped\n" +
                         "detagger-cli: " + folder + "/site/csi'$'\\302\\233''2J.htm': is a FIFO, not a file; skipped\n" +
                         "detagger-cli: " + folder + "/site/raw'$'\\233''.htm': is a FIFO, not a file; skipped\n" +
                         "detagger-cli: cannot open " + folder + "/two'$'\\n''lines.htm' for reading: No such file or directory\n");
    EXPECT_EQ(texts("out"), (std::vector<std::string>{"a.txt=a", "sub/B.txt=b&", "sub/deeper/c.page.txt=c"}));
}

// A tree far deeper than the descriptors the program may hold is walked
// whole: the walk keeps a few folders open, not one per level, and comes
// back up to a subfolder beside the deepest path.
TEST_F(Batch, DeepTreeIsWalkedWithFewDescriptors) {
    constexpr int kDepth = 300;
    fs::path folder = m_root / "tree";
    std::vector<std::string> expected;
    fs::path mirrored;
    for (int i = 0; i < kDepth; ++i) {
        std::string level = std::to_string(i);
        level.insert(0, 1, 'd');
        folder /= level;
        mirrored /= level;
        fs::create_directory(folder.parent_path());
        fs::create_directory(folder);
        if (i % 100 == 0 || i == kDepth - 1) {
            const std::string page = std::to_string(i);
            writeFile(fs::relative(folder / ("p" + page + ".htm"), m_root).string(), "<b>" + page + "</b>");
            expected.push_back((mirrored / ("p" + page + ".txt")).string() + "=" + page);
        }
    }
    // Walked after d1, the deepest path: from a folder the walk let go.
    fs::create_directory(m_root / "tree/d0/side");
    writeFile("tree/d0/side/s.htm", "side");
    expected.push_back("d0/side/s.txt=side");
    std::sort(expected.begin(), expected.end());
    const std::string command = "ulimit -n 32 && " + std::string(DETAGGER_CLI) + " -r -d " + path("out") + " " +
                                path("tree") + " 2>" + path("err.txt");
    const int raw = std::system(command.c_str());
    const std::string err = readFile(path("err.txt"));
    fs::remove(path("err.txt"));
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw << ": " << err.substr(0, 400);
    EXPECT_EQ(err.substr(0, 400), "");
    EXPECT_EQ(texts("out"), expected);
}

// With almost no descriptors and many threads, pages fail in many ways at
// once; every page not converted is still accounted for: named (or its
// text) in a message of its own, or counted in the message of the folder it was to go
// into.
TEST_F(Batch, EveryPageNotConvertedIsNamedOrCounted) {
    std::vector<std::string> pages;
    for (const char* folder : {"many/s1", "many/s2", "many/s3", "many/s3/deep"}) {
        fs::create_directories(m_root / folder);
        for (int i = 0; i < 6; ++i) {
            pages.push_back(std::string(folder) + "/p" + std::to_string(i) + ".htm");
            writeFile(pages.back(), "<b>" + std::to_string(i) + "</b>");
        }
    }
    const std::string command = "ulimit -n 12 && " + std::string(DETAGGER_CLI) + " --threads 64 -r -d " +
                                path("out") + " " + path("many") + " 2>" + path("err.txt");
    const int raw = std::system(command.c_str());
    const std::string err = readFile(path("err.txt"));
    fs::remove(path("err.txt"));
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) <= 1) << raw << ": " << err;
    std::size_t converted = 0;
    std::size_t named = 0;
    for (const std::string& page : pages) {
        const fs::path text = m_root / "out" / fs::path(page).lexically_relative("many").replace_extension(".txt");
        const bool written = fs::exists(text);
        // By the page, or by its text.
        const bool reported = err.find(path(page) + " ") != std::string::npos ||
                              err.find(utf8Name(text) + " ") != std::string::npos;
        EXPECT_FALSE(written && reported) << page << " was converted and reported";
        converted += written ? 1 : 0;
        named += reported ? 1 : 0;
    }
    std::size_t counted = 0;
    for (std::size_t at = err.find(" not converted\n"); at != std::string::npos;
         at = err.find(" not converted\n", at + 1)) {
        const std::size_t number = err.rfind("; ", at) + 2;
        counted += std::stoul(err.substr(number, err.find(' ', number) - number));
    }
    EXPECT_EQ(converted + named + counted, pages.size())
        << converted << " converted, " << named << " named, " << counted << " counted:\n" << err;
}

// DIR spelled as the current folder, whichever way.
class CurrentFolderSpellings : public Batch, public ::testing::WithParamInterface<const char*> {};

TEST_P(CurrentFolderSpellings, AreTheFolderItself) {
    fs::create_directories(m_root / "out/sub");
    const std::string command = "cd " + path("out") + " && " + DETAGGER_CLI + " -d " + GetParam() + " ../one.htm 2>" +
                                path("err.txt");
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile(path("err.txt"));
    EXPECT_EQ(readFile(path("out/one.txt")), kHeader + "one");
}

INSTANTIATE_TEST_SUITE_P(Cases, CurrentFolderSpellings, ::testing::Values(".", "./", "sub/..", "./sub/../"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                             return std::string(row.index == 0 ? "Dot" : row.index == 1 ? "DotSlash"
                                                : row.index == 2 ? "SubfolderDotDot" : "DotSubfolderDotDotSlash");
                         });

// The regular files below `folder`, counted through open folders, as no
// path longer than PATH_MAX can be opened whole.
int countFiles(int folder) {
    int count = 0;
    DIR* listing = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY));
    if (listing == nullptr) {
        return -1000;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW);
        if (S_ISDIR(info.st_mode)) {
            const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
            count += countFiles(sub);
            ::close(sub);
        } else if (S_ISREG(info.st_mode)) {
            ++count;
        }
    }
    ::closedir(listing);
    return count;
}

// Pages at six depths, the deepest two below paths longer than PATH_MAX:
// every one converted, into a mirror as deep.
TEST_F(Batch, PagesBelowPathsLongerThanPathMaxAreConverted) {
    fs::create_directory(m_root / "deep");
    int at = ::open(path("deep").c_str(), O_RDONLY | O_DIRECTORY);
    const std::string level(200, 'd');
    for (int depth = 0; depth < 36; ++depth) {
        if (depth % 6 == 0) {
            const int page = ::openat(at, "p.htm", O_WRONLY | O_CREAT, 0644);
            ASSERT_EQ(::write(page, "<b>deep</b>", 11), 11);
            ::close(page);
        }
        ASSERT_EQ(::mkdirat(at, level.c_str(), 0755), 0);
        const int next = ::openat(at, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(at);
        at = next;
    }
    ::close(at);
    const CliRun r = run("-r -d " + path("out") + " " + path("deep"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const int out = ::open(path("out").c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(countFiles(out), 6);
    ::close(out);
    // Cleaning up needs the same care.
    ASSERT_EQ(std::system(("cd " + path("deep") + " && rm -rf " + level + " && cd " + path("out") + " && rm -rf " +
                           level).c_str()),
              0);
}

// A batch interrupted at random moments, many files in flight: whatever
// the moment, no temporary file stays behind in DIR, the status shows the
// signal, and no message speaks of the files the interrupt removed. One
// input is a FIFO whose writer the test holds open, so the batch cannot
// end before the signal comes, however fast this machine converts.
TEST_F(Batch, InterruptedAtRandomMomentsLeavesNoTemporaryFile) {
    fs::create_directory(m_root / "big");
    const std::string page(64 * 1024, 'x');
    for (int i = 0; i < 400; ++i) {
        writeFile("big/p" + std::to_string(i) + ".htm", page);
    }
    const std::string feed = path("feed.htm");
    ASSERT_EQ(::mkfifo(feed.c_str(), 0644), 0);
    // Read and write: the open does not wait for the batch to read, and the
    // FIFO has a writer until the run is over.
    const int writer = ::open(feed.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "<p>fed", 6), 6);
    std::mt19937 random(20261222);
    for (int run = 0; run < 12; ++run) {
        const int signalNumber = run % 2 == 0 ? SIGINT : SIGTERM;
        const std::string err = path("err.txt");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(signalNumber, SIG_DFL);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(errFd, 2);
            ::close(writer);
            ::execl(DETAGGER_CLI, DETAGGER_CLI, "--sync", "--threads", "8", "-r", "-d", path("out").c_str(),
                    feed.c_str(), path("big").c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 120));
        ::kill(child, signalNumber);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::vector<std::string> left;
        std::error_code none;  // a signal before DIR was made leaves no DIR
        for (const auto& entry : fs::recursive_directory_iterator(m_root / "out", none)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
                left.push_back(name);
            }
        }
        EXPECT_EQ(left, std::vector<std::string>{}) << "run " << run;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber)
            << "run " << run << ": status " << status << ", " << readFile(err);
        EXPECT_EQ(readFile(err), "") << "run " << run;
        fs::remove_all(m_root / "out");
    }
    ::close(writer);
}

#ifndef _WIN32
// Run as a user the folder's permissions bind: as the superuser (as CI
// runs) the program runs as nobody, DIR being that user's.
TEST_F(Batch, UnreadableFolderIsReportedOthersConverted) {
    if (!canDropPrivileges()) {
        GTEST_SKIP() << "needs setpriv to run the program as a user permissions bind";
    }
    const Runner runner = unprivilegedRunner();
    DETAGGER_SKIP_UNLESS_REACHES(runner, m_root);
    fs::create_directory(m_root / "out");
    if (runner.otherThanTests) {
        ASSERT_EQ(::chown((m_root / "out").c_str(), runner.uid, runner.gid), 0);
    }
    fs::permissions(m_root / "site/sub", fs::perms::none);
    const std::string err = path("err.txt");
    const int raw = std::system((runner.prefix + DETAGGER_CLI + " -r -d " + path("out") + " " + path("site") +
                                 " 2>" + err).c_str());
    fs::permissions(m_root / "site/sub", fs::perms::owner_all);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
    const std::string message = readFile(err);
    EXPECT_NE(message.find("cannot read the folder " + path("site/sub") + ": Permission denied"), std::string::npos)
        << message;
    EXPECT_EQ(texts("out"), std::vector<std::string>{"a.txt=a"});
}
#endif

}  // namespace
}  // namespace detagger::testing
