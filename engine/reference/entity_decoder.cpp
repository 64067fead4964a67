// Character entities, one character at a time.
//
// An entity is known by its lead letter (and, for accented letters, the one
// letter after it); every other character of its name is dropped, and its
// tail ends only at a semicolon, so a bare ampersand swallows the text up to
// the next one. Every readChar comes right after an atEnd test; a step that
// finds the input exhausted writes nothing more, and no character read here
// is ever given back to the text.

#include "entity_decoder.h"

#include "conversion_channels.h"
#include "rules/entity_tables.h"
#include "rules/markup_bytes.h"
#include "rules/numeric_reference.h"
#include "rules/output_encoding.h"

namespace detagger {

namespace {

const entities::Group* groupFor(char lead) {
    for (const entities::Group& group : entities::kGroups) {
        if (group.lead == lead) {
            return &group;
        }
    }
    return nullptr;
}

StepEnd consumeTail(ConversionChannels& channels) {
    for (;;) {
        if (channels.atEnd()) {
            return StepEnd::Exhausted;
        }
        if (channels.readChar() == kSemicolon) {
            return StepEnd::Continue;
        }
    }
}

// Writes what an entity's byte or a code gives, as the encoding wants it.
void writeEntityByte(ConversionChannels& channels, char byte, OutputEncoding encoding) {
    char encoded[4];
    const char* end = putEntityByte(encoded, static_cast<std::uint8_t>(byte), encoding);
    channels.write(std::string_view(encoded, static_cast<std::size_t>(end - encoded)));
}

void writeCode(ConversionChannels& channels, std::uint32_t code, OutputEncoding encoding) {
    char encoded[4];
    const char* end = putCode(encoded, code, encoding);
    channels.write(std::string_view(encoded, static_cast<std::size_t>(end - encoded)));
}

// Codes follow one another: decimal digits, or hexadecimal ones after an "x".
// The character that ends a code is dropped, and unless it is the semicolon
// the next code starts right after it.
StepEnd decodeNumeric(ConversionChannels& channels, OutputEncoding encoding) {
    for (;;) {
        if (channels.atEnd()) {
            return StepEnd::Exhausted;
        }
        char c = channels.readChar();
        int base = 10;
        if (c == 'x' || c == 'X') {
            base = 16;
            if (channels.atEnd()) {
                return StepEnd::Exhausted;
            }
            c = channels.readChar();
        }
        bool hasDigits = false;
        std::uint32_t value = 0;
        for (int digit = digitValue(c, base); digit >= 0; digit = digitValue(c, base)) {
            value = appendDigit(value, static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(digit));
            hasDigits = true;
            if (channels.atEnd()) {
                break;
            }
            c = channels.readChar();
        }
        if (hasDigits) {
            writeCode(channels, value, encoding);
        }
        // A code that ran into the end of the input has no terminator to test.
        if (channels.atEnd() && digitValue(c, base) >= 0) {
            return StepEnd::Exhausted;
        }
        if (c == kSemicolon) {
            return StepEnd::Continue;
        }
    }
}

}  // namespace

StepEnd decodeEntity(ConversionChannels& channels, OutputEncoding encoding) {
    const entities::Group* group = nullptr;
    while (group == nullptr) {
        if (channels.atEnd()) {
            return StepEnd::Exhausted;
        }
        group = groupFor(channels.readChar());
    }

    switch (group->kind) {
    case entities::GroupKind::Single:
        // Written only when the entity goes on past its lead letter.
        if (channels.atEnd()) {
            return StepEnd::Exhausted;
        }
        writeEntityByte(channels, static_cast<char>(group->byte), encoding);
        break;
    case entities::GroupKind::TwoLetter: {
        if (channels.atEnd()) {
            return StepEnd::Exhausted;
        }
        // The second letter is consumed whatever it is, a semicolon included.
        const auto at = group->secondLetters.find(channels.readChar());
        if (at != std::string_view::npos) {
            writeEntityByte(channels, group->secondBytes[at], encoding);
        }
        break;
    }
    case entities::GroupKind::Numeric:
        return decodeNumeric(channels, encoding);
    }
    return consumeTail(channels);
}

}  // namespace detagger
