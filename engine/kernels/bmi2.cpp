// The block kernel on AVX2, for processors that gather and scatter bits
// (pext, pdep) fast: the block is classified by two 32-byte loads (as the
// AVX2 kernel classifies it), and the kept bytes are packed 8 at a time by a
// shuffle from a table of the 256 keep masks, at offsets counted by
// popcount. The brackets of a note are written over the packed bytes
// after packing (packNotes). What the block kernel does and when it hands over to
// the machine: block_kernel.h.

#if defined(__AVX2__)
#include <bit>
#include <cstdint>
#include <cstring>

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
            return {{0, 256, true}, {16, 131, false}};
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

    // Stores up to 16 bytes past the end it returns. Packing each 8-byte
    // group by pext instead (its byte mask from a table, or by pdep and a
    // multiplication) ran 5-10 % and 15-20 % slower without links
    // (engine_bench, Ice Lake): pext waits for the byte mask, and shares
    // its port with the popcounts.
    static char* pack(const Block&, const char* b, std::uint64_t keep, char* out) {
        for (unsigned j = 0; j < 64; j += 16) {
            // A rotation (rorx) leaves `keep` in place for the next group.
            const auto group = static_cast<unsigned>(std::rotr(keep, static_cast<int>(j)));
            const unsigned low = group & 0xFF;
            const unsigned high = (group >> 8) & 0xFF;
            const __m128i shuffle =
                _mm_insert_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kPackTable.low[low])),
                                 static_cast<long long>(kPackTable.high[high]), 1);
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

    // The kept bytes packed as they are, then each note's bracket and the
    // space beside it written over the two bytes they took the place of:
    // "[ " where the open bracket lands, " ]" where the closing quote does.
    // Both bytes of a pair are kept and next to each other, so one 2-byte
    // store writes the pair. A block rarely holds more than two of either,
    // so two of each are written without a branch (one that is not there
    // lands at the end, past the bytes kept), and a loop takes any more.
    static char* packNotes(const Block& block, const char* p, std::uint64_t keep, std::uint64_t,
                           std::uint64_t opens, std::uint64_t closes, char* out) {
        char* const end = pack(block, p, keep, out);
        std::uint64_t shuts = closes >> 1;
        const auto put = [&](std::uint64_t& marks, const char* brackets) {
            std::memcpy(out + block::countBits(_bzhi_u64(keep, block::lowestBit(marks))), brackets, 2);
            marks &= marks - 1;
        };
        put(opens, kNoteOpen);
        put(shuts, kNoteClose);
        put(opens, kNoteOpen);
        put(shuts, kNoteClose);
        while ((opens | shuts) != 0) {
            put(opens, kNoteOpen);
            put(shuts, kNoteClose);
        }
        return end;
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
