// The kernel for any processor: a block is eight 64-bit words, each tested
// for the four bytes that matter all at once (SIMD within a register).

#include "kernels/machine.h"

namespace detagger::kernels::portable {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

// 0x80 in each byte of `word` that equals `byte`, 0 elsewhere; exact, with
// no carries from one byte into the next.
inline std::uint64_t equalBytes(std::uint64_t word, char byte) {
    const std::uint64_t v = word ^ (kOnes * static_cast<std::uint8_t>(byte));
    return ~(((v & kLow7) + kLow7) | v | kLow7);
}

// The high bit of each of the eight bytes, gathered into the low 8 bits.
inline std::uint64_t gatherHighBits(std::uint64_t flags) {
    return ((flags >> 7) * 0x0102040810204080ull) >> 56;
}

struct Classifier {
    static BlockMasks classify(const char* block) {
        BlockMasks masks{0, 0, 0, 0};
        for (unsigned i = 0; i < 8; ++i) {
            std::uint64_t word;
            std::memcpy(&word, block + 8 * i, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            word = __builtin_bswap64(word);
#endif
            const unsigned shift = 8 * i;
            masks.tagOpen |= gatherHighBits(equalBytes(word, kTagOpen)) << shift;
            masks.tagClose |= gatherHighBits(equalBytes(word, kTagClose)) << shift;
            masks.quote |= gatherHighBits(equalBytes(word, kQuote)) << shift;
            masks.ampersand |= gatherHighBits(equalBytes(word, kAmpersand)) << shift;
        }
        return masks;
    }
    static void copy64(char* out, const char* from) { std::memcpy(out, from, 64); }
};

}  // namespace

char* convert(const char* begin, const char* end, char* out, ConversionState& state, const ConversionRules& rules) {
    return Machine<Classifier>::run(begin, end, out, state, rules);
}

}  // namespace detagger::kernels::portable
