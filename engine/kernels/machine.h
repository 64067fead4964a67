// The state machine that every kernel runs, over blocks of 64 bytes.
//
// A block is classified once, by the kernel's own Classifier, into bit masks
// (bit i for byte i) of the bytes that end a run: "<" and "&" end text, ">"
// ends a tag, '"' ends a quoted value and starts a note. In each state the
// next stop is the lowest set bit of that state's mask above the current
// position; the run before it is dropped, or copied by one wide store of the
// 64 bytes from the current position (the excess past the run is
// overwritten by what follows). The entity states are rare and short and go
// one byte at a time, as the rules read.
//
// Included by one source file per kernel, each compiled for its own
// instruction set. Everything here has internal linkage, so that no copy
// built for one instruction set can stand in for another's.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

#include "rules/conversion_state.h"
#include "rules/entity_lookup.h"
#include "kernels/kernel.h"
#include "rules/markup_bytes.h"
#include "rules/numeric_reference.h"
#include "rules/output_encoding.h"

namespace detagger {
namespace {

struct BlockMasks {
    std::uint64_t tagOpen;
    std::uint64_t tagClose;
    std::uint64_t quote;
    std::uint64_t ampersand;
};

inline unsigned lowestBit(std::uint64_t mask) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanForward64(&index, mask);
    return static_cast<unsigned>(index);
#else
    return static_cast<unsigned>(__builtin_ctzll(mask));
#endif
}

inline char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}


