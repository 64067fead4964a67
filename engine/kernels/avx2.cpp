// The kernel for processors with AVX2: a block is two 32-byte loads. Built
// with AVX2 enabled for this file alone and run only where the processor
// has it.

#include "kernels/machine.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace detagger::kernels::avx2 {

namespace {

struct Classifier {
    static std::uint64_t match(__m256i low, __m256i high, __m256i byte) {
        const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte)));
        const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte)));
        return std::uint64_t{lowBits} | (std::uint64_t{highBits} << 32);
    }
    static BlockMasks classify(const char* block) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        return {match(low, high, _mm256_set1_epi8(kTagOpen)), match(low, high, _mm256_set1_epi8(kTagClose)),
                match(low, high, _mm256_set1_epi8(kQuote)), match(low, high, _mm256_set1_epi8(kAmpersand))};
    }
    static void copy64(char* out, const char* from) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)));
    }
};

}  // namespace

char* convert(const char* begin, const char* end, char* out, ConversionState& state, const ConversionRules& rules) {
    return Machine<Classifier>::run(begin, end, out, state, rules);
}

}  // namespace detagger::kernels::avx2
#endif
