// The block kernel on AVX-512 (F, BW, VL and VBMI2): the block kernel of
// block_kernel.h with one 64-byte load per block, classified by four
// byte-compare masks; the brackets of a note written into the loaded bytes
// by masked moves; and the kept bytes packed by one compress (vpcompressb)
// into a register, then stored by one unaligned 64-byte store. The compress
// straight to memory would save the store but is microcoded and many times
// slower on Zen 4. The machine it hands over to classifies and copies with
// the same 64-byte loads and stores.
//
// Nothing here is ever spilled as a 64-byte vector to the stack by design
// (the masks live in opmask and general registers); where the compiler does
// spill one, the Windows build turns its aligned moves into unaligned ones
// (see engine/CMakeLists.txt), since that system aligns the stack to 16
// bytes only.

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VBMI2__)
#include <cstdint>

#include <immintrin.h>

#include "kernels/block_kernel.h"
#include "kernels/machine.h"
#include "rules/markup_bytes.h"

namespace detagger::kernels::avx512 {

namespace {

struct Classifier {
    static BlockMasks classify(__m512i bytes) {
        return {_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(kTagOpen)),
                _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(kTagClose)),
                _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(kQuote)),
                _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(kAmpersand))};
    }
    static BlockMasks classify(const char* block) { return classify(_mm512_loadu_si512(block)); }
    static void copy64(char* out, const char* from) { _mm512_storeu_si512(out, _mm512_loadu_si512(from)); }
};

struct Ops {
    using Classifier = avx512::Classifier;
    // Where its machine is faster, per 64 blocks (how each figure was
    // found: dispatch.cpp).
    static StopBands bands(ProcessorFamily family) {
        switch (family) {
        case ProcessorFamily::IntelWithAvx512:
            return {{0, 148, true}, {16, 88, false}};
        case ProcessorFamily::Zen4OrLater:
        case ProcessorFamily::IntelWithoutAvx512:
        case ProcessorFamily::Zen3:
        case ProcessorFamily::Other:
            break;
        }
        return {{0, 224, true}, {16, 192, false}};
    }
    static char* machine(const char* begin, const char* end, char* out, ConversionState& state,
                         const ConversionRules& rules) {
        return Machine<Classifier>::run(begin, end, out, state, rules);
    }
    struct Block {
        __m512i bytes;
        BlockMasks masks;
    };
    static Block load(const char* p) {
        const __m512i bytes = _mm512_loadu_si512(p);
        return {bytes, Classifier::classify(bytes)};
    }
    static void copy64(const Block& block, const char*, char* out) { _mm512_storeu_si512(out, block.bytes); }

    static char* pack(const Block& block, const char*, std::uint64_t keep, char* out) {
        return compress(block.bytes, keep, out);
    }

    static char* packNotes(const Block& block, const char*, std::uint64_t keep, std::uint64_t spaces,
                           std::uint64_t opens, std::uint64_t closes, char* out) {
        __m512i bytes = _mm512_mask_mov_epi8(block.bytes, spaces, _mm512_set1_epi8(' '));
        bytes = _mm512_mask_mov_epi8(bytes, opens, _mm512_set1_epi8(kNoteOpen[0]));
        bytes = _mm512_mask_mov_epi8(bytes, closes, _mm512_set1_epi8(kNoteClose[1]));
        return compress(bytes, keep, out);
    }

    // The kept bytes to the front of a register, stored whole: up to 64
    // bytes past the end it returns.
    static char* compress(__m512i bytes, std::uint64_t keep, char* out) {
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes));
        return out + block::countBits(keep);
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

}  // namespace detagger::kernels::avx512
#endif
