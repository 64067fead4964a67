// The text state, one character at a time: "<" hands over to the tag handler,
// "&" to the entity decoder, and every other byte is copied. ">" and ";" mean
// nothing here.

#include "reference_conversion.h"

#include "conversion_channels.h"
#include "entity_decoder.h"
#include "rules/markup_bytes.h"
#include "tag_handler.h"

namespace detagger {

void convertTextByCharacter(ConversionChannels& channels, bool includeLinks, OutputEncoding encoding) {
    for (;;) {
        if (channels.atEnd()) {
            return;
        }
        const char c = channels.readChar();
        StepEnd end = StepEnd::Continue;
        if (c == kTagOpen) {
            end = handleTag(channels, includeLinks);
        } else if (c == kAmpersand) {
            end = decodeEntity(channels, encoding);
        } else {
            channels.write(c);
        }
        if (end == StepEnd::Exhausted) {
            return;
        }
    }
}

}  // namespace detagger
