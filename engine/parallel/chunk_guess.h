// A chunk converted on a guess, and the guess checked once the real state
// at the chunk's start is known. Plain functions over bytes in memory: no
// threads, no channels.
//
// After a ">" every markup state is back in the text state, and only an
// open quoted value or an open entity is not. So every chunk but the first
// is converted from the text state just after its first ">"; the bytes up
// to and including that ">" are its head. When the head, converted from the
// real state, ends in the text state, the two conversions stand in the same
// state at the same byte and go on identically: the guess stands. Otherwise
// the rest of the chunk is converted again from where the head left off. A
// wrong guess costs time, never bytes.
#pragma once

#include <cstddef>
#include <string_view>

#include "kernels/kernel.h"
#include "rules/conversion_state.h"

namespace detagger {

// The first chunk starts in the text state, with no head to guess past.
enum class ChunkStart { OfInput, Guessed };

struct ChunkGuess {
    // Bytes up to and including the first ">"; all of the chunk when it has
    // none, nothing for the first chunk.
    std::size_t head = 0;
    // What the bytes after the head gave, converted from the text state.
    std::size_t outputLength = 0;
    ConversionState endState;
};

// Converts the chunk past its head from the text state, at `out` (room for
// kernelOutputBound(chunk.size())).
ChunkGuess guessChunk(std::string_view chunk, ChunkStart start, char* out, KernelFunction convert,
                      const ConversionRules& rules);

struct ChunkResolution {
    // Bytes written at `out`.
    std::size_t length = 0;
    // True when the guess's output follows them; false when they are the
    // whole chunk's output.
    bool guessStands = false;
};

// Converts the chunk's head from `state`, the real state at the chunk's
// start, at `out`, and the rest after it when the guess turns out wrong.
// Leaves `state` as the real state at the chunk's end either way. `out`
// needs room for kernelOutputBound(chunk.size()) + kKernelOvershoot: a
// chunk converted again takes two calls, each with an overshoot of its own.
ChunkResolution resolveChunk(std::string_view chunk, const ChunkGuess& guess, ConversionState& state, char* out,
                             KernelFunction convert, const ConversionRules& rules);

}  // namespace detagger
