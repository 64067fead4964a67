// The window's rules, run without a window: choosing, refusing one file in
// both roles, re-opening after a run, failed choices and failed runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "conversion_model.h"
#include "convert_in_memory.h"
#include "posix_only.h"
#include "temp_folder.h"

namespace detagger::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPage = "<p>Caf&eacute; <a href=\"menu.htm\">Menu</a>";
constexpr const char* kBody = "Caf\xE9 [ menu.htm ]Menu";
const std::string kHeader =
    "+-----------------------------------------------------------------+\r\n"
    "|             Converted from HTML to text by Detagger             |\r\n"
    "+-----------------------------------------------------------------+\r\n"
    "\r\n";

using Kind = Outcome::Kind;

class Model : public TempFolder {
protected:
    ConversionModel model;
};

TEST_F(Model, ChoosingAgainTakesTheNewFileAndConvertReadsIt) {
    const std::string first = writeFile("first.htm", "first");
    const std::string second = writeFile("second.htm", kPage);
    const std::string out = path("out.txt");
    EXPECT_EQ(model.choose(FileRole::Input, first, Durability::Synced).kind, Kind::Chosen);
    EXPECT_EQ(model.choose(FileRole::Output, out, Durability::Synced).kind, Kind::Chosen);
    EXPECT_EQ(model.choose(FileRole::Input, second, Durability::Synced).kind, Kind::Chosen);
    EXPECT_EQ(model.chosen(FileRole::Input), second);
    const Outcome converted = model.convert(programPlan(true));
    EXPECT_EQ(converted.kind, Kind::Converted);
    EXPECT_EQ(converted.files.input, second);
    EXPECT_EQ(converted.files.output, out);
    EXPECT_EQ(readFile(out), kHeader + kBody);
}

TEST_F(Model, ChoosingTheOutputEmptiesItAtOnce) {
    const std::string out = writeFile("out.txt", "earlier conversion");
    EXPECT_EQ(model.choose(FileRole::Output, out, Durability::Synced).kind, Kind::Chosen);
    EXPECT_EQ(fs::file_size(out), 0u);
}

