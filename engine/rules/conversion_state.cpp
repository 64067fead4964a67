/*
 * Ends a conversion: a numeric code still in its digits is written, any other state adds nothing.
 */
#include "rules/conversion_state.h"

#include "rules/numeric_reference.h"

namespace detagger {

char* finishAtEnd(const ConversionState& state, char* out, OutputEncoding encoding) {
    if (state.mode == Mode::CodeDigits && state.codeHasDigits) {
        out = putCode(out, state.codeValue, encoding);
    }
    return out;
}

}  // namespace detagger