// One step of the entity decoder on input p < end: consumes at most the
// bytes up to a lead letter, writes at most one byte.
inline const char* entityStep(const char* p, const char* end, char*& out, ConversionState& state,
                              OutputEncoding encoding) {
    switch (state.mode) {
    case Mode::EntityLead:
        for (; p < end; ++p) {
            const std::uint8_t group = entities::kGroupOfLead[static_cast<std::uint8_t>(*p)];
            if (group == entities::kNoGroup) {
                continue;
            }
            state.group = group;
            switch (entities::kGroups[group].kind) {
            case entities::GroupKind::Single:
                state.mode = Mode::EntitySingle;
                break;
            case entities::GroupKind::TwoLetter:
                state.mode = Mode::EntitySecond;
                break;
            case entities::GroupKind::Numeric:
                state.mode = Mode::CodeStart;
                break;
            }
            return p + 1;
        }
        return end;
    case Mode::EntitySingle:
        out = putEntityByte(out, entities::kGroups[state.group].byte, encoding);
        state.mode = Mode::EntityTail;
        return p;
    case Mode::EntitySecond:
        if (const std::uint8_t byte = entities::kSecondLetterByte[state.group][static_cast<std::uint8_t>(*p)]) {
            out = putEntityByte(out, byte, encoding);
        }
        state.mode = Mode::EntityTail;
        return p + 1;
    case Mode::CodeStart:
        state.codeValue = 0;
        state.codeHasDigits = false;
        state.mode = Mode::CodeDigits;
        if (*p == 'x' || *p == 'X') {
            state.codeBase = 16;
            return p + 1;
        }
        state.codeBase = 10;
        return p;
    case Mode::CodeDigits: {
        const int digit = digitValue(*p, state.codeBase);
        if (digit >= 0) {
            state.codeValue = appendDigit(state.codeValue, state.codeBase, static_cast<std::uint32_t>(digit));
            state.codeHasDigits = true;
            return p + 1;
        }
        // Any other byte ends the code and is dropped; only a semicolon
        // ends the reference.
        if (state.codeHasDigits) {
            out = putCode(out, state.codeValue, encoding);
        }
        state.mode = *p == kSemicolon ? Mode::Text : Mode::CodeStart;
        return p + 1;
    }
    case Mode::EntityTail: {
        const void* semicolon = std::memchr(p, kSemicolon, static_cast<std::size_t>(end - p));
        if (semicolon == nullptr) {
            return end;
        }
        state.mode = Mode::Text;
        return static_cast<const char*>(semicolon) + 1;
    }
    case Mode::Text:
    case Mode::Tag:
    case Mode::Link:
    case Mode::Quoted:
    case Mode::AfterQuote:
        break;
    }
    return p;
}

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
        if (p < end) {
            // The last bytes go through a padded copy, so that the wide
            // loads never read past the caller's range.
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

private:
    // Runs the states over the first `limit` (1 to 64) bytes at b; returns
    // where the next block starts (past b + limit only when an entity's tail
    // was skipped further). The markup states jump to one another directly:
    // a state change comes every dozen bytes, and a direct jump is cheaper
    // than a trip through a dispatch that the processor cannot predict.
    static const char* block(const char* const b, const unsigned limit, const char* const end, char*& out,
                             ConversionState& state, const ConversionRules& rules) {
        const bool includeLinks = rules.includeLinks;
        BlockMasks masks = Classifier::classify(b);
        if (limit < 64) {
            const std::uint64_t valid = (std::uint64_t{1} << limit) - 1;
            masks.tagOpen &= valid;
            masks.tagClose &= valid;
            masks.quote &= valid;
            masks.ampersand &= valid;
        }
        const std::uint64_t textStops = masks.tagOpen | masks.ampersand;
        const std::uint64_t linkStops = masks.tagClose | masks.quote;
        unsigned pos = 0;
        unsigned at = 0;
        std::uint64_t stops = 0;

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
        if (pos >= limit) {
            state.mode = Mode::Text;
            return b + pos;
        }
        Classifier::copy64(out, b + pos);
        stops = textStops & (~std::uint64_t{0} << pos);
        if (stops == 0) {
            out += limit - pos;
            state.mode = Mode::Text;
            return b + limit;
        }
        at = lowestBit(stops);
        out += at - pos;
        pos = at + 1;
        if (b[at] == kAmpersand) {
            state.mode = Mode::EntityLead;
            goto entity;
        }
        if (includeLinks) {
            goto link;
        }

    tag:
        if (pos >= limit) {
            state.mode = Mode::Tag;
            return b + pos;
        }
        stops = masks.tagClose & (~std::uint64_t{0} << pos);
        if (stops == 0) {
            state.mode = Mode::Tag;
            return b + limit;
        }
        pos = lowestBit(stops) + 1;
        goto text;

    link:
        if (pos >= limit) {
            state.mode = Mode::Link;
            return b + pos;
        }
        stops = linkStops & (~std::uint64_t{0} << pos);
        if (stops == 0) {
            state.mode = Mode::Link;
            return b + limit;
        }
        at = lowestBit(stops);
        pos = at + 1;
        if (b[at] == kTagClose) {
            goto text;
        }
        out = put(out, kNoteOpen);

    quoted:
        if (pos >= limit) {
            state.mode = Mode::Quoted;
            return b + pos;
        }
        Classifier::copy64(out, b + pos);
        stops = masks.quote & (~std::uint64_t{0} << pos);
        if (stops == 0) {
            out += limit - pos;
            state.mode = Mode::Quoted;
            return b + limit;
        }
        at = lowestBit(stops);
        out += at - pos;
        pos = at + 1;

    afterQuote:
        if (pos >= limit) {
            state.mode = Mode::AfterQuote;
            return b + pos;
        }
        // A byte follows the closing quote, so the note is closed.
        out = put(out, kNoteClose);
        goto link;

    entity:
        while (pos < limit) {
            if (state.mode == Mode::EntityTail) {
                const char* next = entityStep(b + pos, end, out, state, rules.encoding);
                if (next >= b + limit) {
                    return next;
                }
                pos = static_cast<unsigned>(next - b);
            } else {
                pos = static_cast<unsigned>(entityStep(b + pos, b + limit, out, state, rules.encoding) - b);
            }
            if (state.mode == Mode::Text) {
                goto text;
            }
        }
        return b + pos;
    }
};

}  // namespace
}  // namespace detagger
