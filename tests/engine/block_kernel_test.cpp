// The block kernel's fast path and its hand-overs to the machine. Each case
// is a construct that breaks one of the fast path's assumptions (or sits
// right at its edge), placed at every offset within a 64-byte block and
// then some, between runs of plain text long enough that the blocks around
// it take the fast path. Every kernel must write the expected bytes at
// every offset; the expectations are typed from the rules of the
// conversion.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_cases.h"
#include "convert_in_memory.h"

namespace detagger {

// The block kernels' own choice of handing a whole range to the machine.
#if defined(__x86_64__) || defined(_M_X64)
namespace kernels::bmi2 {
bool handsToMachine(const char*, const char*, const ConversionRules&);
unsigned long rangesHandedToMachine();
}
#ifdef DETAGGER_HAVE_AVX512_KERNEL
namespace kernels::avx512 {
bool handsToMachine(const char*, const char*, const ConversionRules&);
unsigned long rangesHandedToMachine();
}
#endif
#endif
#if defined(__aarch64__)
namespace kernels::neon {
bool handsToMachine(const char*, const char*, const ConversionRules&);
unsigned long rangesHandedToMachine();
}
#endif

namespace testing {
namespace {

struct BlockCase {
    const char* name;
    std::string_view construct;
    bool includeLinks;
    std::string_view writes;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

const BlockCase kBlockCases[] = {
    // Tags are found without regard to quotes, so a ">" inside a value
    // sends the block to the machine; "<" inside one means nothing.
    {"close_inside_quoted_value", R"(<a title="1 > 2" href="u">t</a>)", kLinks, "[ 1 > 2 ][ u ]t"},
    {"close_inside_quoted_value_without_links", R"(<a title="1 > 2">t</a>)", kNoLinks, R"( 2">t)"},
    {"open_inside_quoted_value", R"(<a title="x<y">z)", kLinks, "[ x<y ]z"},
    // "[ " takes the place of the opening quote and the byte before it, " ]"
    // that of the closing quote and the byte after it: at the first or last
    // byte of a block one of them lies in the block next to it.
    {"note", R"(<a href="v">w</a>)", kLinks, "[ v ]w"},
    {"note_closed_by_the_tag_end", R"(<img alt="p">q)", kLinks, "[ p ]q"},
    {"empty_value", R"(<img alt="" src="s">)", kLinks, "[  ][ s ]"},
    {"value_right_after_value", R"(<a b="d""e">f)", kLinks, "[ d ][ e ]f"},
    {"value_two_bytes_after_value", R"(<a b="d"x"e">f)", kLinks, "[ d ][ e ]f"},
    {"value_three_bytes_after_value", R"(<a b="d"xy"e">f)", kLinks, "[ d ][ e ]f"},
    {"quote_right_after_tag_open", R"(<"v">w)", kLinks, "[ v ]w"},
    {"value_longer_than_a_block",
     R"(<a title="0123456789012345678901234567890123456789012345678901234567890123456789">t)", kLinks,
     "[ 0123456789012345678901234567890123456789012345678901234567890123456789 ]t"},
    {"tag_longer_than_a_block", "<div class=section id=built-in-functions-and-their-arguments-in-order-of-use>t",
     kLinks, "t"},
    {"quotes_and_close_in_text", R"(a > b "c" d;)", kLinks, R"(a > b "c" d;)"},
    {"quotes_in_a_tag_without_links", R"(<a href="v">w)", kNoLinks, "w"},
    {"ampersand_inside_a_value", R"(<a title="&amp;&x">y)", kLinks, "[ &amp;&x ]y"},
    {"ampersand_inside_a_tag", "<a &amp; b>c", kLinks, "c"},
    // Entities: the common ones are decoded in the block when their ";" is
    // in it too; any other, or one cut by the block's end, goes to the
    // entity states.
    {"common_entities", "&lt;p&gt; &amp; &quot;q&quot; &#39;s", kLinks, "<p> & \"q\" 's"},
    {"common_entities_without_links", "&lt;&gt;&amp;&quot;&#39;", kNoLinks, "<>&\"'"},
    {"rarer_entities", "caf&eacute; &nbsp; &reg; &#8212; &#x41;", kLinks, "caf\xE9 \xF1 \xE8 \x97 A"},
    {"common_names_without_their_semicolon", "&lt &gt x; &amp y;", kLinks, "< &"},
    // The lead letter is the first one that leads a group: e of "Jerry".
    {"bare_ampersand_swallows_to_the_semicolon", "Tom & Jerry; ok", kLinks, "Tom  ok"},
    {"entity_next_to_a_tag", "<b>&lt;</b>&gt;<i>", kLinks, "<>"},
};

// Plain text: copied as it stands in every state the constructs end in.
std::string filler(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    return text;
}

class BlockKernel : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockKernel, EveryKernelWritesTheRulesAtEveryOffset) {
    const BlockCase& c = GetParam();
    const std::string after = filler(256);
    // Tails that end in a tag or an entity swallow what follows; the cases
    // above all end in text.
    for (std::size_t offset = 0; offset < 64 + 72; ++offset) {
        const std::string before = filler(offset);
        const std::string input = before + std::string(c.construct) + after;
        const std::string expected = before + std::string(c.writes) + after;
        for (const Engine& engine : kernelEngines()) {
            ASSERT_EQ(convertBody(input, c.includeLinks, engine), expected)
                << engine.name() << ", construct at offset " << offset;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockKernel, ::testing::ValuesIn(kBlockCases),
                         [](const ::testing::TestParamInfo<BlockCase>& row) { return std::string(row.param.name); });

// The reference agrees with the typed expectations too, so that a wrong
// expectation above cannot pass for a right one.
TEST(BlockKernelCases, ReferenceWritesTheSame) {
    for (const BlockCase& c : kBlockCases) {
        EXPECT_EQ(convertBody(c.construct, c.includeLinks, kReference), c.writes) << c.name;
    }
}

// Pages made of the pieces real documents are made of (tags with and
// without values, text, the common and the rarer entities, the odd quote,
// ">" or "&" where they break the fast path), long enough for many blocks,
// through every kernel at every buffer size and the parallel engine: each
// must write what the reference writes.
std::string generatedPage(std::mt19937& random, std::size_t size) {
    static const char* const kPieces[] = {
        "<p>", "</p>\n", "<a href=\"library/functions.html#open\" title=\"open\">", "</a>", "<span class=\"pre\">",
        "</span>", "<br/>", "<img alt=\"\" src=\"x.png\">", "<td a=\"1\"b=\"2\">", "<!-- note -->", "text ",
        "more words here ", "\r\n", "&lt;", "&gt;", "&amp;", "&quot;", "&#39;", "&nbsp;", "&eacute;", "&#8212;",
        "&#x2014;", " & ", ";", "\"", ">", "<b title=\"a>b\">", "<i title='x'>", "&lt", "&a", "\"\"",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string page;
    while (page.size() < size) {
        page += kPieces[pick(random)];
    }
    return page;
}

TEST(BlockKernelPages, EveryEngineAgreesWithTheReference) {
    // Chunks of a few bytes would make the parallel runs crawl over pages
    // this long; these still cut every page in many places.
    std::vector<Engine> engines = kernelEngines();
    for (unsigned threads : {2u, 7u}) {
        for (std::size_t chunk : {std::size_t{64}, std::size_t{333}}) {
            engines.push_back({Engine::Kind::Parallel, bestKernel(), threads, chunk});
        }
    }
    engines.push_back({Engine::Kind::ParallelStream, bestKernel(), 3, 100});
    constexpr std::size_t kSizes[] = {ConversionChannels::kDefaultBufferSize, 1, 2, 3, 7};
    std::mt19937 random(16);
    for (int round = 0; round < 60; ++round) {
        const std::string page = generatedPage(random, 1000 + 97 * static_cast<std::size_t>(round));
        const bool links = round % 2 == 0;
        const std::string expected = convertBody(page, links, kReference);
        for (const Engine& engine : engines) {
            const std::size_t size = kSizes[static_cast<std::size_t>(round) % std::size(kSizes)];
            ASSERT_EQ(convertBody(page, links, engine, size), expected)
                << engine.name() << ", buffer " << size << ", round " << round << ", links " << links;
        }
    }
}

// Ranges of 64 KiB and more are judged by their density of markup, and the
// sparse ones go to the machine whole (with links on the AVX-512 kernel,
// either way on the AVX2 block kernel): a book-like page (a tag or an
// entity every few hundred bytes, the odd quote), a page of plain text and a
// page as dense as documentation, each larger than one such range and
// smaller than the channel window, so that every kernel sees it whole.
std::string bookPage(std::mt19937& random, std::size_t size) {
    static const char* const kPieces[] = {
        "the ", "ship ", "sailed ", "into ", "a ", "grey ", "morning, ", "and ", "nobody ", "said ", "a word. ",
        "<em>", "</em>", "&mdash;", "&amp;", "&rsquo;", "\"quoted\" ", "&#8212;", "<a href=\"ch2.htm\">",
        "</a>", "\r\n",
    };
    // Words far more often than markup.
    std::discrete_distribution<std::size_t> pick({60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 2, 2, 1, 1, 1, 1, 1, 1,
                                                  1, 3});
    std::string page = "<html><body><p>";
    while (page.size() < size) {
        page += kPieces[pick(random)];
    }
    return page;
}

TEST(BlockKernelPages, LargePagesOfEveryDensityAgreeWithTheReference) {
    std::mt19937 random(23);
    struct Page {
        const char* name;
        std::string text;
    };
    const Page pages[] = {
        {"book", bookPage(random, 200 << 10)},
        {"plain text", filler(150 << 10)},
        {"documentation", generatedPage(random, 200 << 10)},
    };
    for (const Page& page : pages) {
        for (bool links : {true, false}) {
            const std::string expected = convertBody(page.text, links, kReference);
            for (const Engine& engine : kernelEngines()) {
                ASSERT_EQ(convertBody(page.text, links, engine), expected)
                    << engine.name() << ", " << page.name << " page, links " << links;
            }
        }
    }
}

// DETAGGER_KERNEL: each name chooses its kernel where the processor runs
// it; a name it cannot run, or no kernel's name, says so in one line and
// the best kernel runs.
bool everyKernel(Kernel) { return true; }
// An x86-64 processor with every instruction set; one with AVX2 whose pext
// and pdep are slow, and one with fast ones but no AVX-512; a 64-bit ARM
// processor.
bool everyX86Kernel(Kernel kernel) { return kernel != Kernel::Neon; }
bool noBlockKernel(Kernel kernel) {
    return kernel != Kernel::Bmi2 && kernel != Kernel::Avx512 && kernel != Kernel::Neon;
}
bool noAvx512(Kernel kernel) { return kernel != Kernel::Avx512 && kernel != Kernel::Neon; }
bool arm(Kernel kernel) { return kernel == Kernel::Portable || kernel == Kernel::Neon; }
bool portableOnly(Kernel kernel) { return kernel == Kernel::Portable; }

TEST(ForcedKernel, EachNameChoosesItsKernel) {
    for (Kernel kernel : kKernels) {
        const KernelChoice choice = chooseKernel(kernelName(kernel), everyKernel);
        EXPECT_EQ(choice.kernel, kernel) << kernelName(kernel);
        EXPECT_EQ(choice.message, "") << kernelName(kernel);
    }
    EXPECT_EQ(chooseKernel("portable", portableOnly).kernel, Kernel::Portable);
}

TEST(ForcedKernel, UnsetOrEmptyChoosesTheBest) {
    EXPECT_EQ(chooseKernel(nullptr, everyX86Kernel).kernel, Kernel::Avx512);
    EXPECT_EQ(chooseKernel(nullptr, noAvx512).kernel, Kernel::Bmi2);
    EXPECT_EQ(chooseKernel(nullptr, arm).kernel, Kernel::Neon);
    EXPECT_EQ(chooseKernel("", noBlockKernel).kernel, Kernel::Avx2);
    EXPECT_EQ(chooseKernel(nullptr, portableOnly).kernel, Kernel::Portable);
    EXPECT_EQ(chooseKernel(nullptr, noBlockKernel).message, "");
}

TEST(ForcedKernel, KernelTheProcessorCannotRunIsReportedAndTheBestRuns) {
    const struct {
        const char* forced;
        bool (*available)(Kernel);
        Kernel runs;
        const char* message;
    } cases[] = {
        {"bmi2", noBlockKernel, Kernel::Avx2,
         "DETAGGER_KERNEL=bmi2: this processor cannot run the bmi2 kernel; running avx2"},
        {"avx2", portableOnly, Kernel::Portable,
         "DETAGGER_KERNEL=avx2: this processor cannot run the avx2 kernel; running portable"},
        {"avx512", noAvx512, Kernel::Bmi2,
         "DETAGGER_KERNEL=avx512: this processor cannot run the avx512 kernel; running bmi2"},
        {"avx2", arm, Kernel::Neon, "DETAGGER_KERNEL=avx2: this processor cannot run the avx2 kernel; running neon"},
        {"neon", noAvx512, Kernel::Bmi2, "DETAGGER_KERNEL=neon: this processor cannot run the neon kernel; running bmi2"},
    };
    for (const auto& c : cases) {
        const KernelChoice choice = chooseKernel(c.forced, c.available);
        EXPECT_EQ(choice.kernel, c.runs) << c.message;
        EXPECT_EQ(choice.message, c.message);
    }
}

TEST(ForcedKernel, UnknownNameIsReportedAndTheBestRuns) {
    const KernelChoice choice = chooseKernel("AVX2", noBlockKernel);
    EXPECT_EQ(choice.kernel, Kernel::Avx2);
    EXPECT_EQ(choice.message, "DETAGGER_KERNEL=AVX2: no such kernel (portable, sse2, avx2, bmi2, avx512, neon); running avx2");
}

// Where markup is sparse the machine is the faster: a large range of prose
// with a tag every 200 bytes (82 stops per 4 KiB) goes to it whole, with
// links and without. A dense one (a tag every 9 bytes), a small range of
// the same prose, and plain text without links (nothing for the machine to
// skip, where the block kernel copies fastest) stay on the block loop.
// A block kernel's own view of the hand-over: whether it would give a range
// to the machine, and how many ranges it has given.
struct BlockKernelView {
    const char* name;
    Kernel kernel;
    bool (*handsToMachine)(const char*, const char*, const ConversionRules&);
    unsigned long (*rangesHanded)();
};

std::vector<BlockKernelView> blockKernelsHere() {
    std::vector<BlockKernelView> kernels;
#if defined(__x86_64__) || defined(_M_X64)
    if (kernelAvailable(Kernel::Bmi2)) {
        kernels.push_back({"bmi2", Kernel::Bmi2, kernels::bmi2::handsToMachine, kernels::bmi2::rangesHandedToMachine});
    }
#ifdef DETAGGER_HAVE_AVX512_KERNEL
    if (kernelAvailable(Kernel::Avx512)) {
        kernels.push_back(
            {"avx512", Kernel::Avx512, kernels::avx512::handsToMachine, kernels::avx512::rangesHandedToMachine});
    }
#endif
#endif
#if defined(__aarch64__)
    kernels.push_back({"neon", Kernel::Neon, kernels::neon::handsToMachine, kernels::neon::rangesHandedToMachine});
#endif
    return kernels;
}

std::string repeated(const std::string& unit, std::size_t size) {
    std::string text;
    while (text.size() < size) {
        text += unit;
    }
    return text;
}

// Prose with a tag every 200 bytes (82 stops per 4 KiB), and a dense page
// with a tag every 9 bytes.
const std::string& sparseProse() {
    static const std::string prose = repeated(std::string(184, 'w') + "<i>ab</i>" + std::string(7, ' '), 128 << 10);
    return prose;
}
const std::string& densePage() {
    static const std::string dense = repeated("<b>ab</b>", 128 << 10);
    return dense;
}

// Where markup is sparse the machine is the faster: a large range of prose
// goes to it whole, with links and without. A dense one, a small range of
// the same prose, and plain text without links (nothing for the machine to
// skip, where the block kernel copies fastest) stay on the block loop.
TEST(BlockKernelPages, SparseRangesGoToTheMachineWhole) {
    const std::string small = sparseProse().substr(0, 16 << 10);
    const std::string plain = filler(128 << 10);
    const std::vector<BlockKernelView> kernels = blockKernelsHere();
    if (kernels.empty()) {
        GTEST_SKIP() << "this processor runs no block kernel";
    }
    for (const BlockKernelView& kernel : kernels) {
        const auto handed = [&](const std::string& text, bool links) {
            return kernel.handsToMachine(text.data(), text.data() + text.size(), {links, OutputEncoding::Windows1252});
        };
        for (const bool links : {true, false}) {
            EXPECT_TRUE(handed(sparseProse(), links)) << kernel.name << ", sparse prose, links " << links;
            EXPECT_FALSE(handed(densePage(), links)) << kernel.name << ", dense page, links " << links;
            EXPECT_FALSE(handed(small, links)) << kernel.name << ", small range, links " << links;
        }
        EXPECT_FALSE(handed(plain, false)) << kernel.name << ", plain text without links";
    }
}

// The hand-over as the path that ran: converting the sparse range through
// the kernel's entry gives it to the machine once, the dense one never, and
// both write what the portable kernel writes.
TEST(BlockKernelPages, TheSparseRangeIsConvertedByTheMachine) {
    const std::vector<BlockKernelView> kernels = blockKernelsHere();
    if (kernels.empty()) {
        GTEST_SKIP() << "this processor runs no block kernel";
    }
    const auto convert = [](Kernel kernel, const std::string& text, bool links) {
        std::vector<char> out(kernelOutputBound(text.size()));
        ConversionState state;
        char* const end = kernelFunction(kernel)(text.data(), text.data() + text.size(), out.data(), state,
                                                       {links, OutputEncoding::Windows1252});
        return std::string(out.data(), static_cast<std::size_t>(end - out.data()));
    };
    for (const BlockKernelView& kernel : kernels) {
        for (const bool links : {true, false}) {
            const unsigned long before = kernel.rangesHanded();
            EXPECT_EQ(convert(kernel.kernel, sparseProse(), links), convert(Kernel::Portable, sparseProse(), links))
                << kernel.name << ", links " << links;
            EXPECT_EQ(kernel.rangesHanded(), before + 1) << kernel.name << ": the sparse range, links " << links;
            EXPECT_EQ(convert(kernel.kernel, densePage(), links), convert(Kernel::Portable, densePage(), links))
                << kernel.name << ", links " << links;
            EXPECT_EQ(kernel.rangesHanded(), before + 1) << kernel.name << ": the dense range, links " << links;
        }
    }
}

}  // namespace
}  // namespace testing
}  // namespace detagger
