// The block kernel on 64-bit ARM's Advanced SIMD (NEON, which every such
// processor has): a block is four 16-byte loads, each compared with the four
// bytes that matter, the compares narrowed to one bit a byte by pairwise
// additions; the brackets of a note are selected into the loaded bytes by
// masks spread from their bits; the kept bytes are packed 8 at a time by a
// table lookup (tbl) from the table of the 256 keep masks, at offsets
// counted by popcount. There is no pext, pdep or carry-less multiplication
// here: block_kernel.h finds the tags by an addition and the prefix XOR by
// shifts. A sparse range goes to the machine over the same loads. What the
// block kernel does and when it hands over to the machine: block_kernel.h.

#if defined(__aarch64__)
#include <cstdint>

#include <arm_neon.h>

#include "kernels/block_kernel.h"
#include "kernels/machine.h"
#include "kernels/pack_table.h"
#include "rules/markup_bytes.h"

namespace detagger::kernels::neon {

namespace {

// Bit i%8 in byte i of each 16: what narrows a compare to one bit a byte.
const uint8x16_t kByteBits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};

struct Bytes {
    uint8x16_t part[4];
};

Bytes loadBytes(const char* p) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
    return {{vld1q_u8(bytes), vld1q_u8(bytes + 16), vld1q_u8(bytes + 32), vld1q_u8(bytes + 48)}};
}

// Bit i set where byte i of the 64 equals `byte`: each pairwise addition
// halves the bytes, the bits of neighbours never overlapping.
std::uint64_t match(const Bytes& bytes, char byte) {
    const uint8x16_t wanted = vdupq_n_u8(static_cast<std::uint8_t>(byte));
    uint8x16_t bits[4];
    for (int i = 0; i < 4; ++i) {
        bits[i] = vandq_u8(vceqq_u8(bytes.part[i], wanted), kByteBits);
    }
    const uint8x16_t half = vpaddq_u8(vpaddq_u8(bits[0], bits[1]), vpaddq_u8(bits[2], bits[3]));
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(half, half)), 0);
}

BlockMasks classify(const Bytes& bytes) {
    return {match(bytes, kTagOpen), match(bytes, kTagClose), match(bytes, kQuote), match(bytes, kAmpersand)};
}

void store(const Bytes& bytes, char* out) {
    auto* to = reinterpret_cast<std::uint8_t*>(out);
    for (int i = 0; i < 4; ++i) {
        vst1q_u8(to + 16 * i, bytes.part[i]);
    }
}

struct Classifier {
    static BlockMasks classify(const char* block) { return neon::classify(loadBytes(block)); }
    static void copy64(char* out, const char* from) { store(loadBytes(from), out); }
};

// All ones in each of the 16 bytes whose bit is set in `bits`.
uint8x16_t byteMask(std::uint64_t bits) {
    const uint8x16_t spread = vcombine_u8(vdup_n_u8(static_cast<std::uint8_t>(bits)),
                                          vdup_n_u8(static_cast<std::uint8_t>(bits >> 8)));
    return vtstq_u8(spread, kByteBits);
}

struct Ops {
    using Classifier = neon::Classifier;
    // Where its machine is faster, per 64 blocks. Not measured on an ARM
    // processor (dispatch.cpp): the bands of any family not measured.
    static StopBands bands(ProcessorFamily) { return {{0, 352, true}, {16, 192, false}}; }
    static char* machine(const char* begin, const char* end, char* out, ConversionState& state,
                         const ConversionRules& rules) {
        return Machine<Classifier>::run(begin, end, out, state, rules);
    }
    struct Block {
        Bytes bytes;
        BlockMasks masks;
    };
    static Block load(const char* p) {
        const Bytes bytes = loadBytes(p);
        return {bytes, neon::classify(bytes)};
    }
    static void copy64(const Block& block, const char*, char* out) { store(block.bytes, out); }

    static char* pack(const Block& block, const char*, std::uint64_t keep, char* out) {
        return pack(block.bytes, keep, out);
    }

    static char* packNotes(const Block& block, const char*, std::uint64_t keep, std::uint64_t spaces,
                           std::uint64_t opens, std::uint64_t closes, char* out) {
        Bytes bytes = block.bytes;
        for (int i = 0; i < 4; ++i) {
            const unsigned shift = 16 * static_cast<unsigned>(i);
            uint8x16_t part = vbslq_u8(byteMask(spaces >> shift), vdupq_n_u8(' '), bytes.part[i]);
            part = vbslq_u8(byteMask(opens >> shift), vdupq_n_u8(static_cast<std::uint8_t>(kNoteOpen[0])), part);
            bytes.part[i] =
                vbslq_u8(byteMask(closes >> shift), vdupq_n_u8(static_cast<std::uint8_t>(kNoteClose[1])), part);
        }
        return pack(bytes, keep, out);
    }

    // Each 16 bytes packed by one lookup, its two halves stored 8 bytes
    // each: up to 8 bytes past the end it returns.
    static char* pack(const Bytes& bytes, std::uint64_t keep, char* out) {
        for (int i = 0; i < 4; ++i) {
            const unsigned shift = 16 * static_cast<unsigned>(i);
            const unsigned low = static_cast<unsigned>(keep >> shift) & 0xFF;
            const unsigned high = static_cast<unsigned>(keep >> (shift + 8)) & 0xFF;
            const uint8x16_t shuffle =
                vcombine_u8(vcreate_u8(kPackTable.low[low]), vcreate_u8(kPackTable.high[high]));
            const uint8x16_t packed = vqtbl1q_u8(bytes.part[i], shuffle);
            auto* to = reinterpret_cast<std::uint8_t*>(out);
            vst1_u8(to, vget_low_u8(packed));
            out += block::countBits(low);
            to = reinterpret_cast<std::uint8_t*>(out);
            vst1_u8(to, vget_high_u8(packed));
            out += block::countBits(high);
        }
        return out;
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

}  // namespace detagger::kernels::neon
#endif
