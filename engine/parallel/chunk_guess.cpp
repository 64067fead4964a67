/*
 * Converts a chunk in two steps, so that the costly one need not wait for the chunk before.
 * guessChunk depends on no other chunk; resolveChunk takes and updates the running state, so its
 * calls must follow chunk order.
 */
#include "parallel/chunk_guess.h"

#include <cstring>

#include "rules/markup_bytes.h"

namespace detagger {

ChunkGuess guessChunk(std::string_view chunk, ChunkStart start, char* out, KernelFunction convert,
                      const ConversionRules& rules) {
    ChunkGuess guess;
    if (start == ChunkStart::Guessed) {
        const void* close = std::memchr(chunk.data(), kTagClose, chunk.size());
        // For "ab>cd" the head is 3; with no ">" it is all 5 bytes and the conversion below gets
        // an empty range.
        guess.head = close == nullptr ? chunk.size()
                                      : static_cast<std::size_t>(static_cast<const char*>(close) - chunk.data()) + 1;
    }
    const char* end = convert(chunk.data() + guess.head, chunk.data() + chunk.size(), out, guess.endState, rules);
    guess.outputLength = static_cast<std::size_t>(end - out);
    return guess;
}

ChunkResolution resolveChunk(std::string_view chunk, const ChunkGuess& guess, ConversionState& state, char* out,
                             KernelFunction convert, const ConversionRules& rules) {
    const char* head = chunk.data() + guess.head;
    char* end = convert(chunk.data(), head, out, state, rules);
    const bool stands = state.inText();
    if (stands) {
        state = guess.endState;
    } else {
        end = convert(head, chunk.data() + chunk.size(), end, state, rules);
    }
    return {static_cast<std::size_t>(end - out), stands};
}

}  // namespace detagger
