// OUTPUT as the kernel decides it: what opening it for writing would refuse
// is refused before anything is converted, with the kernel's own reason;
// what it allows is replaced exactly where OUTPUT leads, by a file no one
// else could open while it was written, which then takes what the old file
// said about itself. Devices, pipes and mount points are written directly.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "fifo_writer.h"
#include "cli_fixture.h"
#include "other_user.h"

namespace detagger::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPage = "<p>new &amp; text</p>";
constexpr const char* kPageText = "new & text";
// Owns the planted link: neither the runner nor the owner of the folder.
constexpr uid_t kPlanter = 12345;

bool protectedSymlinks() {
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int value = 0;
    return (setting >> value) && value == 1;
}

class Output : public Cli {
protected:
    void SetUp() override {
        Cli::SetUp();
        m_runner = unprivilegedRunner();
        DETAGGER_SKIP_UNLESS_REACHES(m_runner, m_root);
        m_page = writeFile("page.htm", kPage);
    }

    // Makes `name` the runner's, as its own files are.
    void own(const std::string& name) const {
        if (m_runner.otherThanTests) {
            ASSERT_EQ(::lchown(path(name).c_str(), m_runner.uid, m_runner.gid), 0) << name;
        }
    }

    // detagger-cli PAGE OUTPUT as the runner; standard error captured.
    CliRun runAsRunner(const std::string& output, const std::string& before = "") {
        const std::string err = path("err.txt");
        const std::string command = before + m_runner.prefix + DETAGGER_CLI + " " + m_page + " " + output +
                                    " >/dev/null 2>" + err;
        const int raw = std::system(command.c_str());
        CliRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", readFile(err)};
        fs::remove(err);
        return r;
    }

    Runner m_runner;
    std::string m_page;
};

// What a case leaves for the test to check: OUTPUT, the message it gets,
// and a file that must keep its bytes.
struct Planted {
    std::string output;
    std::string message;
    std::string guarded;
    std::string guardedBytes;
};

