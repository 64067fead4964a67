#include "parallel_conversion.h"

#include <algorithm>

#include "parallel/chunk_reader.h"
#include "io/byte_stream.h"
#include "parallel/chunk_ring.h"

namespace detagger {

ParallelRun convertInParallel(ByteSource& input, ByteSink& output, std::uint64_t outputPosition,
                              const ConversionRules& rules, KernelFunction convert, unsigned threads,
                              std::size_t chunkSize) {
    // Declared before the ring, which refers to it and stops it on destruction.
    ChunkReader reader(input, chunkSize);
    ChunkRing ring(reader, convert, rules, threads);
    const ConversionState end = ring.run(output, outputPosition);
    return {end, std::max(ring.workersStarted(), 1u)};
}

}  // namespace detagger
