// The ring's chunks sized by the input: a small input with threads takes
// smaller chunks, so that the ring's slots, each first written once, stay a
// small part of the input; a large one or a stream takes the planned chunk.
// Either way every byte is the sequential run's.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "convert_in_memory.h"
#include "io/memory_stream.h"
#include "kernels/kernel.h"
#include "parallel/chunk_ring.h"
#include "parallel_conversion.h"
#include "run_plan.h"

namespace detagger::testing {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(RingChunk, SizedByTheInputWhereItIsKnown) {
    const struct {
        const char* name;
        std::size_t planned;
        std::optional<std::uint64_t> size;
        unsigned threads;
        std::size_t chunk;
    } cases[] = {
        {"a stream: the planned chunk", kMiB, std::nullopt, 4, kMiB},
        {"16 MiB on 4 threads", kMiB, 16 * kMiB, 4, 256 << 10},
        {"48 MiB on 4 threads: the ring is an eighth", kMiB, 48 * kMiB, 4, kMiB},
        {"just under: halved", kMiB, 48 * kMiB - 1, 4, 512 << 10},
        {"256 MiB on 16 threads", kMiB, 256 * kMiB, 16, kMiB},
        {"2 MiB on 64 threads: never below the smallest", kMiB, 2 * kMiB, 64, kSmallestRingChunk},
        {"a planned chunk below the smallest stays", 4096, 64 << 10, 7, 4096},
        {"an empty input", kMiB, 0, 2, kSmallestRingChunk},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ringChunkSize(c.planned, c.size, c.threads), c.chunk) << c.name;
    }
}

std::string page(std::size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        text += "<p class=\"c" + std::to_string(i % 7) + "\">t&amp;x <a href=\"u\">l</a></p>\n";
    }
    return text;
}

TEST(RingChunk, ThePlanTakesTheRingsChunkAndTheRunWritesTheSequentialBytes) {
    const std::string input = page(16 * kMiB);
    const ConversionRules rules{true, OutputEncoding::Windows1252};
    const KernelFunction convert = kernelFunction(bestKernel());
    // The page ends in text, so the end state owes nothing.
    std::string sequential(kernelOutputBound(input.size()), '\0');
    ConversionState state;
    sequential.resize(static_cast<std::size_t>(
        kernelFunction(Kernel::Portable)(input.data(), input.data() + input.size(), sequential.data(), state, rules) -
        sequential.data()));
    for (const bool asStream : {false, true}) {
        std::string output;
        std::unique_ptr<ByteSource> source;
        if (asStream) {
            source = std::make_unique<StreamSource>(input);
        } else {
            source = std::make_unique<MemorySource>(input);
        }
        MemorySink sink(output);
        RunPlan plan;
        plan.rules = rules;
        plan.threads = 4;
        plan.chunkSize = kMiB;
        plan = planDocument(plan, source->sizeAtOpen());
        EXPECT_EQ(plan.chunkSize, asStream ? kMiB : std::size_t{256} << 10) << "stream " << asStream;
        const ParallelRun run = convertInParallel(*source, sink, 0, rules, convert, plan.threads, plan.chunkSize);
        EXPECT_EQ(run.threads, 4u) << "stream " << asStream;
        EXPECT_TRUE(output == sequential) << "stream " << asStream;
    }
}

}  // namespace
}  // namespace detagger::testing
