// The kernel for the x86-64 baseline: a block is four 16-byte loads, each
// compared with the four bytes that matter.

#include "kernels/machine.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>

namespace detagger::kernels::sse2 {

namespace {

// Machine is instantiated with this type, which supplies its 64-byte block scan and copy; both use
// unaligned loads and stores, so no pointer needs 16-byte alignment.
struct Classifier {
    static std::uint64_t match(const __m128i (&parts)[4], __m128i byte) {
        std::uint64_t mask = 0;
        for (int i = 0; i < 4; ++i) {
            // An equal byte becomes 0xFF and any other 0, and the movemask gathers their top bits
            // into bits 0 to 15.
            const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(parts[i], byte)));
            // Widened before the shift, since the last part moves up by 48. A match at byte 5 of
            // part 2 lands on bit 37, its offset in the block.
            mask |= std::uint64_t{bits} << (16 * i);
        }
        return mask;
    }
    static BlockMasks classify(const char* block) {
        const __m128i parts[4] = {
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 32)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 48)),
        };
        return {match(parts, _mm_set1_epi8(kTagOpen)), match(parts, _mm_set1_epi8(kTagClose)),
                match(parts, _mm_set1_epi8(kQuote)), match(parts, _mm_set1_epi8(kAmpersand))};
    }
    // Writes 64 bytes whatever the caller needs of them, so `out` must have room for all.
    static void copy64(char* out, const char* from) {
        for (int i = 0; i < 64; i += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        }
    }
};

}  // namespace

char* convert(const char* begin, const char* end, char* out, ConversionState& state, const ConversionRules& rules) {
    return Machine<Classifier>::run(begin, end, out, state, rules);
}

}  // namespace detagger::kernels::sse2
#endif
