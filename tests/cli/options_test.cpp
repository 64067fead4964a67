// The command line's parser: every spelling users expect of a GNU program,
// and each fault named in one line. Runs on Windows too (under wine there),
// where mingw-w64's getopt_long does the scanning.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "options.h"

// Each row names only the fields it sets; GCC 12 warns of the rest even when
// they are designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace cli {
namespace {

using detagger::Durability;
using detagger::OutputEncoding;

// One command line and the whole result it must parse to. Accepted and faulty rows share this type
// and one test body, so the expected action alone tells whether a row stands for a success or a
// fault.
struct ParseCase {
    const char* name;
    // Kept as separate strings that no shell splits or expands, so a row can hold an empty
    // argument, as FolderEmpty does, or bytes outside ASCII.
    std::vector<std::string> arguments;  // after the program's name
    // Options a row leaves out keep their default values here, and the test compares the whole
    // object with ==, not just the options the row names.
    CommandLine expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ParseCase's namespace.
// Without it, failure messages would show the row as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// The empty third member makes the test insist that an accepted line carries no fault text.
CommandLine convert(Options options) { return {Action::Convert, std::move(options), {}}; }
CommandLine batch(Options options) { return {Action::ConvertBatch, std::move(options), {}}; }
// The options are the defaults, so a refused line must not return what was gathered before the
// fault: BatchWithoutInputs passes -d out, yet its expected folder is not "out".
CommandLine fault(const char* text) { return {Action::UsageError, {}, text}; }

// The upper limit also stands in the rows ThreadsAtTheCap (64) and ThreadsPastTheCap (65) and in
// the help test's "1 to 64"; change them together.
constexpr const char* kThreadsFault = "--threads needs a number from 1 to 64";
// UTF-8 bytes written as escapes, so the value does not depend on the source character set. A hex
// escape swallows every hex digit after it, so take care when adding letters directly behind \xA9.
constexpr const char* kCafe = "caf\xC3\xA9";

// Options and operands may mix, while operands keep their order. An option that needs a value
// takes the rest of its own argument or else the whole next one, whatever it looks like: in
// -rdout, r takes none and d takes "out"; in -d --utf8 the folder is "--utf8" and the encoding
// stays the default; in --files-from --null the list is "--null" and nullSeparated stays unset.
const ParseCase kAccepted[] = {
    {"InputAndOutput", {"in.htm", "out.txt"}, convert({.inputs = {"in.htm"}, .output = "out.txt"})},
    {"StandardStreams", {"-", "-"}, convert({.inputs = {"-"}, .output = "-"})},
    {"EveryFlag", {"--no-links", "--utf8", "--sync", "a", "b"},
     convert({.includeLinks = false, .encoding = OutputEncoding::Utf8, .durability = Durability::Synced,
              .inputs = {"a"}, .output = "b"})},
    {"ThreadsAsNextArgument", {"--threads", "4", "a", "b"}, convert({.threads = 4, .inputs = {"a"}, .output = "b"})},
    {"ThreadsAfterEquals", {"--threads=4", "a", "b"}, convert({.threads = 4, .inputs = {"a"}, .output = "b"})},
    {"ThreadsAtTheCap", {"--threads=64", "a", "b"}, convert({.threads = 64, .inputs = {"a"}, .output = "b"})},
    {"ThreadsOne", {"--threads", "1", "a", "b"}, convert({.threads = 1, .inputs = {"a"}, .output = "b"})},
    {"OptionsAfterOperands", {"a", "b", "--threads", "2", "--utf8"},
     convert({.encoding = OutputEncoding::Utf8, .threads = 2, .inputs = {"a"}, .output = "b"})},
    {"LastThreadsWins", {"--threads", "2", "--threads=3", "a", "b"},
     convert({.threads = 3, .inputs = {"a"}, .output = "b"})},
    {"DoubleDashEndsTheOptions", {"--", "-in.htm", "--utf8"}, convert({.inputs = {"-in.htm"}, .output = "--utf8"})},
    {"DoubleDashAfterAnOption", {"--sync", "--", "--help", "b"},
     convert({.durability = Durability::Synced, .inputs = {"--help"}, .output = "b"})},
    {"FolderAsNextArgument", {"-d", "out", "a", "b"}, batch({.inputs = {"a", "b"}, .folder = "out"})},
    {"FolderJoined", {"-dout", "a"}, batch({.inputs = {"a"}, .folder = "out"})},
    {"RecursiveBundledWithFolder", {"-rd", "out", "site"}, batch({.inputs = {"site"}, .folder = "out", .recursive = true})},
    {"RecursiveBundledWithFolderJoined", {"-rdout", "site"},
     batch({.inputs = {"site"}, .folder = "out", .recursive = true})},
    {"RecursiveApart", {"-r", "-d", "out", "site"}, batch({.inputs = {"site"}, .folder = "out", .recursive = true})},
    {"BatchOptionsAfterOperands", {"a", "-d", "out", "b", "-r", "--threads=8"},
     batch({.threads = 8, .inputs = {"a", "b"}, .folder = "out", .recursive = true})},
    {"FolderThatLooksLikeAnOption", {"-d", "--utf8", "a"}, batch({.inputs = {"a"}, .folder = "--utf8"})},
    {"DoubleDashInBatch", {"-d", "out", "--", "-a.htm"}, batch({.inputs = {"-a.htm"}, .folder = "out"})},
    {"Utf8Names", {std::string("-d") + kCafe, std::string(kCafe) + ".htm"},
     batch({.inputs = {std::string(kCafe) + ".htm"}, .folder = kCafe})},
    {"ListOfPages", {"-d", "out", "--files-from=list"}, batch({.folder = "out", .pageList = "list"})},
    {"ListOnStandardInputWithNulls", {"--null", "--files-from", "-", "-d", "out"},
     batch({.folder = "out", .pageList = "-", .nullSeparated = true})},
    {"ListBesideInputs", {"-rd", "out", "site", "--files-from", "--null", "a"},
     batch({.inputs = {"site", "a"}, .folder = "out", .recursive = true, .pageList = "--null"})},
    {"Help", {"--help"}, {Action::ShowHelp, {}, {}}},
    {"HelpBeforeALaterFault", {"--help", "--bogus"}, {Action::ShowHelp, {}, {}}},
    {"HelpAmongOperands", {"a", "b", "--help"}, {Action::ShowHelp, {}, {}}},
    {"Version", {"--version"}, {Action::ShowVersion, {}, {}}},
};

// Scanning stops at the first fault or --help, whichever comes first: --bogus --help is a fault
// here, --help --bogus is help above. Rules between options outrank the operand count, so
// --files-from=list a b is refused although two operands would do for a single file. ThreadsHuge
// has twenty digits, more than 64 bits hold, and must be refused, not wrapped into range. Short
// options are scanned by the byte, and \xC3 alone is half a character, so that message names no
// option.
const ParseCase kFaults[] = {
    {"NoOperands", {}, fault("expected INPUT and OUTPUT")},
    {"OneOperand", {"only-one"}, fault("expected INPUT and OUTPUT")},
    {"ThreeOperands", {"a", "b", "c"}, fault("expected INPUT and OUTPUT")},
    {"UnknownLongOption", {"--links", "a", "b"}, fault("unknown option --links")},
    {"UnknownLongOptionWithValue", {"--links=yes", "a", "b"}, fault("unknown option --links")},
    {"UnknownShortOption", {"-x", "a", "b"}, fault("unknown option -x")},
    {"UnknownShortOptionInABundle", {"-rx", "a", "b"}, fault("unknown option -x")},
    {"ShortOptionOutsideAscii", {"-\xC3\xA9.htm", "b"}, fault("unknown option; put -- before a name that starts with -")},
    {"FaultBeforeHelp", {"--bogus", "--help"}, fault("unknown option --bogus")},
    {"ThreadsZero", {"--threads", "0", "a", "b"}, fault(kThreadsFault)},
    {"ThreadsPastTheCap", {"--threads", "65", "a", "b"}, fault(kThreadsFault)},
    {"ThreadsNotANumber", {"--threads", "x", "a", "b"}, fault(kThreadsFault)},
    {"ThreadsNegative", {"--threads=-1", "a", "b"}, fault(kThreadsFault)},
    {"ThreadsWithSign", {"--threads=+4", "a", "b"}, fault(kThreadsFault)},
    {"ThreadsWithTrailingText", {"--threads=4x", "a", "b"}, fault(kThreadsFault)},
    {"ThreadsHuge", {"--threads=99999999999999999999", "a", "b"}, fault(kThreadsFault)},
    {"ThreadsEmptyAfterEquals", {"--threads=", "a", "b"}, fault(kThreadsFault)},
    {"ThreadsMissingAtTheEnd", {"a", "b", "--threads"}, fault(kThreadsFault)},
    {"FlagGivenAValue", {"--sync=yes", "a", "b"}, fault("--sync takes no value")},
    {"HelpGivenAValue", {"--help=all"}, fault("--help takes no value")},
    {"FolderMissingAtTheEnd", {"a", "-d"}, fault("-d needs a folder")},
    {"FolderEmpty", {"-d", "", "a"}, fault("-d needs a folder")},
    {"RecursiveWithoutFolder", {"-r", "a", "b"}, fault("-r goes with -d DIR")},
    {"BatchWithoutInputs", {"-d", "out"}, fault("expected at least one INPUT after -d DIR")},
    {"BatchWithOnlyADoubleDash", {"-d", "out", "--"}, fault("expected at least one INPUT after -d DIR")},
    {"ListWithoutFolder", {"--files-from=list"}, fault("--files-from goes with -d DIR")},
    {"ListWithoutFolderButTwoOperands", {"--files-from=list", "a", "b"}, fault("--files-from goes with -d DIR")},
    {"NullWithoutList", {"--null", "-d", "out", "a"}, fault("--null goes with --files-from")},
    {"NullInTheSingleFileForm", {"--null", "a", "b"}, fault("--null goes with --files-from")},
    {"ListEmpty", {"-d", "out", "--files-from="}, fault("--files-from needs a file; - reads the list from standard input")},
    {"ListMissingAtTheEnd", {"-d", "out", "--files-from"},
     fault("--files-from needs a file; - reads the list from standard input")},
    {"TwoLists", {"-d", "out", "--files-from=a", "--files-from=b"},
     fault("--files-from is given twice; one list holds every page")},
    {"BatchFromStandardInput", {"-d", "out", "a", "-"},
     fault("- (standard input) has no name to give its text; convert it on its own")},
};

// Holds no state; it only ties the parameter type to the test so that both tables can be run
// through it.
class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, GivesTheOptionsOrNamesTheFault) {
    const ParseCase& c = GetParam();
    // Scanning starts after the first element, so without a program name in front the row's first
    // argument would be skipped.
    std::vector<std::string> arguments{"detagger-cli"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine line = parseCommandLine(arguments);
    // Compared as numbers, so that a failure prints a readable value for the enumeration.
    EXPECT_EQ(static_cast<int>(line.action), static_cast<int>(c.expected.action));
    EXPECT_EQ(line.fault, c.expected.fault);
    // EXPECT_TRUE needs no printer for CommandLine. The action and the fault are checked first
    // because this line cannot say which part differs; it also fails when one of those does.
    EXPECT_TRUE(line == c.expected) << "options differ";
    // Tests the action returned, not the one expected, so an accepted row that wrongly fails has
    // its message checked too.
    if (line.action == Action::UsageError) {
        EXPECT_EQ(line.fault.find('\n'), std::string::npos) << "a fault is one line";
    }
    // getopt_long keeps its place between calls; a second parse of the same
    // line must not depend on the first.
    EXPECT_TRUE(parseCommandLine(arguments) == line) << "second parse differs";
}

// GoogleTest takes only letters, digits and underscores in these names, and they must be unique
// within a table.
std::string caseName(const ::testing::TestParamInfo<ParseCase>& row) { return row.param.name; }

// The prefix keeps the two runs of the suite apart, as in
// Accepted/Parse.GivesTheOptionsOrNamesTheFault/Help, so the tables may reuse each other's row
// names.
INSTANTIATE_TEST_SUITE_P(Accepted, Parse, ::testing::ValuesIn(kAccepted), caseName);
INSTANTIATE_TEST_SUITE_P(Faults, Parse, ::testing::ValuesIn(kFaults), caseName);

TEST(Help, NamesEveryOptionAndTheThreadCap) {
    const std::string help = helpText();
    // Plain substrings, so the layout is free to change. The space after -r and --null keeps a
    // longer word that merely starts the same way from matching.
    for (const char* option : {"--no-links", "--utf8", "--sync", "--threads N", "-d DIR", "-r ", "--files-from=FILE",
                               "--null ", "--help", "--version", "1 to 64"}) {
        // The loop goes on after a miss, so one run lists every absent text.
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace cli
