// File names beyond ASCII, through the engine's own open calls: a document
// in a folder named in another script must open, convert and be written
// back under its own name, on every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "conversion.h"
#include "conversion_channels.h"
#include "convert_in_memory.h"
#include "io/quoted_name.h"
#include "io/same_file.h"
#include "temp_folder.h"
#include "io/utf8_path.h"

namespace detagger::testing {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* name;
    const char* utf8;  // folder and file name
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

const NameCase kNames[] = {
    {"Ascii", "plain"},
    {"LatinAccent", "caf\xC3\xA9"},
    {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
    {"Greek", "\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC"},
    {"Cjk", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    {"Emoji", "\xF0\x9F\x98\x80"},
    {"SpacesAndAmpersand", "a b & c"},
};

class FileNames : public TempFolder, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNames, OpenConvertAndWriteUnderTheirOwnNames) {
    const std::string stem = GetParam().utf8;
    fs::create_directory(filePath(path(stem)));
    const std::string in = writeFile(stem + "/" + stem + ".htm", "<b>x</b>&amp;y");
    const std::string out = path(stem + "/" + stem + ".txt");
    ConversionChannels channels;
    channels.openInput(in);
    channels.openOutput(out);
    convertOpenChannels(channels, programPlan(true));
    const std::string text = readFile(out);
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), "x&y");
    EXPECT_TRUE(fs::exists(filePath(out)));
    EXPECT_TRUE(sameFile(in, in));
    EXPECT_FALSE(sameFile(in, out));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNames, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& row) { return std::string(row.param.name); });

TEST_F(TempFolder, MissingFileNamedInAnotherScriptIsReportedByThatName) {
    const std::string missing = path("\xD0\x9D\xD0\xB5\xD1\x82.htm");
    ConversionChannels channels;
    try {
        channels.openInput(missing);
        ADD_FAILURE() << "a missing file opened";
    } catch (const ChannelError& error) {
        EXPECT_EQ(error.path(), missing);
        EXPECT_EQ(error.reason(), "No such file or directory");
    }
}

#ifdef _WIN32
// The same file through the spellings this system allows: another case,
// the other separator, a hard link.
TEST_F(TempFolder, SameFileThroughWindowsSpellings) {
    const std::string page = writeFile("Page.htm", "x");
    std::string slashes = page;
    for (char& c : slashes) {
        c = c == '\\' ? '/' : c;
    }
    EXPECT_TRUE(sameFile(page, path("PAGE.HTM")));
    EXPECT_TRUE(sameFile(page, slashes));
    fs::create_hard_link(filePath(page), filePath(path("hard.htm")));
    EXPECT_TRUE(sameFile(page, path("hard.htm")));
    EXPECT_FALSE(sameFile(page, writeFile("other.htm", "x")));
}
#endif

}  // namespace
// A name shows as it is unless a control character in it could break a
// message's line; then the shell's own quoting, which reads back as the
// name. Bytes above 7F are characters of the name's encoding, not controls.
TEST(QuotedName, QuotesOnlyNamesWithControlCharacters) {
    const struct {
        const char* name;
        std::string_view in;
        std::string_view shown;
    } cases[] = {
        {"plain", "site/page one.htm", "site/page one.htm"},
        {"apostrophe alone", "it's.htm", "it's.htm"},
        {"utf8 and latin-1 bytes", "caf\xC3\xA9 \xE9.htm", "caf\xC3\xA9 \xE9.htm"},
        {"line feed", "a\nb", "'a'$'\\n''b'"},
        {"carriage return and tab", "a\r\tb", "'a'$'\\r'$'\\t''b'"},
        {"escape and delete as octal", "\x1B[1m\x7F", "$'\\033''[1m'$'\\177'"},
        {"apostrophe beside a control", "it's\n", "'it'\\''s'$'\\n'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quotedName(c.in), c.shown) << c.name;
    }
}

}  // namespace detagger::testing