// The output is made when it is chosen, as any program makes a file: a new
// one takes 0666 less the umask.
TEST_F(Model, NewOutputTakesTheModeTheUmaskGives) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a umask";
#else
    const mode_t earlier = ::umask(027);
    const Outcome chosen = model.choose(FileRole::Output, path("new.txt"), Durability::Synced);
    ::umask(earlier);
    ASSERT_EQ(chosen.kind, Kind::Chosen);
    struct stat info {};
    ASSERT_EQ(::stat(path("new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
}

TEST_F(Model, ChecksComeBeforeAnythingIsWritten) {
    EXPECT_EQ(model.convert(programPlan(true)).kind, Kind::MissingInput);
    const std::string out = path("out.txt");
    ASSERT_EQ(model.choose(FileRole::Output, out, Durability::Synced).kind, Kind::Chosen);
    EXPECT_EQ(model.convert(programPlan(true)).kind, Kind::MissingInput);
    EXPECT_EQ(fs::file_size(out), 0u);

    ConversionModel inputOnly;
    ASSERT_EQ(inputOnly.choose(FileRole::Input, writeFile("in.htm", kPage), Durability::Synced).kind, Kind::Chosen);
    EXPECT_EQ(inputOnly.convert(programPlan(true)).kind, Kind::MissingOutput);
    EXPECT_FALSE(inputOnly.hasConverted());
}

TEST_F(Model, OneFileInBothRolesIsRefusedEitherWay) {
    DETAGGER_POSIX_ONLY("symbolic links without special rights");
    const std::string page = writeFile("page.htm", kPage);
    fs::create_symlink(page, path("alias.htm"));
    for (const FileRole first : {FileRole::Input, FileRole::Output}) {
        const FileRole second = first == FileRole::Input ? FileRole::Output : FileRole::Input;
        ConversionModel fresh;
        ASSERT_EQ(fresh.choose(first, first == FileRole::Input ? page : writeFile("out.txt", ""), Durability::Synced).kind,
                  Kind::Chosen);
        const std::string other = first == FileRole::Input ? path("alias.htm") : path("out.txt");
        const Outcome refused = fresh.choose(second, other, Durability::Synced);
        EXPECT_EQ(refused.kind, Kind::RefusedSameFile);
        EXPECT_EQ(refused.path, other);
        EXPECT_TRUE(fresh.chosen(second).empty());
    }
    EXPECT_EQ(readFile(page), kPage);
}

TEST_F(Model, ConvertAgainReopensBothFiles) {
    const std::string in = writeFile("in.htm", kPage);
    const std::string out = path("out.txt");
    model.choose(FileRole::Input, in, Durability::Synced);
    model.choose(FileRole::Output, out, Durability::Synced);
    ASSERT_EQ(model.convert(programPlan(true)).kind, Kind::Converted);
    EXPECT_TRUE(model.hasConverted());
    ASSERT_EQ(model.convert(programPlan(true)).kind, Kind::Converted);
    EXPECT_EQ(readFile(out), kHeader + kBody) << "one header: the output was replaced";

    const std::string next = writeFile("next.htm", "<b>next</b>");
    model.choose(FileRole::Input, next, Durability::Synced);
    ASSERT_EQ(model.convert(programPlan(false)).kind, Kind::Converted);
    EXPECT_EQ(readFile(out), kHeader + "next");
}

TEST_F(Model, ReopenRefusesAnOutputThatBecameTheInput) {
    DETAGGER_POSIX_ONLY("symbolic links without special rights");
    const std::string in = writeFile("in.htm", kPage);
    const std::string out = path("out.txt");
    model.choose(FileRole::Input, in, Durability::Synced);
    model.choose(FileRole::Output, out, Durability::Synced);
    ASSERT_EQ(model.convert(programPlan(true)).kind, Kind::Converted);
    fs::remove(out);
    fs::create_symlink(in, out);
    EXPECT_EQ(model.convert(programPlan(true)).kind, Kind::RefusedSameFile);
    EXPECT_EQ(readFile(in), kPage);
}

TEST_F(Model, FailedRunIsReportedAgainOnTheNextConvert) {
    DETAGGER_POSIX_ONLY("/dev/full");
    model.choose(FileRole::Input, writeFile("in.htm", kPage), Durability::Synced);
    model.choose(FileRole::Output, "/dev/full", Durability::Synced);
    for (int run = 0; run < 2; ++run) {
        const Outcome failed = model.convert(programPlan(true));
        ASSERT_EQ(failed.kind, Kind::Failed);
        ASSERT_TRUE(failed.error.has_value());
        EXPECT_EQ(failed.error->path(), "/dev/full");
        EXPECT_EQ(failed.error->operation(), FileOperation::Writing);
        EXPECT_EQ(failed.output, Outcome::Output::Untouched) << "a device is not emptied";
    }
}

TEST_F(Model, FailedRunEmptiesAnOutputItHadWritten) {
    const std::string in = writeFile("in.htm", std::string(std::size_t{4} << 20, 'x'));
    const std::string out = path("out.txt");
    ConversionModel small(4096);
    small.choose(FileRole::Input, in, Durability::Synced);
    small.choose(FileRole::Output, out, Durability::Synced);
    fs::resize_file(in, std::size_t{3} << 20);
    const Outcome failed = small.convert(planOf(true));
    ASSERT_EQ(failed.kind, Kind::Failed);
    EXPECT_EQ(failed.error->reason(), "the file changed while it was read");
    EXPECT_EQ(failed.output, Outcome::Output::Emptied);
    EXPECT_EQ(fs::file_size(out), 0u);
}

struct FailedChoice {
    const char* name;
    FileRole role;
    const char* failing;  // inside the test folder
    FileOperation operation;
};

void PrintTo(const FailedChoice& c, std::ostream* os) { *os << c.name; }

class FailedChoices : public Model, public ::testing::WithParamInterface<FailedChoice> {};

TEST_P(FailedChoices, KeepTheEarlierChoiceOpen) {
    const FailedChoice& c = GetParam();
    fs::create_directory(m_root / "folder");
    const std::string in = writeFile("in.htm", kPage);
    const std::string out = path("out.txt");
    model.choose(FileRole::Input, in, Durability::Synced);
    model.choose(FileRole::Output, out, Durability::Synced);
    const std::string bad = path(c.failing);
    const Outcome failed = model.choose(c.role, bad, Durability::Synced);
    ASSERT_EQ(failed.kind, Kind::Failed);
    EXPECT_EQ(failed.error->path(), bad);
    EXPECT_EQ(failed.error->operation(), c.operation);
    EXPECT_EQ(model.chosen(c.role), c.role == FileRole::Input ? in : out);
    EXPECT_EQ(model.convert(programPlan(true)).kind, Kind::Converted);
    EXPECT_EQ(readFile(out), kHeader + kBody);
}

const FailedChoice kFailedChoices[] = {
    {"InputThatDoesNotExist", FileRole::Input, "missing.htm", FileOperation::OpenForReading},
    {"OutputInAMissingFolder", FileRole::Output, "no-folder/out.txt", FileOperation::OpenForWriting},
    {"OutputThatIsAFolder", FileRole::Output, "folder", FileOperation::OpenForWriting},
};

INSTANTIATE_TEST_SUITE_P(Cases, FailedChoices, ::testing::ValuesIn(kFailedChoices),
                         [](const ::testing::TestParamInfo<FailedChoice>& row) { return std::string(row.param.name); });

// Between the choice and Convert the paths may come to name other files:
// the output removed, its folder removed or another file renamed over it,
// the input saved anew by rename (as editors save) or removed. Convert
// follows the paths the user chose, or says why it cannot; it never calls
// a text converted that is not where the output path leads.
struct MovedFile {
    const char* name;
    void (*move)(const fs::path& root);
    Kind kind;
    const char* text;        // Converted: the body the output path holds
    FileOperation operation;  // Failed: what failed, on which role's path
    FileRole role;
};

void PrintTo(const MovedFile& c, std::ostream* os) { *os << c.name; }

void replaceByRename(const fs::path& target, const std::string& bytes) {
    const fs::path fresh = target.parent_path() / "fresh.tmp";
    std::ofstream(fresh, std::ios::binary) << bytes;
    fs::rename(fresh, target);
}

const MovedFile kMovedFiles[] = {
    {"OutputRemoved", [](const fs::path& root) { fs::remove(root / "sub/out.txt"); }, Kind::Converted, kBody,
     FileOperation::Writing, FileRole::Output},
    {"OutputRenamedOver", [](const fs::path& root) { replaceByRename(root / "sub/out.txt", "another file"); },
     Kind::Converted, kBody, FileOperation::Writing, FileRole::Output},
    {"OutputFolderRemoved", [](const fs::path& root) { fs::remove_all(root / "sub"); }, Kind::Failed, "",
     FileOperation::OpenForWriting, FileRole::Output},
    {"InputSavedAnewByRename", [](const fs::path& root) { replaceByRename(root / "in.htm", "<b>saved</b> again"); },
     Kind::Converted, "saved again", FileOperation::Reading, FileRole::Input},
    {"InputRemoved", [](const fs::path& root) { fs::remove(root / "in.htm"); }, Kind::Failed, "",
     FileOperation::OpenForReading, FileRole::Input},
};

class MovedFiles : public Model, public ::testing::WithParamInterface<MovedFile> {};

TEST_P(MovedFiles, AreFollowedByTheirPathsAtConvert) {
    DETAGGER_POSIX_ONLY("removing and renaming over a file that is open");
    const MovedFile& c = GetParam();
    const std::string in = writeFile("in.htm", kPage);
    fs::create_directory(m_root / "sub");
    const std::string out = path("sub/out.txt");
    ASSERT_EQ(model.choose(FileRole::Input, in, Durability::Synced).kind, Kind::Chosen);
    ASSERT_EQ(model.choose(FileRole::Output, out, Durability::Synced).kind, Kind::Chosen);
    c.move(m_root);
    const Outcome outcome = model.convert(programPlan(true));
    ASSERT_EQ(outcome.kind, c.kind);
    if (c.kind == Kind::Converted) {
        EXPECT_EQ(readFile(out), kHeader + c.text);
    } else {
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->path(), c.role == FileRole::Input ? in : out);
        EXPECT_EQ(outcome.error->operation(), c.operation);
        EXPECT_EQ(outcome.error->reason(), "No such file or directory");
        EXPECT_FALSE(fs::exists(out) && fs::file_size(out) > 0) << "a text where no run completed";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MovedFiles, ::testing::ValuesIn(kMovedFiles),
                         [](const ::testing::TestParamInfo<MovedFile>& row) { return std::string(row.param.name); });

// A sink that removes its own file when the run first writes into it: the
// output goes while the run is under way.
class RemovedWhileWritten final : public ByteSink {
public:
    explicit RemovedWhileWritten(std::unique_ptr<ByteSink> sink) : m_sink(std::move(sink)) {}
    void write(const char* data, std::size_t size) override {
        if (!m_removed) {
            m_removed = true;
            fs::remove(filePath(m_sink->name()));
        }
        m_sink->write(data, size);
    }
    void close() override { m_sink->close(); }
    const std::string& name() const override { return m_sink->name(); }
    std::optional<FileIdentity> identity() const override { return m_sink->identity(); }

private:
    std::unique_ptr<ByteSink> m_sink;
    bool m_removed = false;
};

// The output removed while the run writes it: checked again after the run,
// the run is a failure, not "succesfully converted".
TEST_F(Model, OutputRemovedDuringTheRunIsNoSuccess) {
#ifdef _WIN32
    GTEST_SKIP() << "needs removing a file that is open";
#else
    ConversionModel watched(ConversionChannels::kDefaultBufferSize, [](const std::string& path, Durability durability) {
        return std::make_unique<RemovedWhileWritten>(openFileSink(path, durability));
    });
    const std::string out = path("out.txt");
    ASSERT_EQ(watched.choose(FileRole::Input, writeFile("in.htm", kPage), Durability::Synced).kind, Kind::Chosen);
    ASSERT_EQ(watched.choose(FileRole::Output, out, Durability::Synced).kind, Kind::Chosen);
    const Outcome outcome = watched.convert(programPlan(true));
    ASSERT_EQ(outcome.kind, Kind::Failed);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->path(), out);
    EXPECT_EQ(outcome.error->operation(), FileOperation::Writing);
    EXPECT_EQ(outcome.error->reason(), "No such file or directory");
#endif
}

// Every output the model converts into is opened as the run's plan says,
// the one opened at the choice and the ones a later run opens afresh, and
// so is the emptying after a failed run: a synchronised run's success
// comes only once the text is on the disk.
class ModelOutput : public TempFolder {};

TEST_F(ModelOutput, EveryOutputIsOpenedWithThePlansDurability) {
    for (const Durability asked : {Durability::Synced, Durability::Buffered}) {
        SCOPED_TRACE(asked == Durability::Synced ? "synced" : "buffered");
        std::vector<Durability> opened;
        ConversionModel watched(ConversionChannels::kDefaultBufferSize,
                                [&](const std::string& path, Durability durability) {
                                    opened.push_back(durability);
                                    return openFileSink(path, durability);
                                });
        RunPlan plan = programPlan(true);
        plan.durability = asked;
        const std::string in = writeFile("page.htm", kPage);
        const std::string out = path("out.txt");
        ASSERT_EQ(watched.choose(FileRole::Input, in, asked).kind, Kind::Chosen);
        ASSERT_EQ(watched.choose(FileRole::Output, out, asked).kind, Kind::Chosen);
        ASSERT_EQ(watched.convert(plan).kind, Kind::Converted);
        ASSERT_EQ(watched.convert(plan).kind, Kind::Converted);
        EXPECT_EQ(readFile(out), kHeader + kBody);
        ASSERT_EQ(opened.size(), 2u) << "the choice and the second run's re-opening";
        for (const Durability durability : opened) {
            EXPECT_EQ(durability, asked);
        }
    }
}

TEST_F(ModelOutput, AFailedRunEmptiesItsOutputThroughTheOpenerAsThePlanSays) {
    std::vector<Durability> opened;
    ConversionModel watched(4096, [&](const std::string& path, Durability durability) {
        opened.push_back(durability);
        return openFileSink(path, durability);
    });
    const std::string in = writeFile("in.htm", std::string(std::size_t{4} << 20, 'x'));
    const std::string out = path("out.txt");
    ASSERT_EQ(watched.choose(FileRole::Input, in, Durability::Synced).kind, Kind::Chosen);
    ASSERT_EQ(watched.choose(FileRole::Output, out, Durability::Synced).kind, Kind::Chosen);
    fs::resize_file(in, std::size_t{3} << 20);
    RunPlan plan = planOf(true);
    plan.durability = Durability::Synced;
    const Outcome failed = watched.convert(plan);
    ASSERT_EQ(failed.kind, Kind::Failed);
    EXPECT_EQ(failed.output, Outcome::Output::Emptied);
    EXPECT_EQ(fs::file_size(out), 0u);
    EXPECT_EQ(opened, (std::vector<Durability>{Durability::Synced, Durability::Synced}))
        << "the choice, then the emptying";
}

#ifndef _WIN32
// Waits up to ten seconds for `call`; past that, `unblock` lets it end and
// the test fails: the window would have frozen.
template <typename Call>
Outcome withinTenSeconds(Call call, const std::string& fifo, const char* what) {
    std::future<Outcome> pending = std::async(std::launch::async, call);
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << what << " waited on a program at the FIFO's other end";
        ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
    }
    return pending.get();
}
#endif

