// The main window's commands, once for every front end: a fake view stands
// for the window and scripted dialogs for the screen's dialogs. Expected
// texts are typed here as the user reads them.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs.h"
#include "main_window_commands.h"
#include "main_window_view.h"
#include "posix_only.h"
#include "scripted_dialogs.h"
#include "temp_folder.h"
#ifdef DETAGGER_SYNC_WATCH_LINKED
#include "sync_watch.h"
#endif

namespace detagger::testing {
namespace {

namespace fs = std::filesystem;
using ui::window::Command;

constexpr const char* kPage = "<p>Caf&eacute; <a href=\"menu.htm\">Menu</a>";
// The e acute is the single byte E9, since the window's plan writes Windows-1252. Lines end in CR
// LF, and the last one has no line end, so a run that appended to an earlier output would not
// match.
const std::string kText =
    "+-----------------------------------------------------------------+\r\n"
    "|             Converted from HTML to text by Detagger             |\r\n"
    "+-----------------------------------------------------------------+\r\n"
    "\r\nCaf\xE9 [ menu.htm ]Menu";

// What the commands did to the window.
class FakeView final : public ui::MainWindowView {
public:
    // Keeps the latest caption of each control and counts every call, so a test can tell that
    // nothing was set at all from the same text being set again.
    void setCaption(std::string_view control, const std::string& caption) override {
        captions[std::string(control)] = caption;
        ++captionsSet;
    }
    bool isTicked(std::string_view control) const override { return control == "Check1" && ticked; }
    void setBusy(bool busy) override { busyChanges.push_back(busy); }
    void setShown(std::string_view form, bool isShown) override { shown[std::string(form)] = isShown; }
    void endProgram() override { ++ended; }
    // The fake's own address serves as the window handle, which lets a test compare the owner that
    // a dialog was given with the view.
    platform::Owner owner() override { return this; }

    // A control that was given no caption reads as empty, so an expected "" also covers a caption
    // that was not set. The lookup adds no entry to the map.
    std::string caption(const std::string& control) const {
        const auto found = captions.find(control);
        return found == captions.end() ? std::string() : found->second;
    }

    std::map<std::string, std::string> captions;
    int captionsSet = 0;
    bool ticked = true;
    // Every change in the order it came, not just the last state, so that a run which forgets to
    // give the window back shows up as an unpaired true.
    std::vector<bool> busyChanges;
    std::map<std::string, bool> shown;
    int ended = 0;
};

using Shown = ScriptedDialogs::Shown;

// The commands under test with a fake view and scripted dialogs, in a temporary folder. A test
// scripts an answer first and then calls the command, because the dialog is answered inside that
// call.
class WindowCommands : public TempFolder {
protected:
    void TearDown() override {
        const std::vector<std::string> problems = dialogs.problems();
        // The text after << is evaluated just when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        TempFolder::TearDown();
    }

    // Chooses the input and then the output, with one scripted answer ahead of each command. Both
    // choices must succeed, since no message is scripted here.
    void chooseBoth(const std::string& in, const std::string& out) {
        dialogs.choose(in);
        commands.chooseInputFile();
        dialogs.chooseToSave(out);
        commands.chooseOutputFile();
    }

    // Gives an empty text when no message was shown, so that a test fails on the comparison
    // instead of reading the back of an empty list.
    std::string lastMessage() const {
        const auto messages = dialogs.messages();
        return messages.empty() ? std::string() : messages.back().prompt;
    }

