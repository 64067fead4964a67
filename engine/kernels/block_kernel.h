// The block kernel: a whole block of 64 bytes at once, by bit operations on
// its masks. Shared by the kernels that run it (bmi2.cpp, avx512.cpp,
// neon.cpp), which differ only in how a block is loaded and classified and
// how its kept bytes are packed: each supplies those as its Ops, and
// includes this header in a file built for its own instruction set
// (internal linkage, so that each object holds its own copy).
//
// Per block, classified once, in the steps named here (BlockKernel below, run
// by runStretch):
//  - Tags (tags). The block's "<" and ">", in order, are gathered into one
//    word (pext): bit j is 1 when the j-th of them is a "<". From text the
//    first "<" counts, then the first ">" after it, and so on: the ones that
//    count are those whose bit differs from the one before (x ^ (x << 1)),
//    scattered back to their places (pdep). The bytes inside tags are the
//    prefix XOR of those (a carry-less multiplication by all ones). Where
//    there is no pext, pdep or carry-less multiplication (64-bit ARM), an
//    addition finds the same events: a "<" sets the carry, a ">" clears it,
//    any other byte passes it on, so the carry into each byte says what
//    the last event before it was; and the prefix XOR is six shifts.
//  - Values, links included (values): the quotes that count are the quotes
//    inside tags, and the values are their prefix XOR.
//  - The state carried in from the block before (Carry, carryFrom) is a pair
//    of all-ones or zero masks (inside a tag, inside a value) that enters
//    each result above by one AND and one XOR, so that of a block's slow
//    work only the values' prefix XOR waits on the block before.
//  - The bytes kept are packed to the front by the Ops (write). A note's "[ "
//    takes the place of its opening quote and of the tag byte before it, its
//    " ]" that of the closing quote and of the tag byte after it, so the
//    output never outgrows the input: the Ops put the brackets where the
//    masks say, into the block's bytes before they pack them (avx512) or
//    over the packed bytes after (bmi2).
//  - Entities (entities): a text "&" of one of the common entities (&lt; &gt;
//    &amp; &quot; &#39;) whose ";" lies in the block is decoded in place. Any
//    other hands over to the machine at that byte, which runs the entity
//    states and the rest of the block.
//  - A closing quote on a block's last byte owes its " ]" until a byte
//    follows: it is written in front of the next block's output.
//  - Whole blocks (passesWhole): a block of plain text from the text state
//    (no "<", ">" or "&") is copied whole, and one inside a tag with no "<"
//    or ">" (and, links included, no quote) is dropped whole: in a sparse
//    document most blocks are such, and the machine's one wide copy is all
//    they need.
// A block that breaks what the above assumes goes to the machine whole, from
// the state it starts in: a ">" inside a quoted value (tags are found here
// without regard to quotes), an opening quote at the block's first byte or
// one or two bytes after a closing quote (no byte of the block is free for
// its "["), and a block that starts inside an entity. The machine (machine.h)
// is the exact fallback, and the entity states are its own; where the fast
// path keeps failing, the machine takes longer stretches.
//
// A range whose density of stops says that the machine is faster there
// (StopBand, handsToMachine) goes to the machine whole, and is counted
// (rangesHanded), so that a test sees the hand-over run.
//
// Ops provides:
//   Classifier                    the machine's classifier, for the fallback
//   StopBands bands(ProcessorFamily)   where the machine is faster, as
//                                 measured on each family (band_bench)
//   char* machine(begin, end, out, state, rules)   the machine that a
//                                 sparse range is handed to whole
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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define DETAGGER_BLOCK_KERNEL_X86 1
#endif

#include "kernels/kernel.h"
#include "kernels/machine.h"
#include "rules/markup_bytes.h"

