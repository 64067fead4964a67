// Tags, one character at a time.
//
// A tag ends at its first ">"; with links included, at its first ">" outside
// double quotes. Nothing of a tag is written but the notes, and a step that
// finds the input exhausted writes nothing more: an unterminated value keeps
// its "[ " and never gets its " ]". Every readChar comes right after an atEnd
// test, and no byte is ever given back.

#include "tag_handler.h"

#include "conversion_channels.h"
#include "rules/markup_bytes.h"

namespace detagger {

StepEnd handleTag(ConversionChannels& channels, bool includeLinks) {
    for (;;) {
        if (!includeLinks) {
            // Quotes mean nothing here: a ">" inside a value ends the tag.
            for (;;) {
                if (channels.atEnd()) {
                    return StepEnd::Exhausted;
                }
                if (channels.readChar() == kTagClose) {
                    return StepEnd::Continue;
                }
            }
        }

        for (;;) {
            if (channels.atEnd()) {
                return StepEnd::Exhausted;
            }
            const char c = channels.readChar();
            if (c == kQuote) {
                break;
            }
            if (c == kTagClose) {
                return StepEnd::Continue;
            }
        }

        // Inside the value everything but the quote is written as it stands,
        // markup, ampersands and line breaks included.
        channels.write(kNoteOpen);
        for (;;) {
            if (channels.atEnd()) {
                return StepEnd::Exhausted;
            }
            const char c = channels.readChar();
            if (c == kQuote) {
                break;
            }
            channels.write(c);
        }

        // The note is closed only when more input follows its closing quote.
        if (channels.atEnd()) {
            return StepEnd::Exhausted;
        }
        channels.write(kNoteClose);
    }
}

}  // namespace detagger
