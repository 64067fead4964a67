// The block kernel: a whole block of 64 bytes at once, by bit operations on
// its masks. Shared by the kernels that run it (bmi2.cpp, avx512.cpp), which
// differ only in how a block is loaded and classified and how its kept bytes
// are packed: each supplies those as its Ops, and includes this header in a
// file built for its own instruction set (internal linkage, so that each
// object holds its own copy).
//
// Per block, classified once:
//  - Tags. The block's "<" and ">", in order, are gathered into one word
//    (pext): bit j is 1 when the j-th of them is a "<". From text the first
//    "<" counts, then the first ">" after it, and so on: the ones that count
//    are those whose bit differs from the one before (x ^ (x << 1)),
//    scattered back to their places (pdep). The bytes inside tags are the
//    prefix XOR of those (a carry-less multiplication by all ones).
//  - Values (links included): the quotes that count are the quotes inside
//    tags, and the values are their prefix XOR.
//  - The state carried in from the block before is a pair of all-ones or
//    zero masks (inside a tag, inside a value) that enters each result above
//    by one AND and one XOR, so no block's slow work waits on the block
//    before.
//  - The bytes kept are packed to the front by the Ops. A note's "[ " takes
//    the place of its opening quote and of the tag byte before it, its " ]"
//    that of the closing quote and of the tag byte after it, so the output
//    never outgrows the input: the Ops write the brackets into the block's
//    bytes where the masks say before they pack them.
//  - A text "&" of one of the common entities (&lt; &gt; &amp; &quot; &#39;)
//    whose ";" lies in the block is decoded in place. Any other hands over to
//    the machine at that byte, which runs the entity states and the rest of
//    the block.
//  - A closing quote on a block's last byte owes its " ]" until a byte
//    follows: it is written in front of the next block's output.
//  - A block of plain text from the text state (no "<", ">" or "&") is
//    copied whole, and one inside a tag with no "<" or ">" (and, links
//    included, no quote) is dropped whole: in a sparse document most blocks
//    are such, and the machine's one wide copy is all they need.
// A block that breaks what the above assumes goes to the machine whole, from
// the state it starts in: a ">" inside a quoted value (tags are found here
// without regard to quotes), an opening quote at the block's first byte or
// one or two bytes after a closing quote (no byte of the block is free for
// its "["), and a block that starts inside an entity. The machine
// (machine.h) is the exact fallback, and the entity states are its own;
// where the fast path keeps failing, the machine takes longer stretches.
//
// A range whose density of stops says that the machine is faster there
// (StopBand) goes to the machine whole.
//
// Ops provides:
//   Classifier                    the machine's classifier, for the fallback
//   kMachineWithLinks, kMachineWithoutLinks   the StopBands of the machine
//   Block load(const char* p)     the block at p: its BlockMasks `masks`, and
//                                 whatever the packing reuses
//   copy64(const Block&, const char* p, char* out)   the block unchanged
//   char* pack(const Block&, const char* p, keep, out)
//   char* packNotes(const Block&, const char* p, keep, spaces, opens,
//                   closes, out)  the same, with a space, "[" or "]" in place
//                                 of the bytes the three masks mark
// Both packs write the kept bytes of the block at p from `out` in order and
// return the end of them; they may store up to 64 bytes past that end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "kernels/machine.h"
#include "rules/markup_bytes.h"

namespace detagger::kernels {
namespace {

namespace block {

constexpr std::uint64_t kAll = ~std::uint64_t{0};
constexpr std::uint64_t kLastByte = std::uint64_t{1} << 63;

// Bit i is the XOR of bits 0 to i.
inline std::uint64_t prefixXor(std::uint64_t bits) {
    const __m128i product =
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(bits)), _mm_set1_epi8(-1), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
}

inline std::uint64_t load64(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

inline unsigned lowestBit(std::uint64_t bits) { return static_cast<unsigned>(_tzcnt_u64(bits)); }

inline unsigned countBits(std::uint64_t bits) { return static_cast<unsigned>(_mm_popcnt_u64(bits)); }

// The common entities, as the little-endian words of their bytes.
constexpr std::uint64_t word(const char* text, unsigned length) {
    std::uint64_t w = 0;
    for (unsigned i = length; i-- > 0;) {
        w = (w << 8) | static_cast<std::uint8_t>(text[i]);
    }
    return w;
}
constexpr std::uint64_t kBytes4 = 0xFFFFFFFFull;
constexpr std::uint64_t kBytes5 = 0xFFFFFFFFFFull;
constexpr std::uint64_t kBytes6 = 0xFFFFFFFFFFFFull;

// The length of the common entity at the start of `text` and the byte it
// writes (the same in either encoding: all are ASCII), or length 0.
inline unsigned commonEntity(std::uint64_t text, char& byte) {
    if ((text & kBytes4) == word("&lt;", 4)) {
        byte = '<';
        return 4;
    }
    if ((text & kBytes4) == word("&gt;", 4)) {
        byte = '>';
        return 4;
    }
    if ((text & kBytes5) == word("&amp;", 5)) {
        byte = '&';
        return 5;
    }
    if ((text & kBytes6) == word("&quot;", 6)) {
        byte = '"';
        return 6;
    }
    if ((text & kBytes5) == word("&#39;", 5)) {
        byte = '\'';
        return 5;
    }
    return 0;
}

inline Mode modeOf(std::uint64_t inTag, std::uint64_t inValue, bool includeLinks) {
    if (inTag == 0) {
        return Mode::Text;
    }
    if (!includeLinks) {
        return Mode::Tag;
    }
    return inValue != 0 ? Mode::Quoted : Mode::Link;
}

}  // namespace block

// Where the machine is faster than the block kernel: a document whose stops
// (the "<", ">" and "&" of its bytes, and its quotes where links are
// included) number from `from` up to `below` per 64 blocks. The machine
// pays for each stop, the block kernel for each block (and the more for
// each change between a plain and a marked block), so the machine wins
// where stops are few; each kernel's band is measured (dispatch.cpp).
struct StopBand {
    unsigned from;
    unsigned below;  // 0: never
    bool quotesCount;
};

template <class Ops>
class BlockKernel {
public:
    static char* convert(const char* begin, const char* end, char* out, ConversionState& state,
                         const ConversionRules& rules) {
        if (handsToMachine(begin, end, rules)) {
            return Fallback::run(begin, end, out, state, rules);
        }
        return rules.includeLinks ? run<true>(begin, end, out, state, rules)
                                  : run<false>(begin, end, out, state, rules);
    }