struct RefusalCase {
    const char* name;
    bool needsSecondUser;
    Planted (*plant)(Output& test);
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class OutputRefusals : public Output, public ::testing::WithParamInterface<RefusalCase> {
public:
    using Output::own;
    using Output::path;
    using Output::writeFile;
    using Output::m_runner;
};

const RefusalCase kRefusals[] = {
    // Another user's link in a sticky, world-writable folder, aimed at the
    // runner's own 0600 file: cp and ">" are refused there.
    {"PlantedLinkInAStickyFolder", true,
     [](Output& t) {
         auto& test = static_cast<OutputRefusals&>(t);
         fs::create_directory(test.path("home"));
         fs::permissions(test.path("home"), fs::perms::owner_all);
         const std::string notes = test.writeFile("home/notes.txt", "secret");
         fs::permissions(notes, fs::perms::owner_read | fs::perms::owner_write);
         test.own("home");
         test.own("home/notes.txt");
         fs::create_directory(test.path("shared"));
         fs::permissions(test.path("shared"), fs::perms::all | fs::perms::sticky_bit);
         fs::create_symlink(notes, test.path("shared/report.txt"));
         EXPECT_EQ(::lchown(test.path("shared/report.txt").c_str(), kPlanter, kPlanter), 0);
         const std::string out = test.path("shared/report.txt");
         return Planted{out, "cannot open " + out + " for writing: Permission denied", notes, "secret"};
     }},
    // In the runner's own folder, where it may add and rename files.
    {"ReadOnlyOutput", false,
     [](Output& t) {
         auto& test = static_cast<OutputRefusals&>(t);
         fs::create_directory(test.path("mine"));
         test.own("mine");
         const std::string out = test.writeFile("mine/out.txt", "earlier");
         test.own("mine/out.txt");
         fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return Planted{out, "cannot open " + out + " for writing: Permission denied", out, "earlier"};
     }},
    // The folder lets the runner's group add files; the file is not theirs.
    {"AnotherUsersFileInAGroupWritableFolder", true,
     [](Output& t) {
         auto& test = static_cast<OutputRefusals&>(t);
         fs::create_directory(test.path("team"));
         EXPECT_EQ(::chown(test.path("team").c_str(), 0, test.m_runner.gid), 0);
         fs::permissions(test.path("team"), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                                fs::perms::others_exec);
         const std::string out = test.writeFile("team/theirs.txt", "theirs");
         fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
         return Planted{out, "cannot open " + out + " for writing: Permission denied", out, "theirs"};
     }},
    {"LinkLoop", false,
     [](Output& t) {
         auto& test = static_cast<OutputRefusals&>(t);
         fs::create_symlink("loop-b.txt", test.path("loop-a.txt"));
         fs::create_symlink("loop-a.txt", test.path("loop-b.txt"));
         const std::string out = test.path("loop-a.txt");
         return Planted{out, "cannot open " + out + " for writing: Too many levels of symbolic links", "", ""};
     }},
    // The runner may write the file but not add one beside it: writing in
    // place could leave a cut-off text where the earlier one was.
    {"NoTemporaryFileBeside", false,
     [](Output& t) {
         auto& test = static_cast<OutputRefusals&>(t);
         fs::create_directory(test.path("locked"));
         const std::string out = test.writeFile("locked/out.txt", "earlier");
         test.own("locked/out.txt");
         if (!test.m_runner.otherThanTests) {
             fs::permissions(test.path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
         }
         return Planted{out, "cannot create a temporary file beside " + out + ": Permission denied", out,
                        "earlier"};
     }},
};

TEST_P(OutputRefusals, AreTheKernelsAndComeBeforeAnyText) {
    const RefusalCase& c = GetParam();
    if (c.needsSecondUser && !m_runner.otherThanTests) {
        GTEST_SKIP() << "needs a second user: run the tests as the superuser";
    }
    if (std::string(c.name) == "PlantedLinkInAStickyFolder" && !protectedSymlinks()) {
        GTEST_SKIP() << "fs.protected_symlinks is not 1 here: the kernel follows such links";
    }
    const Planted planted = c.plant(*this);
    const fs::path folder = fs::path(planted.output).parent_path();
    const std::vector<std::string> before = entries(fs::relative(folder, m_root).string());
    const CliRun r = runAsRunner(planted.output);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "detagger-cli: " + planted.message + "\n");
    if (!planted.guarded.empty()) {
        EXPECT_EQ(readFile(planted.guarded), planted.guardedBytes);
    }
    EXPECT_EQ(entries(fs::relative(folder, m_root).string()), before) << "nothing added or replaced";
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

// The temporary text is the runner's alone from the moment it exists, even
// where OUTPUT is readable by all or, new, will be once complete: its mode
// is looked at while the run waits for more input.
class TemporaryFiles : public Output, public ::testing::WithParamInterface<bool> {};

TEST_P(TemporaryFiles, AreTheirOwnersAloneFromTheirCreation) {
    const bool replacing = GetParam();
    const std::string out = replacing ? writeFile("out.txt", "earlier") : path("out.txt");
    if (replacing) {
        own("out.txt");
        fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read);
    }
    fs::permissions(m_root, fs::perms::all);  // the runner may add files here
    const std::string fifo = path("in.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string command =
        "umask 022; " + m_runner.prefix + DETAGGER_CLI + " " + fifo + " " + out + " 2>/dev/null";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    const int feed = openFifoWriter(fifo);
    ASSERT_GE(feed, 0) << "the program under test never opened " << fifo;
    ASSERT_EQ(::write(feed, "<p>partial", 10), 10);
    std::string temporary;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (temporary.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : entries()) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
                temporary = path(name);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(temporary.empty()) << "no temporary file appeared";
    struct stat info {};
    ASSERT_EQ(::lstat(temporary.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, m_runner.uid);
    if (m_runner.otherThanTests) {
        // And a third user cannot open it.
        const pid_t prober = ::fork();
        if (prober == 0) {
            if (::setgid(kPlanter) != 0 || ::setuid(kPlanter) != 0) {
                std::_Exit(2);
            }
            std::_Exit(::open(temporary.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1);
        }
        int probed = 0;
        ::waitpid(prober, &probed, 0);
        EXPECT_TRUE(WIFEXITED(probed) && WEXITSTATUS(probed) == 0) << "another user opened the temporary file";
    }
    ASSERT_EQ(::write(feed, "</p>", 4), 4);
    ::close(feed);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(::lstat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << "the complete text takes OUTPUT's mode, or a new file's";
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryFiles, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& row) {
    return std::string(row.param ? "ReplacingAFile" : "MakingANewFile");
});

std::optional<std::string> attribute(const std::string& file, const char* name) {
    std::vector<char> value(4096);
    const ssize_t n = ::getxattr(file.c_str(), name, value.data(), value.size());
    if (n < 0) {
        return std::nullopt;
    }
    return std::string(value.data(), static_cast<std::size_t>(n));
}

// A new OUTPUT, once complete, takes the mode every new file takes here:
// 0666 less the umask, as cp and ">" give it. The same by each road that
// writes a file: INPUT OUTPUT, standard input into a file, and -d DIR.
struct NewFileCase {
    const char* name;
    const char* umask;
    const char* arguments;  // {page} and {out} (a folder the runner owns) are filled in
    const char* text;       // where the text goes, below {out}
    mode_t mode;
};

void PrintTo(const NewFileCase& c, std::ostream* os) { *os << c.name; }

const NewFileCase kNewFiles[] = {
    {"FileUnderUmask022", "022", "{page} {out}/new.txt", "new.txt", 0644},
    {"FileUnderUmask077", "077", "{page} {out}/new.txt", "new.txt", 0600},
    {"StandardInputUnderUmask027", "027", "- {out}/new.txt <{page}", "new.txt", 0640},
    {"BatchUnderUmask002", "002", "-d {out}/texts {page}", "texts/page.txt", 0664},
};

class NewFiles : public Output, public ::testing::WithParamInterface<NewFileCase> {};

TEST_P(NewFiles, TakeTheModeTheUmaskGives) {
    const NewFileCase& c = GetParam();
    fs::create_directory(path("mine"));
    own("mine");
    std::string arguments = c.arguments;
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{page}", m_page}, {"{out}", path("mine")}}) {
        for (std::size_t at = arguments.find(key); at != std::string::npos; at = arguments.find(key)) {
            arguments.replace(at, key.size(), value);
        }
    }
    const std::string err = path("err.txt");
    const std::string command =
        "umask " + std::string(c.umask) + "; " + m_runner.prefix + DETAGGER_CLI + " " + arguments + " 2>" + err;
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile(err);
    struct stat info {};
    ASSERT_EQ(::stat(path("mine/" + std::string(c.text)).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(info.st_uid, m_runner.uid);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewFiles, ::testing::ValuesIn(kNewFiles),
                         [](const ::testing::TestParamInfo<NewFileCase>& row) { return std::string(row.param.name); });

// In a folder with a default ACL the umask does not count: the new text
// takes what a file the shell creates there takes, ACL included.
TEST_F(Output, NewFileInAFolderWithADefaultAclTakesWhatTheShellGives) {
    fs::create_directory(path("shared"));
    own("shared");
    const std::string folder = path("shared");
    const std::string setup = "setfacl -d -m u:" + std::to_string(kPlanter) + ":rw,g::r,o::- " + folder + " 2>/dev/null";
    if (std::system(setup.c_str()) != 0) {
        GTEST_SKIP() << "no setfacl (Debian's acl) or no ACLs on this file system";
    }
    const std::string shell = "umask 077; " + m_runner.prefix + "sh -c ': > " + folder + "/by-shell.txt'";
    ASSERT_EQ(std::system(shell.c_str()), 0);
    const CliRun r = runAsRunner(folder + "/by-cli.txt", "umask 077; ");
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat byShell {};
    struct stat byCli {};
    ASSERT_EQ(::stat((folder + "/by-shell.txt").c_str(), &byShell), 0);
    ASSERT_EQ(::stat((folder + "/by-cli.txt").c_str(), &byCli), 0);
    EXPECT_EQ(byCli.st_mode & 07777, byShell.st_mode & 07777);
    EXPECT_EQ(attribute(folder + "/by-cli.txt", "system.posix_acl_access"),
              attribute(folder + "/by-shell.txt", "system.posix_acl_access"));
    EXPECT_NE(byShell.st_mode & 07777, 0600u) << "the case shows nothing: the ACL gave what the umask gives";
}

// OUTPUT spelled with a trailing slash names a folder: refused with the
// system's reason before anything is converted, as cp and the shell refuse
// it, and no file is made under the name without the slash.
struct SlashCase {
    const char* name;
    const char* output;  // relative to the test folder
    const char* reason;
};

void PrintTo(const SlashCase& c, std::ostream* os) { *os << c.name; }

const SlashCase kSlashes[] = {
    {"NothingThere", "nonexist/", "Not a directory"},
    {"NothingThereTwoSlashes", "nonexist//", "Not a directory"},
    {"AFile", "file.txt/", "Not a directory"},
    {"AFolder", "folder/", "Is a directory"},
};

class TrailingSlashes : public Output, public ::testing::WithParamInterface<SlashCase> {};

TEST_P(TrailingSlashes, AreRefusedBeforeConverting) {
    const SlashCase& c = GetParam();
    writeFile("file.txt", "earlier");
    fs::create_directory(path("folder"));
    const std::vector<std::string> before = entries();
    const CliRun r = run(m_page + " " + path(c.output));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "detagger-cli: cannot open " + path(c.output) + " for writing: " + c.reason + "\n");
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(entries("folder"), std::vector<std::string>{});
    EXPECT_EQ(readFile(path("file.txt")), "earlier");
}

INSTANTIATE_TEST_SUITE_P(Cases, TrailingSlashes, ::testing::ValuesIn(kSlashes),
                         [](const ::testing::TestParamInfo<SlashCase>& row) { return std::string(row.param.name); });


// An ACL that lets one more user read a 0600 file, and an attribute of the
// user's own: the replaced file keeps both, and its mode means what the
// ACL means (the mask is not taken for the group's bits).
TEST_F(Output, AclsAndAttributesAreKept) {
    const std::string out = writeFile("out.txt", "earlier");
    own("out.txt");
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(m_root, fs::perms::all);
    const std::string setup = "setfacl -m u:" + std::to_string(kPlanter) + ":r " + out +
                              " 2>/dev/null && setfattr -n user.origin -v kept " + out + " 2>/dev/null";
    if (std::system(setup.c_str()) != 0) {
        GTEST_SKIP() << "no setfacl/setfattr (Debian's acl and attr) or no ACLs on this file system";
    }
    const std::optional<std::string> acl = attribute(out, "system.posix_acl_access");
    ASSERT_TRUE(acl);
    struct stat before {};
    ASSERT_EQ(::stat(out.c_str(), &before), 0);

    const CliRun r = runAsRunner(out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(out).find(kPageText), std::string::npos);
    EXPECT_EQ(attribute(out, "system.posix_acl_access"), acl);
    EXPECT_EQ(attribute(out, "user.origin"), std::optional<std::string>("kept"));
    struct stat after {};
    ASSERT_EQ(::stat(out.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
}

// A file mounted over OUTPUT cannot be renamed over: it is written
// directly, as cp writes it, and the run succeeds.
TEST_F(Output, MountPointIsWrittenDirectly) {
    const std::string source = writeFile("source.txt", "earlier");
    const std::string out = writeFile("out.txt", "covered");
    if (::mount(source.c_str(), out.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot bind-mount a file here (needs the superuser)";
    }
    const std::string err = path("err.txt");
    const int raw = std::system((std::string(DETAGGER_CLI) + " " + m_page + " " + out + " 2>" + err).c_str());
    const std::string written = readFile(out);
    ::umount(out.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile(err);
    EXPECT_NE(written.find(kPageText), std::string::npos);
    EXPECT_NE(readFile(source).find(kPageText), std::string::npos);
    EXPECT_EQ(readFile(out), "covered");
}

struct DirectCase {
    const char* name;
    const char* script;  // bash; {cli}, {page} and {got} are filled in
};

void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.name; }

// OUTPUT names of the standard output and of pipes: written directly.
const DirectCase kDirect[] = {
    {"DevStdoutIntoAPipe", "set -o pipefail; {cli} {page} /dev/stdout | cat > {got}"},
    {"DevFdIntoAPipe", "set -o pipefail; {cli} {page} /dev/fd/3 3>&1 >/dev/null | cat > {got}"},
    {"ProcessSubstitution", "{cli} {page} >(cat > {got}); s=$?; wait $!; exit $s"},
};

class DirectOutputs : public Output, public ::testing::WithParamInterface<DirectCase> {};

TEST_P(DirectOutputs, AreOpenedAndWritten) {
    std::string script = GetParam().script;
    const std::string got = path("got.txt");
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{cli}", DETAGGER_CLI},
                                     {"{page}", m_page},
                                     {"{got}", got}}) {
        for (std::size_t at = script.find(key); at != std::string::npos; at = script.find(key)) {
            script.replace(at, key.size(), value);
        }
    }
    const std::string err = path("err.txt");
    const int raw = std::system(("bash -c '" + script + "' 2>" + err).c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile(err);
    const std::string text = readFile(got);
    EXPECT_EQ(text.substr(text.size() < 10 ? 0 : text.size() - 10), kPageText);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectOutputs, ::testing::ValuesIn(kDirect),
                         [](const ::testing::TestParamInfo<DirectCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace detagger::testing
