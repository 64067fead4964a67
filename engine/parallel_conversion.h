// One document converted on several threads.
//
// The input is cut into chunks (parallel/chunk_reader.h). Every chunk but
// the first is converted on the guess that the conversion stands in the
// text state just after the first ">" in it, and the guess is checked in
// order, from the real state at the end of the chunk before
// (parallel/chunk_guess.h): a wrong guess costs time, never bytes. A ring
// of slots keeps a fixed number of chunks in flight whatever the input's
// size, and the output is written in order while later chunks are
// converted (parallel/chunk_ring.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/kernel.h"
#include "rules/conversion_state.h"

namespace detagger {

class ByteSink;
class ByteSource;

struct ParallelRun {
    ConversionState end;  // the state at the end of the input
    unsigned threads;     // the threads that converted: the workers, or 1 for the calling thread alone
};

// Converts all of `input` into `output`, which holds `outputPosition` bytes
// already, on `threads` converting threads while the calling one writes,
// in chunks of `chunkSize` bytes (planDocument sizes them by the input);
// the caller writes the last bytes that the end state owes. Throws
// ChannelError when a read or write fails.
ParallelRun convertInParallel(ByteSource& input, ByteSink& output, std::uint64_t outputPosition,
                                  const ConversionRules& rules,
                                  KernelFunction convert, unsigned threads, std::size_t chunkSize);

}  // namespace detagger