// A pipe is refused in either role, at once, whether or not a program holds
// its other end: waiting for that program would freeze the window (Quit and
// the close box could not act), and not waiting would report as converted
// a text nobody received. The earlier choice stands and converts; a pipe
// put at a chosen path later is refused when the run opens it again.
TEST_F(Model, APipeIsRefusedInEitherRoleWithoutWaiting) {
#ifdef _WIN32
    GTEST_SKIP() << "needs FIFOs";
#else
    const std::string in = writeFile("in.htm", kPage);
    const std::string out = path("out.txt");
    ASSERT_EQ(model.choose(FileRole::Input, in, Durability::Synced).kind, Kind::Chosen);
    ASSERT_EQ(model.choose(FileRole::Output, out, Durability::Synced).kind, Kind::Chosen);
    const std::string fifo = path("pipe.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto expectRefused = [&](const Outcome& outcome, FileOperation operation, const char* what) {
        ASSERT_EQ(outcome.kind, Kind::Failed) << what;
        ASSERT_TRUE(outcome.error) << what;
        EXPECT_EQ(outcome.error->path(), fifo) << what;
        EXPECT_EQ(outcome.error->operation(), operation) << what;
        EXPECT_EQ(outcome.error->reason(), kPipeRefused) << what;
    };
    for (const bool otherEndOpen : {false, true}) {
        SCOPED_TRACE(otherEndOpen ? "another program holds the other end" : "nothing at the other end");
        const int other = otherEndOpen ? ::open(fifo.c_str(), O_RDWR) : -1;
        expectRefused(withinTenSeconds([&] { return model.choose(FileRole::Input, fifo, Durability::Synced); }, fifo,
                                       "choosing the input"),
                      FileOperation::OpenForReading, "input");
        expectRefused(withinTenSeconds([&] { return model.choose(FileRole::Output, fifo, Durability::Synced); },
                                       fifo, "choosing the output"),
                      FileOperation::OpenForWriting, "output");
        if (other >= 0) {
            ::close(other);
        }
        EXPECT_EQ(model.chosen(FileRole::Input), in);
        EXPECT_EQ(model.chosen(FileRole::Output), out);
        EXPECT_EQ(withinTenSeconds([&] { return model.convert(programPlan(true)); }, fifo, "Convert").kind,
                  Kind::Converted);
        EXPECT_EQ(readFile(out), kHeader + kBody);
    }

    // The output's path made a pipe after the run, a program reading it:
    // the next run's re-opening refuses it, and says no "converted".
    fs::remove(out);
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    const int reader = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome again = withinTenSeconds([&] { return model.convert(programPlan(true)); }, out, "Convert");
    ::close(reader);
    ASSERT_EQ(again.kind, Kind::Failed);
    ASSERT_TRUE(again.error);
    EXPECT_EQ(again.error->path(), out);
    EXPECT_EQ(again.error->reason(), kPipeRefused);
#endif
}

