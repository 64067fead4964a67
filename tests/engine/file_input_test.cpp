// Reading an input that the file system changes under the reader. Each case
// runs in a child process, so that a reader killed by a signal fails its
// case instead of taking the test runner with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "io/channel_error.h"
#include "conversion.h"
#include "conversion_channels.h"
#include "convert_in_memory.h"
#include "emulation.h"
#include "io/memory_stream.h"
#include "temp_folder.h"

namespace detagger::testing {
namespace {

// Two pages on most systems, so that a window can lose a page it holds.
constexpr std::size_t kBuffer = 8192;
constexpr int kConvertedWhole = 0;
constexpr int kReportedChange = 3;
constexpr int kOtherOutcome = 4;

struct ShrinkCase {
    const char* name;
    std::size_t size;        // of the input before it is cut
    std::size_t readBefore;  // bytes the conversion has read when the cut comes
    std::size_t cutTo;
    int outcome;
};

void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

// Plain text of no markup, different at every position, so that a byte read
// from the wrong place shows.
std::string text(std::size_t size) {
    std::string bytes(size, ' ');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    }
    return bytes;
}

class ShrinkingInput : public TempFolder, public ::testing::WithParamInterface<ShrinkCase> {};

// In the child: converts, cutting the input short after `readBefore` bytes.
[[noreturn]] void convertWhileCutting(const std::string& in, const ShrinkCase& c) {
    std::string output;
    try {
        ConversionChannels channels(kBuffer);
        channels.openInput(in);
        channels.attachOutput(std::make_unique<MemorySink>(output));
        for (std::size_t i = 0; i < c.readBefore && !channels.atEnd(); ++i) {
            output += channels.readChar();
        }
        std::filesystem::resize_file(in, c.cutTo);
        convertText(channels, programPlan(true));
        finishConversion(channels);
    } catch (const ChannelError& error) {
        std::_Exit(error.reason() == "the file changed while it was read" ? kReportedChange : kOtherOutcome);
    }
    std::_Exit(output == text(c.size) ? kConvertedWhole : kOtherOutcome);
}

TEST_P(ShrinkingInput, EndsInAReportOrTheWholeText) {
    chooseDeathTestStyle();
    const ShrinkCase& c = GetParam();
    const std::string in = writeFile("in.htm", text(c.size));
    EXPECT_EXIT(convertWhileCutting(in, c), ::testing::ExitedWithCode(c.outcome), "");
}

// The first read fills one buffer; "readBefore 1" cuts right after it.
const ShrinkCase kShrinkCases[] = {
    {"CutToNothingBeforeTheFirstRead", 3 * kBuffer, 0, 0, kReportedChange},
    {"CutInsideTheBufferBeingRead", 3 * kBuffer, 1, 100, kReportedChange},
    {"CutToTheMiddleOfTheNextRead", 3 * kBuffer, 1, kBuffer + kBuffer / 2, kReportedChange},
    {"CutExactlyAtABufferBoundary", 3 * kBuffer, 1, kBuffer, kReportedChange},
    {"CutBelowWhatWasAlreadyRead", 3 * kBuffer, kBuffer + 1, kBuffer, kReportedChange},
    {"CutToOneByteShort", 3 * kBuffer, 1, 3 * kBuffer - 1, kReportedChange},
    {"CutAfterTheLastByteWasRead", 2 * kBuffer, 2 * kBuffer, 1, kConvertedWhole},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShrinkingInput, ::testing::ValuesIn(kShrinkCases),
                         [](const ::testing::TestParamInfo<ShrinkCase>& row) { return std::string(row.param.name); });

// A file read through many windows of the channel, or in chunks by several
// threads with positioned reads, converts as the same bytes in memory do.
using FileWindows = TempFolder;

TEST_F(FileWindows, ManyWindowsAndChunksConvertAsInMemory) {
    std::string page;
    for (int i = 0; page.size() < 200000; ++i) {
        page += "<p class=\"c" + std::to_string(i % 9) + "\">Caf&eacute; &#" + std::to_string(i % 400) +
                "; <a href=\"x>y\">z</a> &amp more; a>b\r\n";
    }
    const std::string in = writeFile("page.htm", page);
    for (const bool links : {true, false}) {
        const std::string expected = convertBody(page, links, kReference);
        for (const std::size_t window : {std::size_t{4096}, std::size_t{1000}}) {
            std::string output;
            ConversionChannels channels(window);
            channels.openInput(in);
            channels.attachOutput(std::make_unique<MemorySink>(output));
            convertText(channels, planOf(links, bestKernel(), 1, window));
            finishConversion(channels);
            EXPECT_TRUE(output == expected) << "windows of " << window << ", links " << links;
        }
        std::string output;
        ConversionChannels channels;
        channels.openInput(in);
        channels.attachOutput(std::make_unique<MemorySink>(output));
        convertText(channels, planOf(links, bestKernel(), 4, 3000));
        finishConversion(channels);
        EXPECT_TRUE(output == expected) << "chunks of 3000 on 4 threads, links " << links;
    }
}

// In a child: the parallel engine on a file cut short after it was opened.
[[noreturn]] void convertInChunksAfterCut(const std::string& in) {
    try {
        std::string output;
        ConversionChannels channels;
        channels.openInput(in);
        channels.attachOutput(std::make_unique<MemorySink>(output));
        std::filesystem::resize_file(in, 10000);
        convertText(channels, planOf(true, bestKernel(), 4, 4096));
        finishConversion(channels);
    } catch (const ChannelError& error) {
        std::_Exit(error.reason() == "the file changed while it was read" ? kReportedChange : kOtherOutcome);
    }
    std::_Exit(kConvertedWhole);
}

TEST_F(ShrinkingInput, ReadInChunksIsReportedToo) {
    chooseDeathTestStyle();
    const std::string in = writeFile("in.htm", text(64 * 1024));
    EXPECT_EXIT(convertInChunksAfterCut(in), ::testing::ExitedWithCode(kReportedChange), "");
}

// Files the system makes up when they are read report a size of 0; only
// the reads tell how much they hold.
TEST(FileInput, FileReportingSizeZeroIsReadToItsEnd) {
    const std::string made = "/proc/version";
    if (!std::filesystem::exists(made) || std::filesystem::file_size(made) != 0) {
        GTEST_SKIP() << made << " is not a file that reports size 0 here";
    }
    std::ifstream direct(made, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(direct), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty());

    std::string output;
    ConversionChannels channels;
    channels.openInput(made);
    channels.attachOutput(std::make_unique<MemorySink>(output));
    convertText(channels, programPlan(true));
    finishConversion(channels);
    EXPECT_EQ(output, convertBody(bytes, true));
}

}  // namespace
}  // namespace detagger::testing