    FakeView view;
    ScriptedDialogs dialogs;
    // Declared after the view and the dialogs because it works on both: members are built in this
    // order and destroyed in reverse. The 2 is the number of processors, which becomes the number
    // of threads in the plan.
    ui::MainWindowCommands commands{view, dialogs, Kernel::Portable, 2};
};

TEST_F(WindowCommands, ChoosingTheInputShowsTheStoredOpenDialogAndNamesTheFile) {
    const std::string in = writeFile("page.htm", kPage);
#ifndef _WIN32
    const char* home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned. HOME is set to
    // a known folder so that the dialog's starting folder can be compared below.
    const std::string savedHome = home != nullptr ? home : "";
    ::setenv("HOME", "/home/someone", 1);
#endif
    // The 3 is the filter entry the user switches to. The stored index must still be 1 afterwards,
    // as the end of this test checks.
    dialogs.choose(in, 3);
    commands.handle(Command::ChooseInputFile);
#ifndef _WIN32
    ::setenv("HOME", savedHome.c_str(), 1);
#endif
    const Shown& shown = dialogs.shown().front();
    EXPECT_EQ(shown.kind, Shown::Kind::Open);
    EXPECT_EQ(shown.settings.dialogTitle, "Open input file");
    EXPECT_EQ(shown.settings.filter, "HTML Document (*.htm)|*.htm|Text File (*.txt)|*.txt|Any File (*.*)|*.*");
    EXPECT_EQ(shown.settings.filterIndex, 1);
    EXPECT_EQ(shown.settings.defaultExt, "1");
    EXPECT_EQ(shown.settings.flags, 0);
    EXPECT_EQ(shown.settings.maxFileSize, 260);
#ifdef _WIN32
    EXPECT_EQ(shown.settings.initDir, "c:\\");
#else
    EXPECT_EQ(shown.settings.initDir, "/home/someone");
#endif
    EXPECT_EQ(dialogs.lastOwner(), static_cast<platform::Owner>(&view));
    EXPECT_EQ(view.caption("Label1"), in);
    // With no output chosen yet the caption ends after " to ", trailing space included.
    EXPECT_EQ(view.caption("Command3"), "&Convert " + in + " to ");
    // The user's switch to another entry does not carry over.
    EXPECT_EQ(commands.commonDialog1().filterIndex, 1);
    EXPECT_EQ(commands.commonDialog1().fileName, in);
}

TEST_F(WindowCommands, ChoosingTheOutputAsksBeforeReplacingAndEmptiesItAtOnce) {
    const std::string out = writeFile("out.txt", "an earlier conversion");
    dialogs.chooseToSave(out);
    commands.handle(Command::ChooseOutputFile);
    const Shown& shown = dialogs.shown().front();
    EXPECT_EQ(shown.kind, Shown::Kind::Save);
    EXPECT_EQ(shown.settings.dialogTitle, "Save output file as");
    EXPECT_EQ(shown.settings.filter, "Html file (*.htm)|*.htm|Text file (*.txt)|*.txt|Any file (*.*)|*.*");
    EXPECT_EQ(shown.settings.filterIndex, 2);
    EXPECT_EQ(shown.settings.flags, 2);
    EXPECT_EQ(shown.settings.defaultExt, "");
    EXPECT_EQ(shown.settings.initDir, "");
    // The file held an earlier conversion and is empty as soon as it is chosen, before any run.
    // Several tests below rely on this to notice a choice that should not have taken effect.
    EXPECT_EQ(fs::file_size(out), 0u);
    EXPECT_EQ(view.caption("Label2"), out);
    // No input is chosen, so its place is empty and two spaces stand between Convert and "to".
    EXPECT_EQ(view.caption("Command3"), "&Convert  to " + out);
}

TEST_F(WindowCommands, CancellingChangesNothing) {
    dialogs.cancelOpen();
    commands.chooseInputFile();
    // Counting the calls is stricter than comparing captions: it also catches a cancel that sets
    // the same texts again.
    EXPECT_EQ(view.captionsSet, 0);

    const std::string in = writeFile("page.htm", kPage);
    dialogs.choose(in);
    commands.chooseInputFile();
    dialogs.cancelOpen();
    commands.chooseInputFile();
    EXPECT_EQ(view.caption("Label1"), in);
    EXPECT_EQ(commands.commonDialog1().fileName, in);

    // After a run, a cancelled save leaves the output and its text alone.
    const std::string out = path("out.txt");
    dialogs.chooseToSave(out);
    commands.chooseOutputFile();
    dialogs.expectMessage();
    commands.runConversion();
    dialogs.cancelSave();
    commands.chooseOutputFile();
    EXPECT_EQ(view.caption("Label2"), out);
    EXPECT_EQ(commands.commonDialog2().fileName, out);
    // Choosing an output empties it, so a cancelled save mistaken for a second choice of the same
    // file would leave nothing to read here.
    EXPECT_EQ(readFile(out), kText);
}

TEST_F(WindowCommands, AmpersandsInPathsAreDoubledInTheCaptionOnly) {
    const std::string in = writeFile("a&b.htm", kPage);
    dialogs.choose(in);
    commands.chooseInputFile();
    EXPECT_EQ(view.caption("Label1"), in);
    std::string doubled = in;
    // Doubles the first ampersand of the whole path, so the temporary folder's own path must not
    // hold one. In the caption a single "&" would mark an access key, while the label shows the
    // path as it is.
    doubled.replace(doubled.find('&'), 1, "&&");
    EXPECT_EQ(view.caption("Command3"), "&Convert " + doubled + " to ");
}

// A name holding a line feed shows in the labels and the Convert caption as
// the messages show it, quoted: one line, naming that file and no other.
TEST_F(WindowCommands, ANameWithALineFeedIsShownQuotedEverywhere) {
    DETAGGER_POSIX_ONLY("a line feed in a file name");
    const std::string in = writeFile("two\nlines.htm", kPage);
    const std::string out = path("out\r.txt");
    // The folder with its separator at the end, since file names are joined straight onto it
    // below.
    const std::string folder = path("");
    // The quoted form closes the quote before the line feed, writes it as $'\n' and opens the
    // quote again, as a shell would accept it. The folder in front lies inside the first pair of
    // quotes.
    const std::string quotedIn = "'" + folder + "two'$'\\n''lines.htm'";
    const std::string quotedOut = "'" + folder + "out'$'\\r''.txt'";
    chooseBoth(in, out);
    EXPECT_EQ(view.caption("Label1"), quotedIn);
    EXPECT_EQ(view.caption("Label2"), quotedOut);
    EXPECT_EQ(view.caption("Command3"), "&Convert " + quotedIn + " to " + quotedOut);
    dialogs.expectMessage();
    commands.runConversion();
    EXPECT_EQ(lastMessage(), quotedIn + " was succesfully converted to " + quotedOut);
    // The quoting is for display: the run still reads and writes the files under their real names.
    EXPECT_EQ(readFile(out), kText);
}

// With neither file chosen the input is asked for first. Once it is chosen, the same command asks
// for the output. Both are plain messages of style 0, unlike the 48 of a failure and the 64 of a
// completed run.
TEST_F(WindowCommands, ConvertChecksTheChoicesFirst) {
    dialogs.expectMessage();
    commands.handle(Command::RunConversion);
    // An assertion that stops the test, because the next lines index the first message.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].prompt, "You must select an input file");
    EXPECT_EQ(dialogs.messages()[0].style, 0);
    EXPECT_EQ(dialogs.messages()[0].title, "detagger");

    dialogs.choose(writeFile("page.htm", kPage));
    commands.chooseInputFile();
    dialogs.expectMessage();
    commands.runConversion();
    EXPECT_EQ(lastMessage(), "You must select an output file");
    EXPECT_EQ(dialogs.messages().back().style, 0);
}

TEST_F(WindowCommands, ConvertWritesTheTextHoldingTheWindowAndSaysSoOnce) {
    const std::string in = writeFile("page.htm", kPage);
    const std::string out = path("page.txt");
    chooseBoth(in, out);
    // The second run goes to the same output without a new choice and must replace the text, not
    // add to it.
    for (int run = 0; run < 2; ++run) {
        dialogs.expectMessage();
        commands.handle(Command::RunConversion);
        EXPECT_EQ(readFile(out), kText);
        const Shown done = dialogs.messages().back();
        EXPECT_EQ(done.prompt, in + " was succesfully converted to " + out);
        EXPECT_EQ(done.style, 64);
        EXPECT_EQ(done.title, "detagger");
    }
    // Busy while each run, and given back before its message.
    EXPECT_EQ(view.busyChanges, (std::vector<bool>{true, false, true, false}));

    view.ticked = false;
    dialogs.expectMessage();
    commands.runConversion();
    // Cuts the 21 bytes of the last line off the expected text, keeping the box and the blank
    // line, and puts the line without the link's address in their place.
    EXPECT_EQ(readFile(out), kText.substr(0, kText.size() - std::string("Caf\xE9 [ menu.htm ]Menu").size()) +
                                 "Caf\xE9 Menu");
}

// The completion message comes only once the text is on the disk: every
// run synchronises the output it wrote, and then the folder that holds its
// name, which the choice created, as the system sees it.
TEST_F(WindowCommands, EveryRunWaitsForItsTextToReachTheDisk) {
#ifndef DETAGGER_SYNC_WATCH_LINKED
    GTEST_SKIP() << "the synchronisations are recorded on Linux";
#else
    const std::string in = writeFile("page.htm", kPage);
    const std::string out = path("page.txt");
    // The parent path has no separator at its end; the watch is asked for the folder under exactly
    // this name.
    const std::string folder = std::filesystem::path(out).parent_path().string();
    // Starts before the files are chosen, so that the counts of 0 below cover the choices too.
    const SyncWatch watch(path("sync.log"));
    chooseBoth(in, out);
    EXPECT_EQ(watch.count(SyncWatch::Kind::File, out), 0) << "choosing writes nothing:\n" << watch.shown();
    EXPECT_EQ(watch.count(SyncWatch::Kind::Folder, folder), 0) << "choosing waits for nothing:\n" << watch.shown();
    for (int run = 1; run <= 2; ++run) {
        dialogs.expectMessage();
        commands.handle(Command::RunConversion);
        ASSERT_EQ(lastMessage(), in + " was succesfully converted to " + out);
        // The watch counts from its start, so the expected number is that of the runs so far: 1
        // after the first and 2 after the second. A run that skipped the wait, or waited twice,
        // would differ.
        EXPECT_EQ(watch.count(SyncWatch::Kind::File, out), run) << "run " << run << ":\n" << watch.shown();
        EXPECT_EQ(watch.count(SyncWatch::Kind::Folder, folder), run) << "run " << run << ":\n" << watch.shown();
    }
    // Compares where the two stand in the record. Synchronising the folder first could leave a
    // name on the disk whose text had not arrived.
    EXPECT_LT(watch.find(SyncWatch::Kind::File, out), watch.find(SyncWatch::Kind::Folder, folder))
        << "the text first, then its name:\n" << watch.shown();
#endif
}

// The window's run is planned as a document the user did not ask threads
// for: the links option as ticked, one thread per processor, its output
// synchronised so that success is reported once the text is on the disk.
TEST_F(WindowCommands, TheRunIsPlannedFromTheOptionAndTheProcessors) {
    EXPECT_EQ(commands.plan().durability, Durability::Synced);
    EXPECT_TRUE(commands.plan().rules.includeLinks);
    // The 2 that the fixture passed as its number of processors.
    EXPECT_EQ(commands.plan().threads, 2u);
    EXPECT_EQ(commands.plan().kernel, Kernel::Portable);
    EXPECT_EQ(commands.plan().rules.encoding, OutputEncoding::Windows1252);
    view.ticked = false;
    // The plan is made anew from the view at each call, so a change of the tick box shows without
    // any other command in between.
    EXPECT_FALSE(commands.plan().rules.includeLinks);

    FakeView manyView;
    ui::MainWindowCommands many(manyView, dialogs, Kernel::Sse2, 40);
    // 40 processors give 16 threads: the number follows the processors up to a limit, while the 2
    // of the fixture pass through unchanged.
    EXPECT_EQ(many.plan().threads, 16u);
    EXPECT_EQ(many.plan().kernel, Kernel::Sse2);
}

// Every way a choice or a run can fail ends in one message naming the file
// and the reason, with the earlier choice of the role kept.
struct FailureCase {
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    // Prepares the folder and scripts the dialogs; returns the message expected.
    std::function<std::string(WindowCommands&, FakeView&, ScriptedDialogs&)> act;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Opens the fixture's protected helpers to the rows of the table, whose lambdas are not members.
// The rows take a WindowCommands because FailureCase must be complete before this class can name
// it as its parameter; their cast down is valid since the test that calls them is a
// WindowFailures.
class WindowFailures : public WindowCommands, public ::testing::WithParamInterface<FailureCase> {
public:
    std::string write(const std::string& name, const std::string& bytes) { return writeFile(name, bytes); }
    std::string at(const std::string& name) { return path(name); }
    std::string read(const std::string& name) { return readFile(name); }
    void chooseFiles(const std::string& in, const std::string& out) { chooseBoth(in, out); }
    // A run that completes, its message answered and forgotten.
    void convertOnce() {
        dialogs.expectMessage();
        commands.runConversion();
        // A failed assertion here leaves this helper and not the row that called it; the row then
        // goes on and its own expectations run too.
        ASSERT_NE(lastMessage().find(" was succesfully converted to "), std::string::npos) << lastMessage();
        // The test allows exactly one message for a row, so that of the successful first run has
        // to go.
        dialogs.forget();
    }
    ui::MainWindowCommands& windowCommands() { return commands; }
};

// Each row scripts its dialogs, makes one thing fail and returns the expected prompt, which the
// test compares afterwards. Choices that succeed on the way show no message, so the count of one
// stays true.
const FailureCase kFailures[] = {
    {"MissingInput",
     [](WindowCommands& t, FakeView& view, ScriptedDialogs& dialogs) {
         auto& f = static_cast<WindowFailures&>(t);
         const std::string earlier = f.write("page.htm", kPage);
         dialogs.choose(earlier);
         f.windowCommands().chooseInputFile();
         const std::string missing = f.at("missing.htm");
         dialogs.choose(missing);
         dialogs.expectMessage();
         f.windowCommands().chooseInputFile();
         EXPECT_EQ(view.caption("Label1"), earlier);
         EXPECT_EQ(f.windowCommands().commonDialog1().fileName, earlier);
         return "Cannot open the file " + missing + " for reading:\nNo such file or directory";
     }},
    {"OutputInAMissingFolder",
     [](WindowCommands& t, FakeView& view, ScriptedDialogs& dialogs) {
         auto& f = static_cast<WindowFailures&>(t);
         const std::string out = f.at("no/such/folder/out.txt");
         dialogs.chooseToSave(out);
         dialogs.expectMessage();
         f.windowCommands().chooseOutputFile();
         EXPECT_EQ(view.caption("Label2"), "");
         // The Convert caption is not built for a refused choice: it stays unset instead of
         // showing half a sentence.
         EXPECT_EQ(view.caption("Command3"), "");
         return "Cannot open the file " + out + " for writing:\nNo such file or directory";
     }},
    {"OneFileInBothRoles",
     [](WindowCommands& t, FakeView& view, ScriptedDialogs& dialogs) {
         auto& f = static_cast<WindowFailures&>(t);
         const std::string page = f.write("page.htm", kPage);
         dialogs.choose(page);
         f.windowCommands().chooseInputFile();
         dialogs.chooseToSave(page);
         dialogs.expectMessage();
         f.windowCommands().chooseOutputFile();
         // A chosen output is emptied at once, so the comparison with the input has to come before
         // that. In the wrong order the page would be lost by the time the message appears.
         EXPECT_EQ(f.read(page), kPage);
         EXPECT_EQ(view.caption("Label2"), "");
         return page + "\nis already chosen as the input file. The input file and the output file must be "
                       "different files.";
     }},
#ifndef _WIN32
    {"APipeAsTheOutputIsRefusedAtOnce",
     [](WindowCommands& t, FakeView& view, ScriptedDialogs& dialogs) {
         auto& f = static_cast<WindowFailures&>(t);
         const std::string pipe = f.at("pipe");
         // Opening a FIFO for writing blocks until some program opens it for reading, and none
         // does here.
         EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
         dialogs.chooseToSave(pipe);
         dialogs.expectMessage();
         // Bounded: a window that waited for a reader would freeze for good.
         std::future<void> choosing = std::async(std::launch::async, [&] { f.windowCommands().chooseOutputFile(); });
         int reader = -1;
         if (choosing.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
             ADD_FAILURE() << "choosing a FIFO as the output waited 10 s for a program to read it";
             // Opening the read end without blocking releases a writer stuck in its open, so that
             // get() below can return and the test fails instead of hanging.
             reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
         }
         // Joins the other thread and passes on any exception. The view is read after this point,
         // so the two threads do not touch it together.
         choosing.get();
         if (reader >= 0) {
             ::close(reader);
         }
         EXPECT_EQ(view.caption("Label2"), "");
         return "Cannot open the file " + pipe +
                " for writing:\nit is a pipe, which the window does not read or write: detagger-cli converts pipes";
     }},
#endif
    {"NameWithALineFeedIsQuoted",
     [](WindowCommands& t, FakeView&, ScriptedDialogs& dialogs) {
         auto& f = static_cast<WindowFailures&>(t);
         const std::string folder = f.at("");
         dialogs.choose(folder + "two\nlines.htm");
         dialogs.expectMessage();
         f.windowCommands().chooseInputFile();
#ifdef _WIN32
         // Windows holds no such name: it refuses it as a malformed one.
         const char* reason = "Invalid argument";
#else
         const char* reason = "No such file or directory";
#endif
         return "Cannot open the file '" + folder + "two'$'\\n''lines.htm' for reading:\n" + reason;
     }},
#ifndef _WIN32
    // On Windows the chosen output is held open, and no folder holding an
    // open file can be removed.
    {"OutputRemovedBeforeTheRunIsWrittenWhereChosen",
     [](WindowCommands& t, FakeView&, ScriptedDialogs& dialogs) {
         auto& f = static_cast<WindowFailures&>(t);
         const std::string in = f.write("page.htm", kPage);
         const std::string out = f.at("sub/page.txt");
         fs::create_directory(f.at("sub"));
         dialogs.choose(in);
         f.windowCommands().chooseInputFile();
         dialogs.chooseToSave(out);
         f.windowCommands().chooseOutputFile();
         // Takes away the folder and the output that the choice created in it. A run that merely
         // wrote through a file opened earlier would succeed into a file without a name; the
         // expected message needs the path to be opened again.
         fs::remove_all(f.at("sub"));
         dialogs.expectMessage();
         f.windowCommands().runConversion();
         EXPECT_FALSE(fs::exists(out));
         return "Cannot open the file " + out + " for writing:\nNo such file or directory";
     }},
#endif
    {"OutputBecameTheInputBeforeASecondRun",
     [](WindowCommands& t, FakeView&, ScriptedDialogs& dialogs) {
         auto& f = static_cast<WindowFailures&>(t);
         const std::string in = f.write("in.htm", kPage);
         const std::string out = f.at("out.txt");
         f.chooseFiles(in, out);
         f.convertOnce();
         // The output's name now leads to the input itself. The comparison made at the choice no
         // longer holds, so the run has to compare again before it empties or writes anything.
         fs::remove(out);
#ifdef _WIN32
         // A symbolic link needs a privilege there; a hard link is the
         // same file under a second name as well.
         fs::create_hard_link(in, out);
#else
         fs::create_symlink(in, out);
#endif
         dialogs.expectMessage();
         f.windowCommands().runConversion();
         EXPECT_EQ(f.read(in), kPage);
         return out + "\nis now the same file as the input file " + in +
                ". The input file and the output file must be different files.";
     }},
    {"InputRemovedBeforeASecondRun",
     [](WindowCommands& t, FakeView&, ScriptedDialogs& dialogs) {
         auto& f = static_cast<WindowFailures&>(t);
         const std::string in = f.write("in.htm", kPage);
         f.chooseFiles(in, f.at("out.txt"));
         f.convertOnce();
         // The first run succeeded with this file, so the failure shows that a later run opens the
         // input again by its path.
         fs::remove(in);
         dialogs.expectMessage();
         f.windowCommands().runConversion();
         return "Cannot open the file " + in + " for reading:\nNo such file or directory";
     }},
    // The run has written more than a buffer's worth when the read finds
    // the input cut short.
    {"InputCutShortDuringTheRunEmptiesTheOutput",
     [](WindowCommands& t, FakeView&, ScriptedDialogs& dialogs) {
         auto& f = static_cast<WindowFailures&>(t);
         const std::string in = f.write("in.htm", std::string(4 << 20, 'x'));
         const std::string out = f.at("out.txt");
         f.chooseFiles(in, out);
         // From 4 MiB, 4194304 bytes, down to 3 MiB, after the choice and before the run. The cut
         // is in place before any reading starts, so the result does not hang on the timing of two
         // threads.
         fs::resize_file(in, 3 << 20);
         dialogs.expectMessage();
         f.windowCommands().runConversion();
         EXPECT_EQ(fs::file_size(out), 0u);
         return "Cannot read the file " + in + ":\nthe file changed while it was read\n\nThe output file " + out +
                " has been emptied: the conversion did not complete.";
     }},
#ifndef _WIN32
    {"OutputOnAFullDevice",
     [](WindowCommands& t, FakeView&, ScriptedDialogs& dialogs) {
         auto& f = static_cast<WindowFailures&>(t);
         // On Linux /dev/full opens like any file and refuses each write for lack of space. The
         // choice therefore succeeds, and the failure comes from the run.
         f.chooseFiles(f.write("in.htm", kPage), "/dev/full");
         dialogs.expectMessage();
         f.windowCommands().runConversion();
         return std::string("Cannot write the file /dev/full:\nNo space left on device");
     }},
#endif
};

TEST_P(WindowFailures, EndInOneMessageNamingTheFileAndTheReason) {
    // Runs the whole scenario; the checks below look at what it left behind. A row that fails
    // while choosing records no busy change at all, which is why an empty list is accepted as
    // well.
    const std::string expected = GetParam().act(*this, view, dialogs);
    // A run that failed gave the window back.
    EXPECT_TRUE(view.busyChanges.empty() || !view.busyChanges.back());
    const auto messages = dialogs.messages();
    // One message exactly: a failure reported twice, or followed by a word of success, is caught
    // here.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].prompt, expected);
    EXPECT_EQ(messages[0].style, 48);
    EXPECT_EQ(messages[0].title, "detagger");
    EXPECT_EQ(messages[0].prompt.find("succesfully"), std::string::npos);
}

// The row's name takes the place of the index in the test's name, so a single failure can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Window, WindowFailures, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

// A choice that fails in either role keeps the earlier file of the role
// open: its label, its dialog's path and the Convert caption stay, and
// Convert converts the earlier files.
TEST_F(WindowCommands, AFailedChoiceKeepsTheEarlierFilesOpen) {
    const std::string in = writeFile("in.htm", kPage);
    const std::string out = path("out.txt");
    const std::string folder = path("folder");
    fs::create_directory(folder);
    chooseBoth(in, out);
    const std::string caption = view.caption("Command3");
    dialogs.choose(path("missing.htm"));
    dialogs.expectMessage();
    commands.chooseInputFile();
    // A folder cannot be opened for writing. Just the start of its message is compared below, up
    // to the line that gives the system's reason.
    dialogs.chooseToSave(folder);
    dialogs.expectMessage();
    commands.chooseOutputFile();
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].prompt, "Cannot open the file " + path("missing.htm") + " for reading:\nNo such file or directory");
    EXPECT_EQ(messages[1].prompt.rfind("Cannot open the file " + folder + " for writing:\n", 0), 0u) << messages[1].prompt;
    EXPECT_EQ(view.caption("Label1"), in);
    EXPECT_EQ(view.caption("Label2"), out);
    EXPECT_EQ(commands.commonDialog1().fileName, in);
    EXPECT_EQ(commands.commonDialog2().fileName, out);
    EXPECT_EQ(view.caption("Command3"), caption);
    // The labels could be right while the files behind them were lost, so a real run shows that
    // both earlier choices still work.
    dialogs.expectMessage();
    commands.runConversion();
    EXPECT_EQ(lastMessage(), in + " was succesfully converted to " + out);
    EXPECT_EQ(readFile(out), kText);
}

TEST_F(WindowCommands, QuitAsksAndEndsOnlyOnYes) {
    // An output chosen and never converted into stays as it was made.
    const std::string out = path("never.txt");
    dialogs.chooseToSave(out);
    commands.chooseOutputFile();
    dialogs.answer(platform::message_box::kAnswerNo);
    commands.handle(Command::ConfirmQuit);
    const Shown asked = dialogs.messages().back();
    EXPECT_EQ(asked.prompt, "Are you sure you want to quit ?");
    EXPECT_EQ(asked.style, 4 + 32 + 256);
    // With a capital D, unlike the title of the other messages; the comparison is exact.
    EXPECT_EQ(asked.title, "Detagger");
    EXPECT_EQ(view.ended, 0);
    EXPECT_FALSE(commands.ended());

    dialogs.answer(platform::message_box::kAnswerYes);
    commands.confirmQuit();
    EXPECT_EQ(view.ended, 1);
    EXPECT_TRUE(commands.ended());
    EXPECT_TRUE(fs::exists(out));
    // Quitting does not remove the empty file that the choice created.
    EXPECT_EQ(fs::file_size(out), 0u);
}

TEST_F(WindowCommands, TheCloseBoxEndsWithoutAsking) {
    commands.closeRequested("Form1");
    EXPECT_EQ(view.ended, 1);
    // The view counts every call it gets, so the commands themselves must remember that the
    // program has ended.
    commands.closeRequested("Form1");
    EXPECT_EQ(view.ended, 1) << "the program ends once";
}

TEST_F(WindowCommands, InformationSwapsTheWindowsAndAnyWayBackRestoresThem) {
    commands.handle(Command::ShowInformation);
    // The whole map is compared, so a third window shown or hidden by mistake would fail as well.
    EXPECT_EQ(view.shown, (std::map<std::string, bool>{{"Form1", false}, {"Form3", true}}));
    commands.handle(Command::CloseAbout);
    EXPECT_EQ(view.shown, (std::map<std::string, bool>{{"Form1", true}, {"Form3", false}}));
    commands.showInformation();
    // A close request of the About window counts as its OK.
    commands.closeRequested("Form3");
    EXPECT_EQ(view.shown, (std::map<std::string, bool>{{"Form1", true}, {"Form3", false}}));
    // Closing Form3 leads back to Form1; closing Form1 is what ends the program.
    EXPECT_EQ(view.ended, 0);
}

TEST_F(WindowCommands, TheHelpLineExplainsEachControlAndNothingClearsIt) {
    // The texts are compared letter by letter, spelling and spacing as they stand.
    const struct {
        const char* control;
        const char* help;
    } texts[] = {
        {"Command1", "Click Here to select the html source file to convert."},
        {"Command2", "Click here to select the text file to create."},
        {"Command3", "Click here to convert the input file to the output file."},
        {"Command4", "Click here to get more Information about this program."},
        {"Command5", "Click here to end ."},
        {"Frame1", "Here you can select which options to assign the conversion."},
        {"Check1", "By choosing this option, you include the address to linked objects in the html file."},
        {"Label1", "Here you can see wich input file you have selected."},
        {"Label2", "Here you can see wich output file you have selected."},
        {"Label3", "Here you can see small help messages."},
    };
    EXPECT_EQ(view.caption("Label3"), "");
    for (const auto& t : texts) {
        commands.pointerOver(t.control);
        EXPECT_EQ(view.caption("Label3"), t.help) << t.control;
    }
    // Form1 has no help text of its own. Label3 was the last control in the table, so its text
    // must still be there.
    commands.pointerOver("Form1");
    EXPECT_EQ(view.caption("Label3"), "Here you can see small help messages.");
}

}  // namespace
}  // namespace detagger::testing
