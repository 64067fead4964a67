#include "parallel_conversion.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "parallel/chunk_reader.h"
#include "parallel/chunk_ring.h"

namespace detagger {

namespace {

constexpr unsigned kMaxDefaultThreads = 16;

}  // namespace

ConversionState convertInParallel(ByteSource& input, ByteSink& output, std::uint64_t outputPosition,
                                  const ConversionRules& rules,
                                  KernelFunction convert, unsigned threads, std::size_t chunkSize) {
    ChunkReader reader(input, chunkSize);
    ChunkRing ring(reader, convert, rules, threads);
    return ring.run(output, outputPosition);
}

unsigned defaultThreadCount() {
    unsigned count = 0;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        count = static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    if (count == 0) {
        count = std::thread::hardware_concurrency();
    }
    return std::clamp(count, 1u, kMaxDefaultThreads);
}

}  // namespace detagger
