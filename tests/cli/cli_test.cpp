// detagger-cli as a user runs it: exit status, messages, files left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_fixture.h"
#include "io/processor_count.h"
#include "kernels/kernel.h"

namespace detagger::testing {
namespace {

// Runs the built detagger-cli program and checks its exit status, messages and output files,
// mostly byte for byte. Tests place pages with writeFile() or take stored ones with fixture(),
// start the program through run(), which hands back status, out and err, and read the result with
// readFile(). Expected text is either a stored example or header() followed by the converted body.
// Where the outcome depends on the processor, the expected kernel name comes from bestKernel(), so
// the tests hold on different machines. A few tests build their own shell command because they
// need something placed before the program's name.
TEST_F(Cli, ConvertsTheWorkedExampleByteForByte) {
    const std::string out = path("page.txt");
    // All four runs write to the same path, so the later ones also show that an existing output is
    // replaced.
    for (const std::string sync : {"", "--sync "}) {
        EXPECT_EQ(run(sync + fixture("worked-example.htm") + " " + out).status, 0);
        EXPECT_EQ(readFile(out), readFile(fixture("worked-example.txt")));

        EXPECT_EQ(run(sync + "--no-links " + fixture("worked-example.htm") + " " + out).status, 0);
        EXPECT_EQ(readFile(out), readFile(fixture("worked-example.no-links.txt")));
    }
}

// DETAGGER_KERNEL forces a kernel: each this processor runs writes the
// same bytes, and --verbose names it as the one that converted; any other
// name gets one line on standard error, and the best kernel runs.
class ForcedKernel : public Cli {
protected:
    // The variable is set in the test process itself and inherited by the programs it starts. Left
    // set, it would force a kernel in tests that run later in the same process.
    void TearDown() override {
        ::unsetenv("DETAGGER_KERNEL");
        Cli::TearDown();
    }
};

TEST_F(ForcedKernel, EveryNameConvertsAndAnyOtherIsReportedOnce) {
    const std::string in = fixture("worked-example.htm");
    const std::string out = path("page.txt");
    const std::string best = kernelName(bestKernel());
    const auto converted = [&](const std::string& kernel) {
        return "detagger-cli: " + in + ": converted by the " + kernel + " kernel on 1 thread\n";
    };
    for (Kernel kernel : kKernels) {
        const std::string name = kernelName(kernel);
        ::setenv("DETAGGER_KERNEL", name.c_str(), 1);
        const CliRun r = run("--verbose " + in + " " + out);
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(readFile(out), readFile(fixture("worked-example.txt"))) << name;
        EXPECT_EQ(r.err, kernelAvailable(kernel) ? converted(name)
                                                 : "detagger-cli: DETAGGER_KERNEL=" + name +
                                                       ": this processor cannot run the " + name +
                                                       " kernel; running " + best + "\n" + converted(best))
            << name;
    }
    ::setenv("DETAGGER_KERNEL", "fastest", 1);
    const CliRun r = run(in + " " + out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(out), readFile(fixture("worked-example.txt")));
    EXPECT_EQ(r.err, "detagger-cli: DETAGGER_KERNEL=fastest: no such kernel (portable, sse2, avx2, bmi2, avx512, neon); running " +
                         best + "\n");
    // A value holding a line feed or an escape, or a long one, is quoted
    // and cut short: the note stays one line of its own.
    const struct {
        std::string value;
        std::string shown;
    } odd[] = {
        {"avx2\ndetagger-cli: forged", "'avx2'$'\\n''detagger-cli: forged'"},
        {"\x1B[2J\xC2\x9B" "31m", "$'\\033''[2J'$'\\302\\233''31m'"},
        {std::string(100000, 'k'), std::string(40, 'k') + "... (100000 bytes)"},
    };
    for (const auto& c : odd) {
        ::setenv("DETAGGER_KERNEL", c.value.c_str(), 1);
        EXPECT_EQ(run(in + " " + out).err, "detagger-cli: DETAGGER_KERNEL=" + c.shown +
                                               ": no such kernel (portable, sse2, avx2, bmi2, avx512, neon); running " +
                                               best + "\n");
    }
    // Help and the version convert nothing, and say nothing of kernels.
    EXPECT_EQ(run("--version").err, "");
}

TEST_F(Cli, Utf8WritesEntitiesAsUtf8AndLeavesTheRest) {
    // Mixes three kinds of input: a named entity, raw bytes that are already UTF-8, and two
    // numeric references, one of them in the range 128 to 159.
    const std::string in = writeFile("page.htm", "<p>Caf&eacute; \xE2\x82\xAC &#8212; &#150;</p>");
    const std::string out = path("page.txt");
    ASSERT_EQ(run("--utf8 " + in + " " + out).status, 0);
    // The entity U+00E9 becomes C3 A9, 8212 (U+2014) becomes E2 80 94, and 150 is read as the
    // Windows-1252 dash U+2013, E2 80 93. The raw E2 82 AC in the page passes as it is.
    EXPECT_EQ(readFile(out), header() + "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x94 \xE2\x80\x93");
    ASSERT_EQ(run(in + " " + out).status, 0);
    // The same page now gives single bytes: E9, then 97 for 8212 and 96 for 150 (0x96 is 150). The
    // raw bytes are again untouched.
    EXPECT_EQ(readFile(out), header() + "Caf\xE9 \xE2\x82\xAC \x97 \x96") << "without --utf8 nothing changes";
}

// A shell word for a path holding spaces and "&".
std::string quoted(const std::string& path) {
    // Within single quotes the shell takes each character as it is. The path must not hold a
    // single quote itself, which would end the word early.
    std::string word(1, '\'');
    word.append(path).push_back('\'');
    return word;
}

// Names in other scripts, with spaces and "&", as arguments and in messages.
TEST_F(Cli, ConvertsFilesNamedInEveryScript) {
    // The names cover UTF-8 sequences of two, three and four bytes. Without quotes the shell would
    // split the last one at its spaces and take "&" as an operator.
    for (const std::string name : {"plain", "caf\xC3\xA9", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                   "\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                   "\xF0\x9F\x98\x80", "a b & c"}) {
        const std::string in = writeFile(name + ".htm", "<b>x</b>&amp;y");
        const std::string out = path(name + ".txt");
        const CliRun r = run(quoted(in) + ' ' + quoted(out));
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        const std::string text = readFile(out);
        // Compares only the last three bytes, which skips the header. substr throws when its start
        // lies past the end, so a shorter text is taken from 0 and fails the comparison instead.
        EXPECT_EQ(text.substr(text.size() < 3 ? 0 : text.size() - 3), "x&y") << name;
        // The message must show the name unchanged: spaces, "&" and letters outside ASCII are not
        // control characters and get no quoting.
        const CliRun missing = run(quoted(path(name + "-missing.htm")) + ' ' + quoted(out));
        EXPECT_EQ(missing.err, "detagger-cli: cannot open " + path(name + "-missing.htm") +
                                   " for reading: No such file or directory\n");
    }
}

// Every line end passes unchanged through the standard streams too.
TEST_F(Cli, LineEndsPassThroughTheStandardStreams) {
    // Covers CRLF, LF, CR and a mixture. The byte 0x1A is there because text mode on Windows takes
    // it as the end of the input.
    for (const std::string bytes : {"a\r\nb\r\n", "a\nb\n", "a\rb\r", "\r\n\n\r\r\n", "x\x1Ay"}) {
        const std::string in = writeFile("lines.htm", bytes);
        const CliRun r = run("- -", in);
        EXPECT_EQ(r.status, 0);
        // The pages hold no tags or entities, so the text after the header has to equal the input
        // exactly.
        EXPECT_EQ(r.out, header() + bytes);
    }
}

TEST_F(Cli, DashReadsStandardInputAndWritesStandardOutput) {
    const CliRun r = run("- -", fixture("worked-example.htm"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, readFile(fixture("worked-example.txt")));
    // Without --verbose a successful run is silent, so that nothing mixes with text sent to
    // standard output.
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, MissingInputFailsAndCreatesNoOutput) {
    const std::string missing = path("missing.htm");
    const std::string out = path("out.txt");
    const CliRun r = run(missing + " " + out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "detagger-cli: cannot open " + missing + " for reading: No such file or directory\n");
    // Nothing creates this path beforehand, so any file found here would come from the failed run.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(Cli, UnwritableOutputFails) {
    // The folder does not exist, so the open fails even for the superuser, whom a permission check
    // would not stop.
    const std::string target = path("no-folder/out.txt");
    const CliRun r = run(fixture("worked-example.htm") + " " + target);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "detagger-cli: cannot open " + target + " for writing: No such file or directory\n");
}

TEST_F(Cli, FailedWriteIsNoSuccess) {
    // /dev/full opens normally and fails on writing, so this reaches the write error and not the
    // open error tested above.
    const CliRun r = run(fixture("worked-example.htm") + " /dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "detagger-cli: cannot write /dev/full: No space left on device\n");

    // The same failure with the input arriving on standard input.
    const CliRun piped = run("- /dev/full", fixture("worked-example.htm"));
    EXPECT_EQ(piped.status, 1);
}

TEST_F(Cli, SameFileAsInputAndOutputIsRefusedUntouched) {
    const std::string page = writeFile("page.htm", "<b>keep me</b>");
    std::filesystem::create_symlink(page, path("alias.htm"));
    // The same file under three spellings: its own path, a symbolic link and a path with an extra
    // "./". Comparing names would catch only the first.
    for (const std::string& output : {page, path("alias.htm"), path("./page.htm")}) {
        const CliRun r = run(page + " " + output);
        EXPECT_EQ(r.status, 1) << output;
        // Looks for part of the message only, since the name before it changes with each spelling.
        EXPECT_NE(r.err.find("is the same file as the input"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(page), "<b>keep me</b>");
    }
    // Here the input has no name on the command line, so only the open stream can tell that it is
    // the output file.
    const CliRun fromStdin = run("- " + page, page);
    EXPECT_EQ(fromStdin.status, 1);
    EXPECT_EQ(readFile(page), "<b>keep me</b>");
}

// Large enough for several chunks, so that more than one thread converts it.
TEST_F(Cli, EveryThreadCountWritesTheSameBytes) {
    std::string page;
    // Builds at least 5 MiB (5 << 20 = 5242880 bytes). The changing numbers vary the tags and
    // references, and the ">" inside a quoted value and the bare "&" are spots where a thread
    // starting mid-page could misread the markup.
    for (int i = 0; page.size() < (std::size_t{5} << 20); ++i) {
        page += "<p class=\"c" + std::to_string(i % 7) + "\">Caf&eacute; &#" + std::to_string(i % 300) +
                "; <a href=\"x>y\">z</a> & more; ";
    }
    const std::string in = writeFile("big.htm", page);
    const std::string out = path("out.txt");
    // The text from one thread is the reference for the runs below. ASSERT stops the test here, as
    // comparing against a failed run would mean nothing.
    ASSERT_EQ(run("--threads 1 " + in + " " + out).status, 0);
    const std::string sequential = readFile(out);
    const std::string kernel = kernelName(bestKernel());
    for (const std::string threads : {"2", "7"}) {
        const CliRun fromFile = run("--verbose --threads " + threads + " " + in + " " + out);
        ASSERT_EQ(fromFile.status, 0);
        // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print megabytes of
        // text.
        EXPECT_TRUE(readFile(out) == sequential) << threads << " threads, from the file";
        // The threads asked for are the threads that converted.
        EXPECT_EQ(fromFile.err,
                  "detagger-cli: " + in + ": converted by the " + kernel + " kernel on " + threads + " threads\n");
        // The second argument of run() is the file that standard input reads. The message then
        // says "standard input" in place of a name.
        const CliRun piped = run("--verbose --threads " + threads + " - -", in);
        EXPECT_EQ(piped.status, 0);
        EXPECT_TRUE(piped.out == sequential) << threads << " threads, through the standard streams";
        EXPECT_EQ(piped.err, "detagger-cli: standard input: converted by the " + kernel + " kernel on " + threads +
                                 " threads\n");
    }
}

// Unasked, a document takes one thread per processor the process may run
// on, as its affinity says; a batch converts each file on one thread.
TEST_F(Cli, ThreadsFollowTheAffinityUnasked) {
    if (usableProcessorCount() < 2) {
        GTEST_SKIP() << "one processor: an affinity of two cannot be set";
    }
    std::string page;
    // At 3 MiB the page is long enough for the two threads expected below.
    while (page.size() < (std::size_t{3} << 20)) {
        page += "<p>text &amp; more</p>\n";
    }
    const std::string in = writeFile("big.htm", page);
    const std::string kernel = kernelName(bestKernel());
    // taskset limits the program to processors 0 and 1, so the expected count is 2 however many
    // the machine has.
    const std::string twoProcessors = "taskset -c 0,1 " + std::string(DETAGGER_CLI) + " --verbose ";
    const std::string err = path("err.txt");
    // Started through std::system because taskset must stand before the program. A result of 0
    // means that it exited normally with status 0.
    ASSERT_EQ(std::system((twoProcessors + in + " " + path("out.txt") + " 2>" + err).c_str()), 0);
    EXPECT_EQ(readFile(err), "detagger-cli: " + in + ": converted by the " + kernel + " kernel on 2 threads\n");

    // The same large page in a batch, this time without taskset, still has to report one thread.
    const CliRun batch = run("--verbose -d " + path("texts") + " " + in);
    ASSERT_EQ(batch.status, 0);
    EXPECT_EQ(batch.err, "detagger-cli: " + in + ": converted by the " + kernel + " kernel on 1 thread\n");
}

// One fault is one line: a name holding a line feed or another control
// character is quoted as a shell reads it back.
TEST_F(Cli, NamesWithControlCharactersAreQuotedOnOneLine) {
    // In single quotes for the shell that starts the program.
    const auto word = [](const std::string& text) { return std::string(1, '\'') + text + std::string(1, '\''); };
    const std::string missing = path("two\nlines.htm");
    // The expected name is three shell words joined: 'two part', $'\n', 'lines part'. The doubled
    // backslash puts a backslash and an "n" in the message, so no real line feed breaks the line.
    const std::string shown = word(path("two")) + "$'\\n'" + word("lines.htm");
    const CliRun single = run(word(missing) + " " + path("out.txt"));
    EXPECT_EQ(single.status, 1);
    EXPECT_EQ(single.err, "detagger-cli: cannot open " + shown + " for reading: No such file or directory\n");

    const std::string page = writeFile("tab\there.htm", "<p>x</p>");
    // Giving one file as both input and output makes the message show the name twice, and each
    // must be quoted.
    const CliRun same = run(word(page) + " " + word(page));
    EXPECT_EQ(same.status, 1);
    // This local variable hides the function quoted() for the rest of the test.
    const std::string quoted = word(path("tab")) + "$'\\t'" + word("here.htm");
    EXPECT_EQ(same.err, "detagger-cli: " + quoted + ": is the same file as the input " + quoted + "\n");
}

// A usage error is the fault in one line and where the help is, nothing more.
TEST_F(Cli, UsageErrorsExitWithTwoAndOneLine) {
    // Each row pairs the arguments with the fault expected for them. The numbers 0 and 65 lie just
    // outside the allowed range. In "-rx" the "r" is accepted, so the fault names only "x".
    const struct {
        const char* arguments;
        const char* fault;
    } cases[] = {
        {"", "expected INPUT and OUTPUT"},
        {"only-one", "expected INPUT and OUTPUT"},
        {"a b c", "expected INPUT and OUTPUT"},
        {"--links a b", "unknown option --links"},
        {"--threads 0 a b", "--threads needs a number from 1 to 64"},
        {"--threads 65 a b", "--threads needs a number from 1 to 64"},
        {"--threads x a b", "--threads needs a number from 1 to 64"},
        {"a b --threads", "--threads needs a number from 1 to 64"},
        {"-rx a b", "unknown option -x"},
        {"-d out -", "- (standard input) has no name to give its text; convert it on its own"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.arguments);
        // Status 2 sets a usage error apart from a run that fails, which gives 1.
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_EQ(r.err, std::string("detagger-cli: ") + c.fault +
                             "\nTry 'detagger-cli --help' for more information.\n")
            << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
    }
}

// An unknown option that names an existing file was most likely meant as a
// name: the fault says how to give it, whatever letters it holds.
TEST_F(Cli, UnknownOptionNamingAFileGivesTheDoubleDashHint) {
    writeFile("-page.htm", "<b>x</b>");
    writeFile("--page.htm", "<b>x</b>");
    const std::string hint = "; put -- before a name that starts with -";
    const struct {
        const char* arguments;
        std::string fault;
    } cases[] = {
        {"-page.htm out.txt", "unknown option -p" + hint},
        {"--page.htm out.txt", "unknown option --page.htm" + hint},
        {"-r -d out -page.htm", "unknown option -p" + hint},
        {"-pages.htm out.txt", "unknown option -p"},
        {"-x -- -page.htm out.txt", "unknown option -x"},
    };
    for (const auto& c : cases) {
        const std::string command =
            "cd " + m_root.string() + " && " + DETAGGER_CLI + " " + c.arguments + " 2>" + path("err.txt");
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << c.arguments;
        EXPECT_EQ(readFile(path("err.txt")),
                  "detagger-cli: " + c.fault + "\nTry 'detagger-cli --help' for more information.\n")
            << c.arguments;
    }
}

// The spellings users expect reach the conversion: a value after "=", short
// options bundled with their value, "--" before a name that starts with "-".
TEST_F(Cli, GnuSpellingsOfTheOptions) {
    // The name starts with "-", so it needs either "--" or a leading "./" to count as an operand.
    writeFile("-page.htm", "<b>x</b>");
    const std::string expected = header() + "x";
    // "-rdout" reads as -r, then -d with the value "out"; "-dout2" as -d with "out2".
    for (const std::string arguments : {"--threads=2 -- -page.htm a.txt", "-rdout ./-page.htm",
                                        "-dout2 --threads 3 ./-page.htm"}) {
        // Changing to the test folder first lets the arguments use relative names. The program's
        // own path has to be absolute for this, and the folder's path free of spaces.
        const std::string command = "cd " + m_root.string() + " && " + DETAGGER_CLI + " " + arguments;
        const int raw = std::system(command.c_str());
        // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first.
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << arguments;
    }
    EXPECT_EQ(readFile(path("a.txt")), expected);
    // In a batch the text takes the input's name with the ending .txt, inside a folder that the
    // test has not created.
    EXPECT_EQ(readFile(path("out/-page.txt")), expected);
    EXPECT_EQ(readFile(path("out2/-page.txt")), expected);
}

TEST_F(Cli, HelpAndVersion) {
    const CliRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--no-links"), std::string::npos);
    const CliRun version = run("--version");
    EXPECT_EQ(version.status, 0);
    // Compares the exact version, so a new version number must be entered here as well.
    EXPECT_EQ(version.out, "detagger-cli 2.00.0005\n");
}

// Files that proc and sysfs make up as they are read report sizes that are
// not their content (a whole page on sysfs): they are read to their end.
TEST_F(Cli, MadeUpFilesAreReadToTheirEnd) {
    int tried = 0;
    for (const std::string made : {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled",
                                   "/proc/self/stat"}) {
        // The overload with an error code gives false where the check itself fails, instead of
        // throwing.
        std::error_code error;
        if (!std::filesystem::exists(made, error)) {
            continue;
        }
        ++tried;
        const std::string out = path("made.txt");
        const CliRun r = run(made + " " + out);
        EXPECT_EQ(r.status, 0) << made << ": " << r.err;
        // The content differs between machines and between runs, so only the length is checked:
        // more than 3 * 69 + 2 = 209 bytes.
        EXPECT_GT(readFile(out).size(), 3u * 69 + 2) << made << ": the header and some text";
    }
    // With none of the files present, the test would otherwise pass without having run the
    // program.
    if (tried == 0) {
        GTEST_SKIP() << "no proc or sysfs files here";
    }
}

}  // namespace
}  // namespace detagger::testing
