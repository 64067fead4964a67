// Classifying a block with AVX2: two 32-byte loads, each compared with the
// four bytes that matter. Shared by the AVX2 kernel and the block kernel,
// both built for AVX2; internal linkage, so each of their objects holds its
// own copy.
#pragma once

#include <cstdint>

#include <immintrin.h>

#include "kernels/machine.h"
#include "rules/markup_bytes.h"

namespace detagger::kernels {
namespace {

struct Avx2Classifier {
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
}  // namespace detagger::kernels