    // Whether convert gives [begin, end) to the machine whole: a range in
    // the kernel's band for the links option.
    static bool handsToMachine(const char* begin, const char* end, const ConversionRules& rules) {
        return sparse(begin, end, rules.includeLinks ? Ops::kMachineWithLinks : Ops::kMachineWithoutLinks);
    }

private:
    using Fallback = Machine<typename Ops::Classifier>;

    // Whether a range of at least 64 KiB (a window or a chunk of a large
    // document, which is of one kind throughout) has a density of stops
    // (the bytes that end a run in some state) within `band`, judged from
    // 8 samples of 8 blocks spread over it. Smaller ranges never are: they
    // are a small page, or the end of a large one.
    static bool sparse(const char* begin, const char* end, const StopBand& band) {
        constexpr std::ptrdiff_t kSmallRange = std::ptrdiff_t{64} << 10;
        constexpr unsigned kSamples = 8;
        constexpr unsigned kSampleBlocks = 8;
        if (band.below == 0 || end - begin < kSmallRange) {
            return false;
        }
        const std::ptrdiff_t spacing = (end - begin - 64 * kSampleBlocks) / kSamples;
        unsigned stops = 0;
        for (unsigned i = 0; i < kSamples; ++i) {
            const char* const sample = begin + spacing * i;
            for (unsigned j = 0; j < kSampleBlocks; ++j) {
                const BlockMasks masks = Ops::Classifier::classify(sample + 64 * j);
                stops += block::countBits(masks.tagOpen | masks.tagClose | masks.ampersand |
                                          (band.quotesCount ? masks.quote : 0));
            }
        }
        // Per 64 blocks, as the band is.
        return stops >= band.from && stops < band.below;
    }

    // A hand-over in the middle of a block runs the machine from there, and
    // the machine reads its own reach ahead.
    static constexpr std::ptrdiff_t kReach = 64 + Fallback::kReach;

