// A list of pages (--files-from) split into names, with and without
// --null, and the folders below DIR that each listed name's text goes in.
// Runs on Windows too.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "page_list.h"

namespace cli {
namespace {

using namespace std::string_literals;
using Names = std::optional<std::vector<std::string>>;

// An expected value of nullopt means the whole list is refused, which differs from an empty
// vector: that is a valid list naming no page.
struct SplitCase {
    const char* name;
    // Held as std::string because a list may contain NUL bytes. The rows that have them use the s
    // suffix, which keeps the literal's full length; a plain literal would end at its first NUL.
    std::string text;
    bool nullSeparated;
    Names expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// With NUL as the end mark, "\0a.htm\0\0" has three marks and so three names: "", "a.htm" and "".
// The last mark ends a name and starts no fourth one.
const SplitCase kSplitCases[] = {
    {"Lines", "a.htm\nsub/b.htm\n", false, std::vector<std::string>{"a.htm", "sub/b.htm"}},
    {"LastLineWithoutItsEnd", "a.htm\nb.htm", false, std::vector<std::string>{"a.htm", "b.htm"}},
    {"LinesEndedByCrLf", "a.htm\r\nb.htm\r\n", false, std::vector<std::string>{"a.htm", "b.htm"}},
    {"OnlyTheCrBeforeTheLineFeedGoes", "a\r.htm\r\r\n", false, std::vector<std::string>{"a\r.htm\r"}},
    {"EmptyLinesAreKeptAsEmptyNames", "a.htm\n\nb.htm\n", false, std::vector<std::string>{"a.htm", "", "b.htm"}},
    {"BlanksBelongToTheName", " a.htm \n", false, std::vector<std::string>{" a.htm "}},
    {"EmptyList", "", false, std::vector<std::string>{}},
    {"NulInALineListRefusesIt", "a.htm\0b.htm\0"s, false, std::nullopt},
    {"NulEnded", "a.htm\0sub/b.htm\0"s, true, std::vector<std::string>{"a.htm", "sub/b.htm"}},
    {"NulEndedKeepsLineEndsAndBlanks", "two\nlines.htm\0 sp ace\r\n.htm\0"s, true,
     std::vector<std::string>{"two\nlines.htm", " sp ace\r\n.htm"}},
    {"NulEndedLastWithoutItsEnd", "a.htm\0b.htm"s, true, std::vector<std::string>{"a.htm", "b.htm"}},
    {"NulEndedEmptyNamesAreKept", "\0a.htm\0\0"s, true, std::vector<std::string>{"", "a.htm", ""}},
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesEachNameAsWritten) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitPageList(c.text, c.nullSeparated), c.expected);
}

// The row's name becomes part of the test's name, so it must be unique in its table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Lists, Split, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& row) { return std::string(row.param.name); });

struct FoldersCase {
    const char* name;
    const char* listed;
    // An empty vector is a page lying directly in DIR; nullopt is a name that would climb out of
    // it.
    std::optional<std::vector<std::string>> folders;
};

void PrintTo(const FoldersCase& c, std::ostream* os) { *os << c.name; }

// In "site/old/../a.htm" the step back cancels "old" and leaves "site". In "site/../../a.htm" the
// first one cancels "site" and the second has nothing left to cancel, so the name is refused.
const FoldersCase kFoldersCases[] = {
    {"PageAlone", "a.htm", std::vector<std::string>{}},
    {"FoldersAsWritten", "site/sub/a.htm", std::vector<std::string>{"site", "sub"}},
    {"DotStepsGo", "./site/./a.htm", std::vector<std::string>{"site"}},
    {"RootGoes", "/srv/site/a.htm", std::vector<std::string>{"srv", "site"}},
    {"StepBackWithinTheName", "site/old/../a.htm", std::vector<std::string>{"site"}},
    {"LeadingStepUpIsRefused", "../a.htm", std::nullopt},
    {"StepUpPastTheStartIsRefused", "site/../../a.htm", std::nullopt},
};

class Folders : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(Folders, StayBelowDir) {
    const FoldersCase& c = GetParam();
    const std::optional<std::vector<std::filesystem::path>> folders = listedFolders(c.listed);
    // Stops the test when only one side has a value, so that *c.folders below is read only when it
    // exists.
    ASSERT_EQ(folders.has_value(), c.folders.has_value());
    if (folders) {
        std::vector<std::string> names;
        for (const std::filesystem::path& folder : *folders) {
            // Gives forward slashes on Windows too, so one table serves both systems.
            names.push_back(folder.generic_string());
        }
        EXPECT_EQ(names, *c.folders);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, Folders, ::testing::ValuesIn(kFoldersCases),
                         [](const ::testing::TestParamInfo<FoldersCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace cli
