// Line ends and every other byte pass through files unchanged: no system
// adds or removes a CR, and the header's CR LF is written once.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "conversion.h"
#include "conversion_channels.h"
#include "convert_in_memory.h"
#include "temp_folder.h"

namespace detagger::testing {
namespace {

struct LineEndCase {
    const char* name;
    std::string input;
    std::string body;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

const LineEndCase kLineEnds[] = {
    {"CarriageReturnLineFeed", "a\r\nb\r\n", "a\r\nb\r\n"},
    {"LoneLineFeed", "a\nb\n", "a\nb\n"},
    {"LoneCarriageReturn", "a\rb\r", "a\rb\r"},
    {"MixedAndBlankLines", "\r\n\n\r\r\n", "\r\n\n\r\r\n"},
    {"EndOfFileByteAndNul", std::string("a\x1A" "b\0c", 5), std::string("a\x1A" "b\0c", 5)},
    {"LineEndsInsideTagsVanish", "<p\r\nclass=x>\r\n", "\r\n"},
};

class LineEnds : public TempFolder, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEnds, PassUnchangedThroughFiles) {
    const LineEndCase& c = GetParam();
    const std::string in = writeFile("in.htm", c.input);
    const std::string out = path("out.txt");
    ConversionChannels channels;
    channels.openInput(in);
    channels.openOutput(out);
    convertOpenChannels(channels, programPlan(true));
    // Three lines of 67 bytes and an empty line, each with one CR LF.
    constexpr std::size_t kHeaderSize = 3 * (67 + 2) + 2;
    const std::string text = readFile(out);
    ASSERT_EQ(text.size(), kHeaderSize + c.body.size());
    const std::string header = text.substr(0, kHeaderSize);
    EXPECT_EQ(header.substr(kHeaderSize - 5), "+\r\n\r\n");
    EXPECT_EQ(std::count(header.begin(), header.end(), '\r'), 4);
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 4);
    EXPECT_EQ(text.substr(kHeaderSize), c.body);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineEnds, ::testing::ValuesIn(kLineEnds),
                         [](const ::testing::TestParamInfo<LineEndCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace detagger::testing
