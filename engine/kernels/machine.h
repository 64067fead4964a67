// The state machine that every kernel runs, over blocks of 64 bytes.
//
// The states (Mode, in rules/conversion_state.h), and what moves between them:
//   Text        copies bytes. "<" opens a tag: Tag, or Link when links are
//               included. "&" opens an entity.
//   Tag         drops bytes up to the first ">", then Text. Quotes mean
//               nothing here.
//   Link        drops bytes. ">" ends the tag (Text); '"' opens a value:
//               "[ " is written and the machine goes to Quoted.
//   Quoted      copies bytes up to the closing '"', then AfterQuote.
//   AfterQuote  the note is closed (" ]") only once a byte follows, and that
//               byte is read again in Link.
//   Entity...   the entity states (entity_states.h): one byte at a time,
//               back to Text at the ";" that ends them.
//
// A block is classified once, by the kernel's own Classifier, into bit masks
// (bit i for byte i) of the bytes that end a run: "<" and "&" end text, ">"
// ends a tag, '"' ends a quoted value and starts a note. In each state the
// next stop is the lowest set bit of that state's mask above the current
// position; the run before it is dropped, or copied by one wide store of the
// 64 bytes from the current position (the excess past the run is
// overwritten by what follows).
//
// Each state is a label, and a change of state is a jump straight to the
// next one: a change comes every dozen bytes, and a direct jump is cheaper
// than a loop around a switch on the mode, whose indirect branch the
// processor cannot predict. The mode is stored only where a block ends.
//
// Included by one source file per kernel, each compiled for its own
// instruction set, with a Classifier of its own namespace: Machine<Classifier>
// and the entity states it uses are then a separate copy per instruction set,
// so that no copy built for one can stand in for another's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

#include "kernels/entity_states.h"
#include "rules/conversion_state.h"
#include "rules/markup_bytes.h"

namespace detagger::kernels {

struct BlockMasks {
    std::uint64_t tagOpen;
    std::uint64_t tagClose;
    std::uint64_t quote;
    std::uint64_t ampersand;
};

template <class Classifier>
class Machine {
public:
    // Bytes a block may read past its start: its own 64 and the 64 that a
    // wide copy from its last byte loads.
    static constexpr std::ptrdiff_t kReach = 128;

    static char* run(const char* p, const char* end, char* out, ConversionState& state, const ConversionRules& rules) {
        while (end - p >= kReach) {
            p = block(p, 64, end, out, state, rules);
        }
        return runTail(p, end, out, state, rules);
    }

    // Runs whole blocks from p while at least kReach bytes remain: one, then
    // up to `count` in all until a block ends in the text state. For a
    // kernel that hands blocks to the machine: `out` stays in a register
    // for the whole stretch.
    static const char* runBlocks(const char* p, unsigned count, const char* end, char*& out, ConversionState& state,
                                 const ConversionRules& rules) {
        char* o = out;
        do {
            p = block(p, 64, end, o, state, rules);
        } while (--count > 0 && end - p >= kReach && state.mode != Mode::Text);
        out = o;
        return p;
    }

    // The last bytes of a range (fewer than kReach) go through a padded
    // copy, so that the wide loads never read past the caller's range.
    static char* runTail(const char* p, const char* end, char* out, ConversionState& state,
                         const ConversionRules& rules) {
        if (p < end) {
            alignas(64) char padded[2 * kReach] = {};
            const auto rest = static_cast<std::size_t>(end - p);
            std::memcpy(padded, p, rest);
            const char* q = padded;
            const char* const paddedEnd = padded + rest;
            while (q < paddedEnd) {
                const auto limit = static_cast<unsigned>(paddedEnd - q < 64 ? paddedEnd - q : 64);
                q = block(q, limit, paddedEnd, out, state, rules);
            }
        }
        return out;
    }

