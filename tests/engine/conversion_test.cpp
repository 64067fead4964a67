#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "conversion_cases.h"
#include "convert_in_memory.h"

namespace detagger::testing {
namespace {

// Buffers this small split every tag, note and entity across a refill.
constexpr std::array<std::size_t, 5> kBufferSizes{ConversionChannels::kDefaultBufferSize, 1, 2, 3, 7};

std::vector<Engine> windowedEngines() {
    std::vector<Engine> engines = kernelEngines();
    engines.push_back(kReference);
    return engines;
}

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
        out += ' ';
    }
    return out;
}

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, WritesExpectedBodyWithEveryKernelAndBufferSize) {
    const ConversionCase& c = GetParam();
    for (const Engine& engine : windowedEngines()) {
        for (std::size_t size : kBufferSizes) {
            SCOPED_TRACE(engine.name() + ", buffer " + std::to_string(size));
            EXPECT_EQ(hex(convertBody(c.input, c.includeLinks, engine, size)), hex(c.expected));
        }
    }
}

TEST_P(ConversionTest, WritesExpectedBodyInParallelOverTinyChunks) {
    const ConversionCase& c = GetParam();
    for (const Engine& engine : parallelEngines()) {
        SCOPED_TRACE(engine.name());
        EXPECT_EQ(hex(convertBody(c.input, c.includeLinks, engine)), hex(c.expected));
    }
}

// The rows are shorter than a block, so alone they never reach a kernel's
// block loop. Behind plain text of every length up to a few hundred bytes
// each row starts at every place within a block, and at four of them it
// ends on a block's last byte, so that it lies wholly inside the loop; a
// row that ends in the text state also has plain text after it.
TEST_P(ConversionTest, WritesExpectedBodyAtEveryOffsetInsidePlainText) {
    const ConversionCase& c = GetParam();
    std::string filler;
    for (std::size_t i = 0; filler.size() < 320; ++i) {
        filler += static_cast<char>('a' + i % 26);
        if (i % 9 == 8) {
            filler += ' ';
        }
    }
    const std::string after = filler.substr(0, 200);
    // Whether plain text after the row is copied as it is: the row leaves
    // the conversion in the text state.
    const bool endsInText = convertBody(std::string(c.input) + after, c.includeLinks, kReference) ==
                            std::string(c.expected) + after;
    for (const Engine& engine : kernelEngines()) {
        for (std::size_t offset = 0; offset <= 256; ++offset) {
            const std::string before = filler.substr(0, offset);
            const std::string input = before + std::string(c.input) + (endsInText ? after : "");
            const std::string expected = before + std::string(c.expected) + (endsInText ? after : "");
            ASSERT_EQ(hex(convertBody(input, c.includeLinks, engine)), hex(expected))
                << engine.name() << ", " << offset << " bytes before";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionTest, ::testing::ValuesIn(conversionCases()),
                         [](const ::testing::TestParamInfo<ConversionCase>& row) {
                             return std::string(row.param.name);
                         });

// No byte is ever given back, so converting a prefix of an input writes a
// prefix of what the whole input writes. A numeric code cut short is the
// exception: its digits so far already stand for a byte of their own.
TEST(ConversionPrefixes, PrefixOfInputGivesPrefixOfOutput) {
    for (const ConversionCase& c : conversionCases()) {
        if (c.input.find("&#") != std::string_view::npos) {
            continue;
        }
        const std::string whole = convertBody(c.input, c.includeLinks);
        for (std::size_t n = 0; n <= c.input.size(); ++n) {
            const std::string part = convertBody(c.input.substr(0, n), c.includeLinks);
            EXPECT_EQ(whole.compare(0, part.size(), part), 0) << c.name << ", prefix of length " << n;
        }
    }
}

TEST(ConversionHeader, EmptyInputGivesHeaderAndEmptyLineOnly) {
    std::string output;
    ConversionChannels channels;
    channels.attachInput(std::make_unique<MemorySource>(""));
    channels.attachOutput(std::make_unique<MemorySink>(output));
    convertOpenChannels(channels, programPlan(true));
    std::string border(67, '-');
    border.front() = border.back() = '+';
    std::string title(67, ' ');
    title.front() = title.back() = '|';
    title.replace(14, 39, "Converted from HTML to text by Detagger");
    std::string expected;
    for (const std::string* line : {&border, &title, &border}) {
        expected.append(*line).append("\r\n");
    }
    expected.append("\r\n");
    EXPECT_EQ(output, expected);
    EXPECT_FALSE(channels.inputOpen());
    EXPECT_FALSE(channels.outputOpen());
}

TEST(ConversionHeader, BodyFollowsEmptyLineAndNothingIsAppended) {
    std::string output;
    ConversionChannels channels;
    channels.attachInput(std::make_unique<MemorySource>("x<b>y"));
    channels.attachOutput(std::make_unique<MemorySink>(output));
    convertOpenChannels(channels, programPlan(true));
    ASSERT_GE(output.size(), 4u);
    EXPECT_EQ(output.substr(output.size() - 6), "\r\n\r\nxy");
}

// Byte soup over the characters that drive the states, so that every state
// meets every kind of byte: every engine must write what the reference does.
TEST(ConversionPaths, AgreeOnGeneratedInput) {
    std::vector<Engine> engines = kernelEngines();
    for (const Engine& engine : parallelEngines()) {
        engines.push_back(engine);
    }
    constexpr std::string_view kAlphabet = "<>&;\"#xX09aeAEnbgcoTt \r\n\x80";
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 300);
    for (int round = 0; round < 400; ++round) {
        std::string input;
        for (std::size_t n = length(random); n > 0; --n) {
            input += kAlphabet[pick(random)];
        }
        const bool links = round % 2 == 0;
        const std::size_t size = kBufferSizes[static_cast<std::size_t>(round) % kBufferSizes.size()];
        const Engine& engine = engines[static_cast<std::size_t>(round) % engines.size()];
        ASSERT_EQ(hex(convertBody(input, links, engine, size)), hex(convertBody(input, links, kReference)))
            << engine.name() << ", input: " << hex(input) << " links " << links << " buffer " << size;
    }
}

}  // namespace
}  // namespace detagger::testing

