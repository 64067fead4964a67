// The choices a run depends on are the ones that run: each kernel converts
// through its own function, the threads a plan asks for are the threads
// that convert, and the plan resolves what was left unasked once.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "conversion.h"
#include "conversion_channels.h"
#include "convert_in_memory.h"
#include "io/memory_stream.h"
#include "kernels/kernel.h"
#include "run_plan.h"

namespace detagger {

// The kernels' own entries, as their files define them, so that the test
// names the function it expects instead of asking the dispatcher.
namespace kernels::portable {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#if defined(__x86_64__) || defined(_M_X64)
namespace kernels::sse2 {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
namespace kernels::avx2 {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
namespace kernels::bmi2 {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#ifdef DETAGGER_HAVE_AVX512_KERNEL
namespace kernels::avx512 {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#endif
#endif
#if defined(__aarch64__)
namespace kernels::neon {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}
#endif

namespace testing {
namespace {

struct KernelEntry {
    Kernel kernel;
    KernelFunction function;
};

const KernelEntry kKernelEntries[] = {
    {Kernel::Portable, kernels::portable::convert},
#if defined(__x86_64__) || defined(_M_X64)
    {Kernel::Sse2, kernels::sse2::convert},
    {Kernel::Avx2, kernels::avx2::convert},
    {Kernel::Bmi2, kernels::bmi2::convert},
#ifdef DETAGGER_HAVE_AVX512_KERNEL
    {Kernel::Avx512, kernels::avx512::convert},
#endif
#endif
#if defined(__aarch64__)
    {Kernel::Neon, kernels::neon::convert},
#endif
};

TEST(KernelChoice, EveryKernelThisProcessorRunsConvertsThroughItsOwnFunction) {
    std::set<KernelFunction> seen;
    for (const KernelEntry& entry : kKernelEntries) {
        if (!kernelAvailable(entry.kernel)) {
            continue;
        }
        EXPECT_EQ(kernelFunction(entry.kernel), entry.function) << kernelName(entry.kernel);
        seen.insert(kernelFunction(entry.kernel));
    }
    std::size_t available = 0;
    for (Kernel kernel : kKernels) {
        available += kernelAvailable(kernel) ? 1u : 0u;
    }
    EXPECT_EQ(seen.size(), available) << "two kernels share one function";
}

// A kernel this processor cannot run gives the next slower one's function,
// never one it cannot run.
TEST(KernelChoice, AKernelThatCannotRunFallsBackToOneThatCan) {
    for (const KernelEntry& entry : kKernelEntries) {
        if (kernelAvailable(entry.kernel)) {
            continue;
        }
        const KernelFunction fallback = kernelFunction(entry.kernel);
        bool runnable = false;
        for (const KernelEntry& other : kKernelEntries) {
            runnable = runnable || (other.function == fallback && kernelAvailable(other.kernel));
        }
        EXPECT_TRUE(runnable) << kernelName(entry.kernel);
    }
}

// The table names each kernel and holds its own entry; the report names a
// kernel from the function that converted, so a kernel dispatched to
// another's function is reported as that other one.
TEST(KernelChoice, TheTableHoldsEachKernelsOwnEntryAndTheReportNamesIt) {
    for (const KernelEntry& entry : kKernelEntries) {
        const KernelInfo& info = kernelInfo(entry.kernel);
        EXPECT_EQ(info.kernel, entry.kernel) << kernelName(entry.kernel);
        EXPECT_EQ(info.convert, entry.function) << kernelName(entry.kernel);
        EXPECT_STRNE(info.needs, "") << kernelName(entry.kernel);
        EXPECT_EQ(kernelRunBy(entry.function), entry.kernel) << kernelName(entry.kernel);
    }
}

RunReport run(std::string_view input, const RunPlan& plan, bool asStream);

TEST(KernelChoice, TheRunReportsTheKernelThatConverted) {
    const std::string page = "<p class=\"x\">caf&eacute; &amp; <a href=\"u\">t</a></p>";
    for (Kernel kernel : kKernels) {
        const RunReport report = run(page, planOf(true, kernel, 1, kDefaultChunkSize), false);
        if (kernelAvailable(kernel)) {
            EXPECT_EQ(report.kernel, kernel) << kernelName(kernel);
        } else {
            // The fallback is reported as what it is.
            EXPECT_NE(report.kernel, kernel) << kernelName(kernel);
            EXPECT_TRUE(kernelAvailable(report.kernel)) << kernelName(kernel);
        }
    }
}

// What a run converts with when nothing is forced: on x86-64 a kernel of its
// own (sse2 is every such processor's floor), on 64-bit ARM neon, which runs
// there beside the portable kernel, and elsewhere the portable kernel, the
// only one built there.
TEST(KernelChoice, TheDefaultIsThisProcessorsOwnKernel) {
    const RunReport report = run("<b>x</b>&amp;y", planOf(true, bestKernel(), 1, kDefaultChunkSize), false);
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_NE(report.kernel, Kernel::Portable) << kernelName(report.kernel);
    EXPECT_FALSE(kernelAvailable(Kernel::Neon));
#else
#if defined(__aarch64__)
    const Kernel own = Kernel::Neon;
#else
    const Kernel own = Kernel::Portable;
#endif
    EXPECT_EQ(report.kernel, own) << kernelName(report.kernel);
    for (Kernel kernel : kKernels) {
        EXPECT_EQ(kernelAvailable(kernel), kernel == Kernel::Portable || kernel == own) << kernelName(kernel);
    }
#endif
}

// The family a processor's bands are chosen by, from what cpuid says.
TEST(KernelChoice, TheProcessorFamilyOfEachSignature) {
    const struct {
        const char* name;
        const char* vendor;
        unsigned family;
        bool avx512;
        ProcessorFamily expected;
    } cases[] = {
        {"an Intel client part", "GenuineIntel", 6, false, ProcessorFamily::IntelWithoutAvx512},
        {"an Intel server part", "GenuineIntel", 6, true, ProcessorFamily::IntelWithAvx512},
        {"Zen 3", "AuthenticAMD", 0x19, false, ProcessorFamily::Zen3},
        {"Zen 4", "AuthenticAMD", 0x19, true, ProcessorFamily::Zen4OrLater},
        {"Zen 5", "AuthenticAMD", 0x1A, true, ProcessorFamily::Zen4OrLater},
        {"Zen 2", "AuthenticAMD", 0x17, false, ProcessorFamily::Other},
        {"a licensed copy", "HygonGenuine", 0x18, false, ProcessorFamily::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(familyOf(c.vendor, c.family, c.avx512), c.expected) << c.name;
    }
}

TEST(RunPlan, ResolvesThreadsOnce) {
    const struct {
        const char* name;
        std::optional<unsigned> asked;
        unsigned processors;
        unsigned threads;
    } cases[] = {
        {"unasked on two processors", std::nullopt, 2, 2},
        {"unasked on one", std::nullopt, 1, 1},
        {"unasked where none is reported", std::nullopt, 0, 1},
        {"unasked on forty: the default's cap", std::nullopt, 40, 16},
        {"three asked on two processors", 3u, 2, 3},
        {"the most that may be asked", 64u, 2, 64},
        {"past the most: the front end refuses it, the plan never caps", 200u, 2, 200},
    };
    for (const auto& c : cases) {
        const RunPlan plan = planRun({{false, OutputEncoding::Utf8}, c.asked}, Kernel::Sse2, c.processors);
        EXPECT_EQ(plan.threads, c.threads) << c.name;
        EXPECT_EQ(plan.kernel, Kernel::Sse2) << c.name;
        EXPECT_FALSE(plan.rules.includeLinks) << c.name;
        EXPECT_EQ(plan.rules.encoding, OutputEncoding::Utf8) << c.name;
        EXPECT_EQ(plan.chunkSize, std::size_t{1} << 20) << c.name;
    }
}

RunReport run(std::string_view input, const RunPlan& plan, bool asStream) {
    std::string output;
    ConversionChannels channels;
    if (asStream) {
        channels.attachInput(std::make_unique<StreamSource>(input));
    } else {
        channels.attachInput(std::make_unique<MemorySource>(input));
    }
    channels.attachOutput(std::make_unique<MemorySink>(output));
    const RunReport report = convertText(channels, plan);
    finishConversion(channels);
    return report;
}

// Threads pay from two chunks on: the plan for a shorter document says one
// thread; a stream, whose size shows only as it is read, keeps them all.
TEST(RunPlan, TheDocumentsPlanFitsItsThreadsToTheInput) {
    const struct {
        const char* name;
        std::optional<std::uint64_t> size;
        unsigned threads;
    } cases[] = {
        {"empty file", 0, 1},
        {"one chunk", 4096, 1},
        {"a byte short of two chunks", 2 * 4096 - 1, 1},
        {"two chunks", 2 * 4096, 4},
        {"a stream", std::nullopt, 4},
    };
    for (const auto& c : cases) {
        const RunPlan plan = planDocument(planOf(true, Kernel::Portable, 4, 4096, OutputEncoding::Utf8,
                                                 Durability::Synced),
                                          c.size);
        EXPECT_EQ(plan.threads, c.threads) << c.name;
        EXPECT_EQ(plan.chunkSize, 4096u) << c.name;
        EXPECT_EQ(plan.durability, Durability::Synced) << c.name;
        EXPECT_EQ(plan.rules.encoding, OutputEncoding::Utf8) << c.name;
    }
    const RunPlan one = planDocument(planOf(true, Kernel::Portable, 1, 4096), 1u << 30);
    EXPECT_EQ(one.threads, 1u) << "a long input never gets threads it was not planned";
}

// The run does what its plan says, whatever the input: the threads planned
// are the threads that convert, short document or long; a stream that ends
// within its first chunk is converted before any thread would start.
TEST(RunPlan, TheThreadsPlannedAreTheThreadsThatConvert) {
    const std::string longPage(64 * 1024, 'x');
    const std::string shortPage(100, 'x');
    for (const bool asStream : {false, true}) {
        SCOPED_TRACE(asStream ? "stream" : "file");
        for (unsigned threads : {1u, 2u, 3u, 7u}) {
            const RunReport report = run(longPage, planOf(true, Kernel::Portable, threads, 4096), asStream);
            EXPECT_EQ(report.threads, threads);
            EXPECT_EQ(report.kernel, Kernel::Portable);
        }
        const RunPlan fitted = planDocument(planOf(true, Kernel::Portable, 4, 4096),
                                            asStream ? std::nullopt : std::optional<std::uint64_t>(shortPage.size()));
        EXPECT_EQ(run(shortPage, fitted, asStream).threads, 1u);
    }
    EXPECT_EQ(run(shortPage, planOf(true, Kernel::Portable, 4, 4096), false).threads, 4u)
        << "the run overrode its plan for a short file";
}

}  // namespace
}  // namespace testing
}  // namespace detagger
