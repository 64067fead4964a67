// The block kernel on AVX2, for processors that gather and scatter bits
// (pext, pdep) fast: the block is classified by two 32-byte loads (as the
// AVX2 kernel classifies it), and the kept bytes are packed 8 at a time by a
// shuffle from a table of the 256 keep masks, at offsets counted by
// popcount. The brackets of a note are blended into a copy of the block
// before it is packed. What the block kernel does and when it hands over to
// the machine: block_kernel.h.

#if defined(__AVX2__)
#include <cstdint>

#include <immintrin.h>

#include "kernels/avx2_classifier.h"
#include "kernels/block_kernel.h"
#include "kernels/pack_table.h"

namespace detagger::kernels {
namespace avx2 {
char* convert(const char*, const char*, char*, ConversionState&, const ConversionRules&);
}

namespace bmi2 {

namespace {

// 0xFF in each byte of the 32 whose bit is set in `bits`, 0 elsewhere.
__m256i byteMask(std::uint32_t bits) {
    const __m256i spread = _mm256_shuffle_epi8(
        _mm256_set1_epi32(static_cast<int>(bits)),
        _mm256_setr_epi64x(0, 0x0101010101010101ll, 0x0202020202020202ll, 0x0303030303030303ll));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// The 32 bytes at `from` with a space, "[" or "]" where the masks say.
__m256i withBrackets(const char* from, std::uint32_t spaces, std::uint32_t opens, std::uint32_t closes) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    bytes = _mm256_blendv_epi8(bytes, _mm256_set1_epi8(' '), byteMask(spaces));
    bytes = _mm256_blendv_epi8(bytes, _mm256_set1_epi8(kNoteOpen[0]), byteMask(opens));
    return _mm256_blendv_epi8(bytes, _mm256_set1_epi8(kNoteClose[1]), byteMask(closes));
}

struct Ops {
    using Classifier = Avx2Classifier;
    // Where the AVX2 machine is faster, per 64 blocks (how each figure
    // was found: dispatch.cpp).
    static StopBands bands(ProcessorFamily family) {
        switch (family) {
        case ProcessorFamily::Zen3:
            return {{0, 352, true}, {16, 115, false}};
        case ProcessorFamily::IntelWithAvx512:
        case ProcessorFamily::IntelWithoutAvx512:
            return {{0, 360, true}, {16, 148, false}};
        case ProcessorFamily::Zen4OrLater:
        case ProcessorFamily::Other:
            break;
        }
        return {{0, 352, true}, {16, 192, false}};
    }
    // A sparse range goes to the AVX2 kernel itself: the same machine, but
    // this file's copy of it ran 8-12 % behind on sparse and plain documents
    // (engine_bench, Ice Lake), as code laid out for the block loop.
    static char* machine(const char* begin, const char* end, char* out, ConversionState& state,
                         const ConversionRules& rules) {
        return avx2::convert(begin, end, out, state, rules);
    }
    struct Block {
        BlockMasks masks;
    };
    static Block load(const char* p) { return {Avx2Classifier::classify(p)}; }
    static void copy64(const Block&, const char* p, char* out) { Avx2Classifier::copy64(out, p); }

    // Stores up to 16 bytes past the end it returns.
    static char* pack(const Block&, const char* b, std::uint64_t keep, char* out) {
        for (unsigned j = 0; j < 64; j += 16) {
            const unsigned low = static_cast<unsigned>(keep >> j) & 0xFF;
            const unsigned high = static_cast<unsigned>(keep >> (j + 8)) & 0xFF;
            const __m128i shuffle =
                _mm_set_epi64x(static_cast<long long>(kPackTable.shuffle[high] + 0x0808080808080808ull),
                               static_cast<long long>(kPackTable.shuffle[low]));
            const __m128i packed =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j)), shuffle);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
            out += block::countBits(low);
            // The high half straight from the register (movhps, which takes any
            // address), without a shuffle: a builtin store, where the double
            // store of _mm_storeh_pd is a C++ store that must be aligned.
            _mm_storeh_pi(reinterpret_cast<__m64*>(out), _mm_castsi128_ps(packed));
            out += block::countBits(high);
        }
        return out;
    }

    static char* packNotes(const Block& block, const char* p, std::uint64_t keep, std::uint64_t spaces,
                           std::uint64_t opens, std::uint64_t closes, char* out) {
        if (spaces == 0) {
            return pack(block, p, keep, out);
        }
        alignas(32) char staged[64];
        _mm256_store_si256(reinterpret_cast<__m256i*>(staged),
                           withBrackets(p, static_cast<std::uint32_t>(spaces), static_cast<std::uint32_t>(opens),
                                        static_cast<std::uint32_t>(closes)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(staged + 32),
                           withBrackets(p + 32, static_cast<std::uint32_t>(spaces >> 32),
                                        static_cast<std::uint32_t>(opens >> 32),
                                        static_cast<std::uint32_t>(closes >> 32)));
        return pack(block, staged, keep, out);
    }
};

}  // namespace

char* convert(const char* begin, const char* end, char* out, ConversionState& state, const ConversionRules& rules) {
    return BlockKernel<Ops>::convert(begin, end, out, state, rules);
}

bool handsToMachine(const char* begin, const char* end, const ConversionRules& rules) {
    return BlockKernel<Ops>::handsToMachine(begin, end, rules);
}

unsigned long rangesHandedToMachine() { return BlockKernel<Ops>::rangesHanded(); }

char* convertByBlocks(const char* begin, const char* end, char* out, ConversionState& state,
                      const ConversionRules& rules) {
    return BlockKernel<Ops>::convertByBlocks(begin, end, out, state, rules);
}

char* convertByMachine(const char* begin, const char* end, char* out, ConversionState& state,
                       const ConversionRules& rules) {
    return BlockKernel<Ops>::convertByMachine(begin, end, out, state, rules);
}

}  // namespace bmi2
}  // namespace detagger::kernels
#endif