namespace detagger::kernels {
namespace {

namespace block {

constexpr std::uint64_t kAll = ~std::uint64_t{0};
constexpr std::uint64_t kLastByte = std::uint64_t{1} << 63;

// Bit i is the XOR of bits 0 to i.
inline std::uint64_t prefixXor(std::uint64_t bits) {
#ifdef DETAGGER_BLOCK_KERNEL_X86
    const __m128i product =
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(bits)), _mm_set1_epi8(-1), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
#else
    for (unsigned shift = 1; shift < 64; shift *= 2) {
        bits ^= bits << shift;
    }
    return bits;
#endif
}

// The events (the "<" and ">", `events`, of which `opens` are the "<")
// whose kind differs from the one before them, the first counting as after
// a ">".
inline std::uint64_t countedEvents(std::uint64_t opens, std::uint64_t events) {
#ifdef DETAGGER_BLOCK_KERNEL_X86
    const std::uint64_t order = _pext_u64(opens, events);
    return _pdep_u64(order ^ (order << 1), events);
#else
    // A bit of `passes` and of `opens` together carry (a "<"), neither
    // clears the carry (a ">"), one alone passes it on; the sum XOR both
    // leaves the carry into each byte: set where the last event before it
    // was a "<".
    const std::uint64_t passes = ~(events & ~opens);
    const std::uint64_t afterOpen = (passes + opens) ^ passes ^ opens;
    return (opens & ~afterOpen) | (events & ~opens & afterOpen);
#endif
}

// The bits of `bits` below bit `n` (n < 64).
inline std::uint64_t bitsBelow(std::uint64_t bits, unsigned n) {
#ifdef DETAGGER_BLOCK_KERNEL_X86
    return _bzhi_u64(bits, n);
#else
    return bits & ((std::uint64_t{1} << n) - 1);
#endif
}

inline std::uint64_t load64(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

#ifdef DETAGGER_BLOCK_KERNEL_X86
inline unsigned lowestBit(std::uint64_t bits) { return static_cast<unsigned>(_tzcnt_u64(bits)); }

inline unsigned countBits(std::uint64_t bits) { return static_cast<unsigned>(_mm_popcnt_u64(bits)); }
#else
inline unsigned lowestBit(std::uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }

inline unsigned countBits(std::uint64_t bits) { return static_cast<unsigned>(__builtin_popcountll(bits)); }
#endif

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
// where stops are few; each kernel's band is measured on each processor
// family (bench/band_bench.cpp; where each figure came from: dispatch.cpp).
struct StopBand {
    unsigned from;
    unsigned below;  // 0: never
    bool quotesCount;
};

// A kernel's bands for one processor family, with links and without.
struct StopBands {
    StopBand withLinks;
    StopBand withoutLinks;
};

// Inlined wherever it runs, so that `out`, the masks and the carry stay in
// registers across a stretch of blocks.
#if defined(__GNUC__)
#define DETAGGER_BLOCK_STEP [[gnu::always_inline]] static inline
#else
#define DETAGGER_BLOCK_STEP static inline
#endif

template <class Ops>
class BlockKernel {
public:
    static char* convert(const char* begin, const char* end, char* out, ConversionState& state,
                         const ConversionRules& rules) {
        if (handsToMachine(begin, end, rules)) {
            s_rangesHanded.fetch_add(1, std::memory_order_relaxed);
            return Ops::machine(begin, end, out, state, rules);
        }
        return convertByBlocks(begin, end, out, state, rules);
    }

    // The block loop whatever the range's density, and the machine alone:
    // the two sides of the band, for the bench that measures it.
    static char* convertByBlocks(const char* begin, const char* end, char* out, ConversionState& state,
                                 const ConversionRules& rules) {
        return rules.includeLinks ? run<true>(begin, end, out, state, rules)
                                  : run<false>(begin, end, out, state, rules);
    }
    static char* convertByMachine(const char* begin, const char* end, char* out, ConversionState& state,
                                  const ConversionRules& rules) {
        return Ops::machine(begin, end, out, state, rules);
    }

    // Whether convert gives [begin, end) to the machine whole: a range in
    // the kernel's band for the links option.
    static bool handsToMachine(const char* begin, const char* end, const ConversionRules& rules) {
        static const StopBands bands = Ops::bands(processorFamily());
        return sparse(begin, end, rules.includeLinks ? bands.withLinks : bands.withoutLinks);
    }

    // The ranges convert has given to the machine whole, since the program
    // started: what shows that the hand-over ran, not only that it would.
    static unsigned long rangesHanded() { return s_rangesHanded.load(std::memory_order_relaxed); }

private:
    using Fallback = Machine<typename Ops::Classifier>;

    static inline std::atomic<unsigned long> s_rangesHanded{0};

    // Whether a range of at least 64 KiB (a chunk of a large document,
    // which is of one kind throughout) has a density of stops (the bytes
    // that end a run in some state) within `band`, judged from 8 samples
    // of 8 blocks spread over it. Smaller ranges never are: they
    // are a small document, or the end of a large one.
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

    // The state carried from one block into the next: all-ones or zero
    // masks, and the " ]" a closing quote on the last byte still owes.
    struct Carry {
        std::uint64_t inTag = 0;
        std::uint64_t inValue = 0;
        bool owesNoteClose = false;
    };

    // What one block keeps, and where a note's brackets go.
    struct Marks {
        std::uint64_t tag;      // the bytes inside tags
        std::uint64_t textTag;  // the same as if the block began in text
        std::uint64_t first;    // the block's first "<" or ">"
        std::uint64_t closes;   // the ">" that end tags
        std::uint64_t keep;
        std::uint64_t spaces = 0;
        std::uint64_t openBrackets = 0;
        std::uint64_t closeBrackets = 0;
        Carry next;
    };

    // The common entities decoded in a block, in order: where each one's
    // byte lands in the block's output, and the byte.
    struct Decoded {
        struct Entity {
            unsigned at;
            char byte;
        } entities[16];
        unsigned count = 0;
    };

    // Blocks in a row that went to the machine whole. From the second on,
    // the machine takes up to 2^n blocks (up to 64) straight away, so that
    // input that breaks every block (a run of quotes in a tag) costs no
    // more than the machine alone.
    static unsigned machineStretch(unsigned misses) { return misses < 2 ? 1 : 1u << (misses < 6 ? misses : 6); }

    template <bool kLinks>
    static char* run(const char* p, const char* const end, char* out, ConversionState& state,
                     const ConversionRules& rules) {
        unsigned misses = 0;
        while (end - p >= kReach) {
            Carry carry;
            if (carryFrom(state.mode, carry)) {
                p = runStretch<kLinks>(p, end, out, state, rules, carry, misses);
            } else {
                p = Fallback::runBlocks(p, 64, end, out, state, rules);
            }
        }
        return Fallback::run(p, end, out, state, rules);
    }

    // The state carried in: the pair of masks (and the owed " ]") that a
    // block starting in `mode` enters with; false in an entity, where the
    // machine goes on.
    DETAGGER_BLOCK_STEP bool carryFrom(Mode mode, Carry& carry) {
        switch (mode) {
        case Mode::Text:
            return true;
        case Mode::Tag:
        case Mode::Link:
            carry.inTag = block::kAll;
            return true;
        case Mode::Quoted:
            carry.inTag = block::kAll;
            carry.inValue = block::kAll;
            return true;
        case Mode::AfterQuote:
            carry.inTag = block::kAll;
            carry.owesNoteClose = true;
            return true;
        case Mode::EntityLead:
        case Mode::EntitySingle:
        case Mode::EntitySecond:
        case Mode::CodeStart:
        case Mode::CodeDigits:
        case Mode::EntityTail:
            break;
        }
        return false;
    }

    template <bool kLinks>
    DETAGGER_BLOCK_STEP Mode modeOf(const Carry& carry) {
        return carry.owesNoteClose ? Mode::AfterQuote : block::modeOf(carry.inTag, carry.inValue, kLinks);
    }

    // Blocks from p, carry in hand, until the range's last kReach bytes, a
    // block that breaks the fast path, or an entity it cannot decode; then
    // state.mode says where the conversion stands. Returns where the next
    // stretch starts.
    template <bool kLinks>
    DETAGGER_BLOCK_STEP const char* runStretch(const char* p, const char* const end, char*& out,
                                               ConversionState& state, const ConversionRules& rules, Carry carry,
                                               unsigned& misses) {
        for (;;) {
            const typename Ops::Block loaded = Ops::load(p);
            if (passesWhole<kLinks>(loaded.masks, carry)) {
                if (carry.inTag == 0) {
                    Ops::copy64(loaded, p, out);
                    out += 64;
                }
            } else {
                Marks marks = tags(loaded.masks, carry);
                if constexpr (kLinks) {
                    if (!values(loaded.masks, carry, marks)) {
                        state.mode = modeOf<kLinks>(carry);
                        return Fallback::runBlocks(p, machineStretch(++misses), end, out, state, rules);
                    }
                }
                Decoded decoded;
                const unsigned handOver = entities(p, loaded.masks, marks, decoded);
                out = write<kLinks>(loaded, p, marks, decoded, carry.owesNoteClose, out);
                if (handOver < 64) {
                    state.mode = Mode::Text;
                    return Fallback::block(p + handOver, 64 - handOver, end, out, state, rules);
                }
                carry = marks.next;
            }
            misses = 0;
            p += 64;
            if (end - p < kReach) {
                state.mode = modeOf<kLinks>(carry);
                return p;
            }
        }
    }

    // A block of plain text from the text state, or one in a tag (outside a
    // value) that goes on: no tag, note or entity to work out, so it is
    // copied or dropped whole and the carry stays.
    template <bool kLinks>
    DETAGGER_BLOCK_STEP bool passesWhole(const BlockMasks& masks, const Carry& carry) {
        const std::uint64_t events = masks.tagOpen | masks.tagClose;
        return (events | (kLinks ? masks.quote & carry.inTag : 0) | (masks.ampersand & ~carry.inTag)) == 0 &&
               !carry.owesNoteClose && (carry.inValue == 0 || !kLinks);
    }

    // Tags: the "<" and ">" that count, and the bytes inside tags, with the
    // carry entered after the prefix XOR. Keeps every byte outside a tag;
    // the carry out is in a tag when the block ends in one.
    DETAGGER_BLOCK_STEP Marks tags(const BlockMasks& masks, const Carry& carry) {
        const std::uint64_t events = masks.tagOpen | masks.tagClose;
        const std::uint64_t counted = block::countedEvents(masks.tagOpen, events);
        // From inside a tag only the first event counts otherwise: a first
        // ">" closes, a first "<" is nothing.
        const std::uint64_t first = events & (0 - events);
        const std::uint64_t textTag = block::prefixXor(counted);
        const std::uint64_t tag = textTag ^ (carry.inTag & (first - 1));
        const std::uint64_t closes = (counted ^ (carry.inTag & first)) & masks.tagClose;
        Marks marks{tag, textTag, first, closes, ~(tag | closes), 0, 0, 0, {}};
        marks.next.inTag = 0 - (tag >> 63);
        return marks;
    }

    // Values (links included): the quotes inside tags open and close them;
    // a value's bytes are kept, and the bytes around its quotes become its
    // brackets. False for a block that breaks what the brackets assume (a
    // ">" inside a value, no byte free for a "[").
    DETAGGER_BLOCK_STEP bool values(const BlockMasks& masks, const Carry& carry, Marks& marks) {
        const std::uint64_t quotes = masks.quote & marks.tag;
        // One prefix XOR over the quotes in tags, carry and all: splitting
        // off the carry's part (the prefix XOR is linear) costs a second
        // one and ran 1-5 % slower than waiting on the carry.
        const std::uint64_t value = block::prefixXor(quotes) ^ carry.inValue;
        const std::uint64_t opens = quotes & value;
        const std::uint64_t shuts = quotes & ~value;
        // An opening quote needs the byte before it for its "[", a closing
        // one the byte after it for its "]".
        if (((marks.closes & value) | (opens & 1) | (opens & ((shuts << 1) | (shuts << 2)))) != 0) {
            return false;
        }
        // A closing quote on the last byte owes its " ]" until a byte
        // follows, in the next block.
        const std::uint64_t closed = shuts & ~block::kLastByte;
        marks.openBrackets = opens >> 1;
        marks.closeBrackets = closed << 1;
        marks.spaces = opens | closed;
        marks.keep |= (value & ~quotes) | marks.openBrackets | marks.spaces | marks.closeBrackets;
        marks.next.inValue = 0 - (value >> 63);
        marks.next.owesNoteClose = (shuts & block::kLastByte) != 0;
        return true;
    }

    // Entities: the text "&"s, in order, while they are common ones whose
    // ";" lies in the block, decoded in place. Returns where the first other
    // one is (the machine goes on from there, and nothing from there on is
    // kept here), or 64.
    DETAGGER_BLOCK_STEP unsigned entities(const char* p, const BlockMasks& masks, Marks& marks, Decoded& decoded) {
        for (std::uint64_t amps = masks.ampersand & ~marks.tag; amps != 0; amps &= amps - 1) {
            const unsigned at = block::lowestBit(amps);
            char byte = 0;
            const unsigned length = block::commonEntity(block::load64(p + at), byte);
            if (length == 0 || at + length > 64) {
                marks.keep = block::bitsBelow(marks.keep, at);
                marks.spaces = block::bitsBelow(marks.spaces, at);
                marks.openBrackets = block::bitsBelow(marks.openBrackets, at);
                marks.closeBrackets = block::bitsBelow(marks.closeBrackets, at);
                return at;
            }
            decoded.entities[decoded.count++] = {block::countBits(block::bitsBelow(marks.keep, at)), byte};
            marks.keep &= ~(((std::uint64_t{1} << (length - 1)) - 1) << (at + 1));
        }
        return 64;
    }

    // The bytes kept, packed to the front by the Ops with the brackets in
    // place, after the " ]" owed from the block before; then each decoded
    // entity's byte over its "&".
    template <bool kLinks>
    DETAGGER_BLOCK_STEP char* write(const typename Ops::Block& loaded, const char* p, const Marks& marks,
                                    const Decoded& decoded, bool owesNoteClose, char* out) {
        if constexpr (kLinks) {
            if (owesNoteClose) {
                std::memcpy(out, kNoteClose, 2);
                out += 2;
            }
        }
        char* const packed = out;
        if constexpr (kLinks) {
            out = Ops::packNotes(loaded, p, marks.keep, marks.spaces, marks.openBrackets, marks.closeBrackets, out);
        } else {
            out = Ops::pack(loaded, p, marks.keep, out);
        }
        for (unsigned i = 0; i < decoded.count; ++i) {
            packed[decoded.entities[i].at] = decoded.entities[i].byte;
        }
        return out;
    }
};

#undef DETAGGER_BLOCK_STEP
#undef DETAGGER_BLOCK_KERNEL_X86

}  // namespace
}  // namespace detagger::kernels
