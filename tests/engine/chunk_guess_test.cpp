// The parallel run's guess and its check, called directly on one chunk,
// without threads: for each case the bytes before the chunk set the real
// state at its start, and the chunk's output, whether the guess stands and
// the state it ends in are typed from what the conversion must do.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kernels/kernel.h"
#include "parallel/chunk_guess.h"
#include "rules/conversion_state.h"

namespace detagger::testing {
namespace {

struct ChunkCase {
    const char* name;
    bool includeLinks;
    std::string_view before;  // the input ahead of the chunk
    std::string_view chunk;
    ChunkStart start;
    std::size_t head;         // bytes up to and including the first ">"
    bool guessStands;
    std::string_view output;  // what the chunk gives, from the real state
    Mode end;
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

constexpr bool kLinks = true;
constexpr bool kNoLinks = false;
constexpr ChunkStart kLater = ChunkStart::Guessed;

const ChunkCase kChunkCases[] = {
    // The first ">" is inside the value: the text state does not follow it.
    {"OpenQuotedValueAcrossTheEdge", kLinks, R"(<a href="x)", R"(>y">z)", kLater, 1, false, ">y ]z", Mode::Text},
    {"CloseInsideAQuotedValueThenAnotherValue", kLinks, R"(<a title=")", R"(a>b" href="c">d)", kLater, 2, false,
     "a>b ][ c ]d", Mode::Text},
    // Without links quotes mean nothing: the tag ends at its first ">".
    {"QuotesIgnoredWithoutLinks", kNoLinks, R"(<a href="x)", R"(>y">z)", kLater, 1, true, R"(y">z)", Mode::Text},
    // A bare "&" swallows markup up to the next ";".
    {"OpenEntityTailAcrossTheEdge", kLinks, "Tom &", " Jerry <b>x; end", kLater, 10, false, " end", Mode::Text},
    // An entity that ends before the chunk's first ">": the head settles it.
    {"OpenEntityEndsInTheHead", kLinks, "Caf&", "eacute; <b>x", kLater, 11, true, "\xE9 x", Mode::Text},
    {"OpenNumericCodeEndsInTheHead", kLinks, "&#23", "3;<b>x", kLater, 5, true, "\xE9x", Mode::Text},
    // The closing quote's " ]" is owed until the next byte: the head writes it.
    {"NoteOwedAtTheEdge", kLinks, R"(<a href="x")", ">y", kLater, 1, true, " ]y", Mode::Text},
    // No ">": the whole chunk is head and the guess converts nothing.
    {"NoCloseInTextStands", kLinks, "<p>", "plain text", kLater, 10, true, "plain text", Mode::Text},
    {"NoCloseInsideAValueStaysOpen", kLinks, R"(<a href=")", "long value", kLater, 10, false, "long value",
     Mode::Quoted},
    // Right after a ">" the guess is the truth, even for a ">" in text.
    {"StartsRightAfterAClose", kLinks, "<b>", "x<i>y", kLater, 4, true, "xy", Mode::Text},
    {"StartsRightAfterACloseWithACloseInText", kLinks, "<b>", ">x", kLater, 1, true, ">x", Mode::Text},
    {"EndsInsideATag", kLinks, "a", "b>c<d", kLater, 2, true, "b>c", Mode::Link},
    // The first chunk starts in the text state: no head.
    {"FirstChunkHasNoHead", kLinks, "", "a>b<c>d", ChunkStart::OfInput, 0, true, "a>bd", Mode::Text},
};

class ChunkGuessTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkGuessTest, GuessAndResolutionGiveTheChunksOutput) {
    const ChunkCase& c = GetParam();
    const ConversionRules rules{c.includeLinks, OutputEncoding::Windows1252};
    for (Kernel kernel : kKernels) {
        if (!kernelAvailable(kernel)) {
            continue;
        }
        SCOPED_TRACE(kernelName(kernel));
        const KernelFunction convert = kernelFunction(kernel);
        ConversionState state;
        std::vector<char> scratch(kernelOutputBound(c.before.size()));
        convert(c.before.data(), c.before.data() + c.before.size(), scratch.data(), state, rules);

        std::vector<char> guessed(kernelOutputBound(c.chunk.size()));
        const ChunkGuess guess = guessChunk(c.chunk, c.start, guessed.data(), convert, rules);
        EXPECT_EQ(guess.head, c.head);

        std::vector<char> resolved(kernelOutputBound(c.chunk.size()) + kKernelOvershoot);
        const ChunkResolution resolution = resolveChunk(c.chunk, guess, state, resolved.data(), convert, rules);
        EXPECT_EQ(resolution.guessStands, c.guessStands);
        std::string output(resolved.data(), resolution.length);
        if (resolution.guessStands) {
            output.append(guessed.data(), guess.outputLength);
        }
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(state.mode, c.end);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChunkGuessTest, ::testing::ValuesIn(kChunkCases),
                         [](const ::testing::TestParamInfo<ChunkCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace detagger::testing