namespace detagger::testing {
namespace {

// Inputs where the first ">" after a chunk's start does not end markup: the
// parallel engine's guess that the text state follows it is wrong, and the
// chunk must be converted again from the real state. Every chunk size up to
// the input's length puts a boundary at every position.
struct GuessCase {
    const char* name;
    std::string_view input;
    bool includeLinks;
};

void PrintTo(const GuessCase& c, std::ostream* os) { *os << c.name; }

const GuessCase kWrongGuesses[] = {
    {"close_inside_quoted_value", R"(<a href="x>y>z>w" title=">>">text</a> after <b c="d">)", kLinks},
    {"close_inside_quoted_value_without_links", R"(<a title="x>y">z "q>r" <i>)", kNoLinks},
    {"close_inside_entity_tail", "Tom & Jerry > Tweety > Spike; end <b>x</b> &gt> y;", kLinks},
    {"close_inside_numeric_code", "&#12>34;x &#x4>1>42;y &#65>", kLinks},
    {"close_after_lead_letter", "&a>b; &n>x; &#>9; <p>", kLinks},
    {"close_in_text_and_value_alternating", R"(a>b<c d=">"e>f"g">h>i<j k="l>m)", kLinks},
};

class ParallelGuess : public ::testing::TestWithParam<GuessCase> {};

TEST_P(ParallelGuess, WrongGuessesCostNoBytes) {
    const GuessCase& c = GetParam();
    const std::string expected = convertBody(c.input, c.includeLinks, kReference);
    for (unsigned threads : {2u, 7u}) {
        for (std::size_t chunk = 1; chunk <= c.input.size(); ++chunk) {
            for (Engine::Kind kind : {Engine::Kind::Parallel, Engine::Kind::ParallelStream}) {
                const Engine engine{kind, bestKernel(), threads, chunk};
                ASSERT_EQ(hex(convertBody(c.input, c.includeLinks, engine)), hex(expected)) << engine.name();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelGuess, ::testing::ValuesIn(kWrongGuesses),
                         [](const ::testing::TestParamInfo<GuessCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace detagger::testing

namespace detagger::testing {
namespace {

// UTF-8 output: what entities and codes give is written as UTF-8 of the
// Windows-1252 character (or, above 255, of the code itself); bytes of the
// input pass as they are.
const ConversionCase kUtf8Cases[] = {
    {"utf8_single_letter_groups", "&lt;&gt;&quot;&amp;&nbsp;&szlig;&thorn;&THORN;&yacute;&Yacute;", kLinks,
     "<>\"&\xC3\xB1\xC3\x9F\xC3\xBE\xC3\x9E\xC3\xBD\xC3\x9D"},
    {"utf8_two_letter_groups", "&eacute;&Egrave;&ccedil;&copy;&auml;&Aring;&oslash;&uuml;&Icirc;&aelig;", kLinks,
     "\xC3\xA9\xC3\x88\xC3\xA7\xC2\xA9\xC3\xA4\xC3\x85\xC3\xB8\xC3\xBC\xC3\x8E\xC3\xA6"},
    {"utf8_surprising_first_letters", "&reg;&pound;&mdash;", kLinks, "\xC3\xA8\xC3\xB6"},
    {"utf8_codes_up_to_255", "&#65;&#233;&#xE9;&#255;&#160;", kLinks, "A\xC3\xA9\xC3\xA9\xC3\xBF\xC2\xA0"},
    {"utf8_codes_80_to_9f", "&#128;&#150;&#x97;&#159;", kLinks, "\xE2\x82\xAC\xE2\x80\x93\xE2\x80\x94\xC5\xB8"},
    {"utf8_undefined_five", "&#129;&#141;&#143;&#144;&#157;", kLinks,
     "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
    {"utf8_codes_above_255", "&#256;&#8212;&#x20AC;&#x1F600;&#1114111;", kLinks,
     "\xC4\x80\xE2\x80\x94\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
    {"utf8_surrogates_and_past_the_last_code", "a&#xD800;b&#57343;c&#x110000;d&#99999999;e", kLinks, "abcde"},
    {"utf8_code_cut_by_the_end", "x&#8364", kLinks, "x\xE2\x82\xAC"},
    {"utf8_input_bytes_pass_through", "caf\xC3\xA9 <b>\xE2\x82\xAC</b> \xF0\x9F\x98\x80", kNoLinks,
     "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"utf8_quoted_values_stand_as_written", "<a href=\"&eacute;\xC3\xA9\">&eacute;</a>", kLinks,
     "[ &eacute;\xC3\xA9 ]\xC3\xA9"},
    {"utf8_quoted_values_dropped_without_links", "<a href=\"&eacute;\">&eacute;</a>", kNoLinks, "\xC3\xA9"},
};

class Utf8Output : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Utf8Output, EveryPathWritesUtf8) {
    const ConversionCase& c = GetParam();
    std::vector<Engine> engines = windowedEngines();
    for (const Engine& engine : parallelEngines()) {
        engines.push_back(engine);
    }
    for (const Engine& engine : engines) {
        for (std::size_t size : {ConversionChannels::kDefaultBufferSize, std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE(engine.name() + ", buffer " + std::to_string(size));
            EXPECT_EQ(hex(convertBody(c.input, c.includeLinks, engine, size, OutputEncoding::Utf8)),
                      hex(c.expected));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Output, ::testing::ValuesIn(kUtf8Cases),
                         [](const ::testing::TestParamInfo<ConversionCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace detagger::testing
