// The entity states that every kernel shares: from the "&" that opens an
// entity or a numeric reference to the ";" that ends it, one byte at a time,
// as the rules read. They are rare and short, so nothing here is specific to
// an instruction set; only the dropped tail is skipped with one search.
//
// Templated on the including kernel's instruction set alone, so that each
// kernel's object holds its own copy, built for its own instructions, and no
// copy built for a wider set can be linked in place of another kernel's.
#pragma once

#include <cstdint>
#include <cstring>

#include "rules/conversion_state.h"
#include "rules/entity_lookup.h"
#include "rules/markup_bytes.h"
#include "rules/numeric_reference.h"
#include "rules/output_encoding.h"

namespace detagger::kernels {

template <class InstructionSet>
struct EntityStates {
    // One step on input p < end: consumes at most the bytes up to a lead
    // letter (or, in the tail, up to the semicolon), writes at most one
    // character.
    static const char* step(const char* p, const char* end, char*& out, ConversionState& state,
                            OutputEncoding encoding) {
        switch (state.mode) {
        case Mode::EntityLead:
            for (; p < end; ++p) {
                const std::uint8_t group = entities::kLookup.groupOfLead[static_cast<std::uint8_t>(*p)];
                if (group == entities::kNoGroup) {
                    continue;
                }
                state.group = group;
                switch (entities::kLookup.kind[group]) {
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
            out = putEntityByte(out, entities::kLookup.singleByte[state.group], encoding);
            state.mode = Mode::EntityTail;
            return p;
        case Mode::EntitySecond:
            if (const std::uint8_t byte =
                    entities::kLookup.secondLetterByte[state.group][static_cast<std::uint8_t>(*p)]) {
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

    // Runs the entity states from p until they are back in text or the bytes
    // up to `limit` are used up. Returns where they stopped: past `limit`
    // (up to `end`) only when a tail was searched further for its semicolon.
    static const char* run(const char* p, const char* limit, const char* end, char*& out, ConversionState& state,
                           OutputEncoding encoding) {
        while (p < limit) {
            if (state.mode == Mode::EntityTail) {
                p = step(p, end, out, state, encoding);
                if (p >= limit) {
                    return p;
                }
            } else {
                p = step(p, limit, out, state, encoding);
            }
            if (state.mode == Mode::Text) {
                return p;
            }
        }
        return p;
    }
};

}  // namespace detagger::kernels
