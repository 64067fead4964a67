// Runs the engine over bytes held in memory, as the front ends run it over
// files: through the per-character reference, any kernel alone, or the
// parallel engine with chunks small enough to split every construct.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion.h"
#include "conversion_channels.h"
#include "io/memory_stream.h"
#include "io/processor_count.h"
#include "reference_conversion.h"

namespace detagger::testing {

// Memory read in order only, as standard input is: the parallel engine then
// reads its chunks one after the other.
class StreamSource final : public ByteSource {
public:
    explicit StreamSource(std::string_view bytes) : m_memory(bytes) {}
    std::string_view next(std::size_t maxSize) override { return m_memory.next(maxSize); }
    const std::string& name() const override { return m_memory.name(); }

private:
    MemorySource m_memory;
};

struct Engine {
    enum class Kind { ByCharacter, Sequential, Parallel, ParallelStream };
    Kind kind;
    Kernel kernel = Kernel::Portable;
    unsigned threads = 1;
    std::size_t chunkSize = 0;

    std::string name() const {
        switch (kind) {
        case Kind::ByCharacter:
            return "by-character";
        case Kind::Sequential:
            return std::string(kernelName(kernel)) + " kernel";
        case Kind::Parallel:
        case Kind::ParallelStream:
            return std::string(kernelName(kernel)) + (kind == Kind::Parallel ? " parallel" : " parallel stream") +
                   ", " + std::to_string(threads) + " threads, chunk " + std::to_string(chunkSize);
        }
        return {};
    }
};

// The plan of a run, spelled out for a test.
inline RunPlan planOf(bool includeLinks, Kernel kernel = bestKernel(), unsigned threads = 1,
                      std::size_t chunkSize = kDefaultChunkSize,
                      OutputEncoding encoding = OutputEncoding::Windows1252,
                      Durability durability = Durability::Buffered) {
    return {{includeLinks, encoding}, kernel, threads, chunkSize, durability};
}

// The plan the program runs, unasked, on this machine.
inline RunPlan programPlan(bool includeLinks) {
    return planRun({{includeLinks, OutputEncoding::Windows1252}, std::nullopt}, bestKernel(), usableProcessorCount());
}

inline const Engine kReference{Engine::Kind::ByCharacter};
inline const Engine kProduct{Engine::Kind::Sequential, bestKernel()};

// Every kernel this machine can run, alone.
inline std::vector<Engine> kernelEngines() {
    std::vector<Engine> engines;
    for (Kernel kernel : kKernels) {
        if (kernelAvailable(kernel)) {
            engines.push_back({Engine::Kind::Sequential, kernel});
        }
    }
    return engines;
}

// The parallel engine at 1, 2 and 7 threads over chunks of a few bytes, so
// that every case straddles chunk boundaries in every state, read by
// position and as a stream.
inline std::vector<Engine> parallelEngines() {
    std::vector<Engine> engines;
    for (unsigned threads : {1u, 2u, 7u}) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64}}) {
            engines.push_back({Engine::Kind::Parallel, bestKernel(), threads, chunk});
        }
    }
    for (std::size_t chunk : {std::size_t{1}, std::size_t{5}}) {
        engines.push_back({Engine::Kind::ParallelStream, bestKernel(), 3, chunk});
    }
    return engines;
}

// The body the engine writes for `input` (no header).
inline std::string convertBody(std::string_view input, bool includeLinks, const Engine& engine = kProduct,
                               std::size_t bufferSize = ConversionChannels::kDefaultBufferSize,
                               OutputEncoding encoding = OutputEncoding::Windows1252) {
    std::string output;
    ConversionChannels channels(bufferSize);
    if (engine.kind == Engine::Kind::ParallelStream) {
        channels.attachInput(std::make_unique<StreamSource>(input));
    } else {
        channels.attachInput(std::make_unique<MemorySource>(input));
    }
    channels.attachOutput(std::make_unique<MemorySink>(output));
    switch (engine.kind) {
    case Engine::Kind::ByCharacter:
        convertTextByCharacter(channels, includeLinks, encoding);
        break;
    case Engine::Kind::Sequential:
        // The sequential run's chunks as small as the buffers, so that a
        // tiny size splits every construct between two kernel calls.
        convertText(channels, planOf(includeLinks, engine.kernel, 1, bufferSize, encoding));
        break;
    case Engine::Kind::Parallel:
    case Engine::Kind::ParallelStream:
        convertText(channels, planOf(includeLinks, engine.kernel, engine.threads, engine.chunkSize, encoding));
        break;
    }
    finishConversion(channels);
    return output;
}

}  // namespace detagger::testing