    template <bool kLinks>
    static char* run(const char* p, const char* const end, char* out, ConversionState& state,
                     const ConversionRules& rules) {
        using namespace block;
        // Blocks in a row that went to the machine whole. From the second on,
        // the machine takes up to 2^n blocks (up to 64) straight away, so
        // that input that breaks every block (a run of quotes in a tag) costs
        // no more than the machine alone.
        unsigned misses = 0;
        while (end - p >= kReach) {
            std::uint64_t inTag = 0;
            std::uint64_t inValue = 0;
            // A closing quote ended the block before: its " ]" goes out in
            // front of what this block writes, which starts in the tag.
            bool owesNoteClose = false;
            switch (state.mode) {
            case Mode::Text:
                break;
            case Mode::Tag:
            case Mode::Link:
                inTag = kAll;
                break;
            case Mode::Quoted:
                inTag = kAll;
                inValue = kAll;
                break;
            case Mode::AfterQuote:
                inTag = kAll;
                owesNoteClose = true;
                break;
            case Mode::EntityLead:
            case Mode::EntitySingle:
            case Mode::EntitySecond:
            case Mode::CodeStart:
            case Mode::CodeDigits:
            case Mode::EntityTail:
                p = Fallback::runBlocks(p, 64, end, out, state, rules);
                continue;
            }

            for (;;) {
                const typename Ops::Block loaded = Ops::load(p);
                const BlockMasks& masks = loaded.masks;
                const std::uint64_t events = masks.tagOpen | masks.tagClose;
                // Plain text, or a tag (outside a value) that goes on: no
                // tag, note or entity to work out.
                if ((events | (kLinks ? masks.quote & inTag : 0) | (masks.ampersand & ~inTag)) == 0 &&
                    !owesNoteClose && (inValue == 0 || !kLinks)) {
                    if (inTag == 0) {
                        Ops::copy64(loaded, p, out);
                        out += 64;
                    }
                    misses = 0;
                    p += 64;
                    if (end - p < kReach) {
                        state.mode = modeOf(inTag, inValue, kLinks);
                        break;
                    }
                    continue;
                }
                const std::uint64_t order = _pext_u64(masks.tagOpen, events);
                const std::uint64_t counted = _pdep_u64(order ^ (order << 1), events);
                // From inside a tag only the first event counts otherwise: a
                // first ">" closes, a first "<" is nothing.
                const std::uint64_t first = events & (0 - events);
                const std::uint64_t beforeFirst = first - 1;
                const std::uint64_t textTag = prefixXor(counted);
                const std::uint64_t tag = textTag ^ (inTag & beforeFirst);
                const std::uint64_t closes = (counted ^ (inTag & first)) & masks.tagClose;
                std::uint64_t keep = ~(tag | closes);

                std::uint64_t spaces = 0;
                std::uint64_t openBrackets = 0;
                std::uint64_t closeBrackets = 0;
                std::uint64_t nextValue = 0;
                bool owesNext = false;
                if constexpr (kLinks) {
                    // The prefix XOR is linear, so the carry enters after it.
                    const std::uint64_t quotes = masks.quote & tag;
                    const std::uint64_t value = prefixXor(masks.quote & textTag) ^
                                                (inTag & prefixXor(masks.quote & beforeFirst)) ^ inValue;
                    const std::uint64_t opens = quotes & value;
                    const std::uint64_t shuts = quotes & ~value;
                    // An opening quote needs the byte before it for its "[", a
                    // closing one the byte after it for its "]".
                    if (((closes & value) | (opens & 1) | (opens & ((shuts << 1) | (shuts << 2)))) != 0) {
                        state.mode = owesNoteClose ? Mode::AfterQuote : modeOf(inTag, inValue, kLinks);
                        ++misses;
                        p = Fallback::runBlocks(p, misses < 2 ? 1 : 1u << (misses < 6 ? misses : 6), end, out,
                                                state, rules);
                        break;
                    }
                    // A closing quote on the last byte owes its " ]" until a
                    // byte follows, in the next block.
                    const std::uint64_t closed = shuts & ~kLastByte;
                    openBrackets = opens >> 1;
                    closeBrackets = closed << 1;
                    spaces = opens | closed;
                    keep |= (value & ~quotes) | openBrackets | spaces | closeBrackets;
                    nextValue = 0 - (value >> 63);
                    owesNext = (shuts & kLastByte) != 0;
                }

                // Entities, in order, while they are common ones.
                struct Decoded {
                    unsigned at;
                    char byte;
                } decoded[16];
                unsigned decodedCount = 0;
                unsigned handOver = 64;
                for (std::uint64_t amps = masks.ampersand & ~tag; amps != 0; amps &= amps - 1) {
                    const unsigned at = lowestBit(amps);
                    char byte = 0;
                    const unsigned length = commonEntity(load64(p + at), byte);
                    if (length == 0 || at + length > 64) {
                        handOver = at;
                        break;
                    }
                    decoded[decodedCount++] = {countBits(_bzhi_u64(keep, at)), byte};
                    keep &= ~(((std::uint64_t{1} << (length - 1)) - 1) << (at + 1));
                }
                if (handOver < 64) {
                    keep = _bzhi_u64(keep, handOver);
                    spaces = _bzhi_u64(spaces, handOver);
                    openBrackets = _bzhi_u64(openBrackets, handOver);
                    closeBrackets = _bzhi_u64(closeBrackets, handOver);
                }

                if constexpr (kLinks) {
                    if (owesNoteClose) {
                        std::memcpy(out, kNoteClose, 2);
                        out += 2;
                    }
                }
                char* const packed = out;
                if constexpr (kLinks) {
                    out = Ops::packNotes(loaded, p, keep, spaces, openBrackets, closeBrackets, out);
                } else {
                    out = Ops::pack(loaded, p, keep, out);
                }
                for (unsigned i = 0; i < decodedCount; ++i) {
                    packed[decoded[i].at] = decoded[i].byte;
                }

                if (handOver < 64) {
                    state.mode = Mode::Text;
                    p = Fallback::block(p + handOver, 64 - handOver, end, out, state, rules);
                    break;
                }
                p += 64;
                misses = 0;
                inTag = 0 - (tag >> 63);
                inValue = nextValue;
                owesNoteClose = owesNext;
                if (end - p < kReach) {
                    state.mode = owesNoteClose ? Mode::AfterQuote : modeOf(inTag, inValue, kLinks);
                    break;
                }
            }
        }
        return Fallback::run(p, end, out, state, rules);
    }
};

}  // namespace
}  // namespace detagger::kernels
