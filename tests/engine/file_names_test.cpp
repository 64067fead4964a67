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
// A Windows name may hold a lone surrogate: it comes to UTF-8 as the three
// bytes it would have as a character and goes back as itself, so that two
// names that differ only there stay two, and each opens again.
TEST(WindowsNames, LoneSurrogatesGoThereAndBack) {
    const struct {
        std::wstring utf16;
        std::string utf8;
    } cases[] = {
        {L"plain", "plain"},
        {L"caf\u00E9 \u65E5", "caf\xC3\xA9 \xE6\x97\xA5"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::wstring(L"bad") + wchar_t(0xD800) + L".htm", "bad\xED\xA0\x80.htm"},
        {std::wstring(L"bad") + wchar_t(0xDFFF) + L".htm", "bad\xED\xBF\xBF.htm"},
        {std::wstring(L"x") + wchar_t(0xDC00) + wchar_t(0xD800), "x\xED\xB0\x80\xED\xA0\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(narrow(c.utf16), c.utf8) << c.utf8;
        EXPECT_EQ(widen(c.utf8), c.utf16) << c.utf8;
    }
    EXPECT_NE(quotedName(narrow(cases[3].utf16)), quotedName(narrow(cases[4].utf16)));
    // What is no UTF-8 at all still gives the replacement character.
    EXPECT_EQ(widen("bad\xFF.htm"), L"bad\uFFFD.htm");
}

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
// A name shows as it is unless something in it would make a terminal act
// instead of show (a C0 or C1 control, a mark that reorders the line) or a
// byte is no UTF-8; then the shell's own quoting, which reads back as the
// name, each such character's bytes in octal.
TEST(QuotedName, QuotesOnlyNamesATerminalWouldActOn) {
    const struct {
        const char* name;
        std::string_view in;
        std::string_view shown;
    } cases[] = {
        {"plain", "site/page one.htm", "site/page one.htm"},
        {"apostrophe alone", "it's.htm", "it's.htm"},
        {"utf8 as it is", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.htm", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.htm"},
        {"a latin-1 byte is no utf8", "caf\xC3\xA9 \xE9.htm", "'caf\xC3\xA9 '$'\\351''.htm'"},
        {"c1 control sequence introducer", "csi\xC2\x9B" "2J.htm", "'csi'$'\\302\\233''2J.htm'"},
        {"raw 9b byte", "csi\x9B" "2J.htm", "'csi'$'\\233''2J.htm'"},
        {"right-to-left override", "a\xE2\x80\xAEmth.exe", "'a'$'\\342\\200\\256''mth.exe'"},
        {"isolates and marks", "\xE2\x81\xA6x\xE2\x80\x8F", "$'\\342\\201\\246''x'$'\\342\\200\\217'"},
        {"line separator", "a\xE2\x80\xA8" "b", "'a'$'\\342\\200\\250''b'"},
        {"overlong slash and a surrogate", "\xC0\xAF\xED\xA0\x80", "$'\\300'$'\\257'$'\\355'$'\\240'$'\\200'"},
        {"cut-off character at the end", "a\xE2\x82", "'a'$'\\342'$'\\202'"},
        {"line feed", "a\nb", "'a'$'\\n''b'"},
        {"carriage return and tab", "a\r\tb", "'a'$'\\r'$'\\t''b'"},
        {"escape and delete as octal", "\x1B[1m\x7F", "$'\\033''[1m'$'\\177'"},
        {"apostrophe beside a control", "it's\n", "'it'\\''s'$'\\n'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quotedName(c.in), c.shown) << c.name;
    }
}

// A value from the environment in a note: one line, quoted, and short.
TEST(QuotedName, ValuesAreQuotedAndCutShort) {
    EXPECT_EQ(shortQuotedValue("fastest"), "fastest");
    EXPECT_EQ(shortQuotedValue("avx2\nforged line"), "'avx2'$'\\n''forged line'");
    EXPECT_EQ(shortQuotedValue(std::string(100000, 'x'), 8), "xxxxxxxx... (100000 bytes)");
    // Never half a character.
    EXPECT_EQ(shortQuotedValue("abcdefg\xC3\xA9z", 8), "abcdefg... (10 bytes)");
    EXPECT_EQ(shortQuotedValue("\x1B[2J" + std::string(50, 'y'), 6), "$'\\033''[2Jyy'... (54 bytes)");
}

}  // namespace detagger::testing
