// Where a conversion stands between two bytes: everything a kernel needs to
// stop at the end of one chunk of input and go on at the start of the next.
#pragma once

#include <cstdint>

#include "rules/output_encoding.h"

namespace detagger {

enum class Mode : std::uint8_t {
    Text,
    Tag,           // links omitted: up to the first ">"
    Link,          // links included, outside quotes
    Quoted,        // inside a double-quoted value
    AfterQuote,    // closing quote read; " ]" is owed once input follows
    EntityLead,    // looking for a lead letter
    EntitySingle,  // lead letter read; its byte is owed once input follows
    EntitySecond,  // two-letter group chosen; the next byte is its second letter
    CodeStart,     // numeric reference: the first byte of a code
    CodeDigits,    // numeric reference: inside the digits of a code
    EntityTail,    // dropping up to the semicolon
};

struct ConversionState {
    Mode mode = Mode::Text;
    std::uint8_t group = 0;
    std::uint8_t codeBase = 10;
    bool codeHasDigits = false;
    std::uint32_t codeValue = 0;

    // The text state carries nothing else, so two conversions that both
    // stand in it at the same byte go on identically from there.
    bool inText() const { return mode == Mode::Text; }
};

// What stays the same for a whole run.
struct ConversionRules {
    bool includeLinks = true;
    OutputEncoding encoding = OutputEncoding::Windows1252;
};

// What the end of the input still writes: what a numeric code whose digits
// ran up to it gives. At most 4 bytes, at `out`; returns the new end.
char* finishAtEnd(const ConversionState& state, char* out, OutputEncoding encoding);

}  // namespace detagger