    // Runs the states over the first `limit` (1 to 64) bytes at b; returns
    // where the next block starts (past b + limit only when an entity's tail
    // was skipped further). Needs kReach bytes readable at b.
    //
    // Each state, as the overview says: while bytes remain, the run to its
    // next stop is copied or dropped and the stop moves to the next state;
    // at the block's end the mode is stored. Every position stays at or
    // below `limit`, so a state that has no stop left ends at b + limit.
    // One function of some 80 lines, on purpose: each change of state is a
    // jump to the next state's label, and a jump cannot leave a function.
#if defined(__GNUC__)
    // Inlined wherever it runs, so that `out` and the masks stay in
    // registers across a stretch of blocks.
    [[gnu::always_inline]]
#endif
    static inline const char* block(const char* const b, const unsigned limit, const char* const end, char*& out,
                                    ConversionState& state, const ConversionRules& rules) {
        // Read once: a store through `out` could otherwise reload it.
        const bool includeLinks = rules.includeLinks;
        const BlockMasks masks = classifyWithin(b, limit);
        const std::uint64_t textStops = masks.tagOpen | masks.ampersand;
        const std::uint64_t linkStops = masks.tagClose | masks.quote;
        unsigned pos = 0;
        unsigned at = 0;

        switch (state.mode) {
        case Mode::Text:
            goto text;
        case Mode::Tag:
            goto tag;
        case Mode::Link:
            goto link;
        case Mode::Quoted:
            goto quoted;
        case Mode::AfterQuote:
            goto afterQuote;
        case Mode::EntityLead:
        case Mode::EntitySingle:
        case Mode::EntitySecond:
        case Mode::CodeStart:
        case Mode::CodeDigits:
        case Mode::EntityTail:
            goto entity;
        }

    text:
        if (pos >= limit || (at = copyToStop(b, pos, limit, textStops, out)) == kNoStop) {
            return leave(state, Mode::Text, b + limit);
        }
        pos = at + 1;
        if (b[at] == kAmpersand) {
            state.mode = Mode::EntityLead;
            goto entity;
        }
        if (includeLinks) {
            goto link;
        }

    tag:
        if (pos >= limit || (at = nextStop(masks.tagClose, pos)) == kNoStop) {
            return leave(state, Mode::Tag, b + limit);
        }
        pos = at + 1;
        goto text;

    link:
        if (pos >= limit || (at = nextStop(linkStops, pos)) == kNoStop) {
            return leave(state, Mode::Link, b + limit);
        }
        pos = at + 1;
        if (b[at] == kTagClose) {
            goto text;
        }
        out = put(out, kNoteOpen);

    quoted:
        if (pos >= limit || (at = copyToStop(b, pos, limit, masks.quote, out)) == kNoStop) {
            return leave(state, Mode::Quoted, b + limit);
        }
        pos = at + 1;

    afterQuote:
        if (pos >= limit) {
            return leave(state, Mode::AfterQuote, b + limit);
        }
        // A byte follows the closing quote, so the note is closed.
        out = put(out, kNoteClose);
        goto link;

    entity: {
        const char* const next = Entities::run(b + pos, b + limit, end, out, state, rules.encoding);
        if (state.mode != Mode::Text || next > b + limit) {
            return next;
        }
        pos = static_cast<unsigned>(next - b);
        goto text;
    }
    }

private:
    using Entities = EntityStates<Classifier>;

    // The block's masks, with no stop past its first `limit` bytes.
    static BlockMasks classifyWithin(const char* b, unsigned limit) {
        BlockMasks masks = Classifier::classify(b);
        if (limit < 64) {
            const std::uint64_t valid = (std::uint64_t{1} << limit) - 1;
            masks.tagOpen &= valid;
            masks.tagClose &= valid;
            masks.quote &= valid;
            masks.ampersand &= valid;
        }
        return masks;
    }

    // Where a block ends in `mode`: the mode is stored, and the next block
    // starts at `next`.
    static const char* leave(ConversionState& state, Mode mode, const char* next) {
        state.mode = mode;
        return next;
    }

    static constexpr unsigned kNoStop = 64;

    static unsigned lowestBit(std::uint64_t mask) {
#if defined(_MSC_VER) && !defined(__clang__)
        unsigned long index;
        _BitScanForward64(&index, mask);
        return static_cast<unsigned>(index);
#else
        return static_cast<unsigned>(__builtin_ctzll(mask));
#endif
    }

    // The first stop of `mask` at or after pos, or kNoStop.
    static unsigned nextStop(std::uint64_t mask, unsigned pos) {
        const std::uint64_t stops = mask & (~std::uint64_t{0} << pos);
        return stops == 0 ? kNoStop : lowestBit(stops);
    }

    // Copies the run from pos up to the next stop of `mask` (or up to
    // `limit` when there is none) and returns the stop, or kNoStop. One wide
    // copy of 64 bytes; only the run counts as written.
    static unsigned copyToStop(const char* b, unsigned pos, unsigned limit, std::uint64_t mask, char*& out) {
        Classifier::copy64(out, b + pos);
        const unsigned at = nextStop(mask, pos);
        out += (at == kNoStop ? limit : at) - pos;
        return at;
    }

    template <std::size_t N>
    static char* put(char* out, const char (&text)[N]) {
        std::memcpy(out, text, N - 1);
        return out + (N - 1);
    }
};

}  // namespace detagger::kernels