// The window words a full disk as one: "No space left on device", never
// the runtime's "Invalid argument". DETAGGER_FULL_FOLDER names a folder on
// a small file system that the document fills (the Windows test mounts
// one); /dev/full stands in for it where there is one.
TEST_F(Model, FullDiskIsReportedAsSuch) {
    const char* folder = std::getenv("DETAGGER_FULL_FOLDER");
    std::string out = folder != nullptr ? std::string(folder) + "/out.txt" : "/dev/full";
    if (folder == nullptr && !fs::exists("/dev/full")) {
        GTEST_SKIP() << "no full device here: set DETAGGER_FULL_FOLDER to a folder on a small file system";
    }
    ASSERT_EQ(model.choose(FileRole::Input, writeFile("in.htm", std::string(std::size_t{4} << 20, 'x')), Durability::Synced).kind,
              Kind::Chosen);
    ASSERT_EQ(model.choose(FileRole::Output, out, Durability::Synced).kind, Kind::Chosen);
    const Outcome failed = model.convert(programPlan(true));
    ASSERT_EQ(failed.kind, Kind::Failed);
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_EQ(failed.error->path(), out);
    EXPECT_EQ(failed.error->reason(), "No space left on device");
    if (folder != nullptr) {
        fs::remove(out);
    }
}

}  // namespace
}  // namespace detagger::testing
