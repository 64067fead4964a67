// The text state and the steps it hands over to, run over whole buffers.
//
// The rules are those of the tag handler and the entity decoder, kept as one
// state machine so that a step can stop at the end of a buffer and resume
// after the refill. Each state scans for the one or two bytes that end it and
// copies or drops the run before them in one go. Two states exist only
// because a step decides on the next byte whether anything is written at
// all: a note gets its " ]" and a single-letter entity its byte only once
// input follows. At the end of the input nothing more is written, except the
// byte of a numeric code whose digits ran up to it.

#include "conversion.h"

#include <cstring>

#include "byte_classes.h"
#include "conversion_channels.h"
#include "entity_lookup.h"
#include "numeric_reference.h"

namespace detagger {

namespace {

constexpr char kTagOpen = '<';
constexpr char kTagClose = '>';
constexpr char kAmpersand = '&';
constexpr char kQuote = '"';
constexpr char kSemicolon = ';';
constexpr std::string_view kNoteOpen = "[ ";
constexpr std::string_view kNoteClose = " ]";

enum class State {
    Text,
    Tag,          // links omitted: up to the first ">"
    Link,         // links included, outside quotes
    Quoted,       // inside a double-quoted value
    AfterQuote,   // closing quote read; " ]" is owed once input follows
    EntityLead,   // looking for a lead letter
    EntitySingle, // lead letter read; its byte is owed once input follows
    EntitySecond, // two-letter group chosen; the next byte is its second letter
    CodeStart,    // numeric reference: the first byte of a code
    CodeDigits,   // numeric reference: inside the digits of a code
    EntityTail,   // dropping up to the semicolon
};

class FastConverter {
public:
    FastConverter(ConversionChannels& channels, bool includeLinks)
        : m_channels(channels), m_includeLinks(includeLinks) {}

    void run() {
        for (std::string_view window = m_channels.unread(); !window.empty(); window = m_channels.unread()) {
            // No input byte writes more than two output bytes (a quote gives
            // "[ " or " ]"), so one reservation covers the whole window.
            char* out = m_channels.reserveOutput(2 * window.size() + kScanOvershoot);
            out = convertWindow(window.data(), window.data() + window.size(), out);
            m_channels.commitOutput(out);
            m_channels.consume(window.size());
        }
        if (m_state == State::CodeDigits && m_codeHasDigits) {
            char* out = m_channels.reserveOutput(1);
            m_channels.commitOutput(writeCode(out));
        }
    }

private:
    // The markup states jump to one another directly: a state change comes
    // every dozen bytes here, and a jump is cheaper than a trip through the
    // dispatch. The entity states are rarer and go through entityStep.
    char* convertWindow(const char* p, const char* const end, char* out) {
        switch (m_state) {
        case State::Text:
            goto text;
        case State::Tag:
            goto tag;
        case State::Link:
            goto link;
        case State::Quoted:
            goto quoted;
        case State::AfterQuote:
            goto afterQuote;
        default:
            goto entity;
        }

    text:
        p = copyTo(p, end, kTagOpen, kAmpersand, out);
        if (p == end) {
            m_state = State::Text;
            return out;
        }
        if (*p++ == kAmpersand) {
            m_state = State::EntityLead;
            goto entity;
        }
        if (m_includeLinks) {
            goto link;
        }
    tag:
        p = skipTo(p, end, kTagClose, kTagClose);
        if (p == end) {
            m_state = State::Tag;
            return out;
        }
        ++p;
        goto text;

    link:
        p = skipTo(p, end, kQuote, kTagClose);
        if (p == end) {
            m_state = State::Link;
            return out;
        }
        if (*p++ == kTagClose) {
            goto text;
        }
        out = put(out, kNoteOpen);
    quoted:
        p = copyTo(p, end, kQuote, kQuote, out);
        if (p == end) {
            m_state = State::Quoted;
            return out;
        }
        ++p;
    afterQuote:
        if (p == end) {
            m_state = State::AfterQuote;
            return out;
        }
        out = put(out, kNoteClose);
        goto link;

    entity:
        while (p < end) {
            p = entityStep(p, end, out);
            if (m_state == State::Text) {
                goto text;
            }
        }
        return out;
    }

    // One step of the entity decoder, in state m_state, on input p < end.
    const char* entityStep(const char* p, const char* const end, char*& out) {
        switch (m_state) {
        case State::EntityLead:
            return selectGroup(p, end);
        case State::EntitySingle:
            *out++ = static_cast<char>(entities::kGroups[m_group].byte);
            m_state = State::EntityTail;
            return p;
        case State::EntitySecond:
            if (const std::uint8_t byte = entities::kSecondLetterByte[m_group][static_cast<std::uint8_t>(*p)]) {
                *out++ = static_cast<char>(byte);
            }
            m_state = State::EntityTail;
            return p + 1;
        case State::CodeStart:
            m_codeValue = 0;
            m_codeHasDigits = false;
            m_codeBase = 10;
            m_state = State::CodeDigits;
            return *p == 'x' || *p == 'X' ? (m_codeBase = 16, p + 1) : p;
        case State::CodeDigits:
            out = continueCode(*p, out);
            return p + 1;
        case State::EntityTail:
            p = skipTo(p, end, kSemicolon, kSemicolon);
            if (p == end) {
                return end;
            }
            m_state = State::Text;
            return p + 1;
        case State::Text:
        case State::Tag:
        case State::Link:
        case State::Quoted:
        case State::AfterQuote:
            break;
        }
        return p;
    }

    static char* put(char* out, std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }

    const char* selectGroup(const char* p, const char* end) {
        for (; p < end; ++p) {
            const std::uint8_t group = entities::kGroupOfLead[static_cast<std::uint8_t>(*p)];
            if (group == entities::kNoGroup) {
                continue;
            }
            m_group = group;
            switch (entities::kGroups[group].kind) {
            case entities::GroupKind::Single:
                m_state = State::EntitySingle;
                break;
            case entities::GroupKind::TwoLetter:
                m_state = State::EntitySecond;
                break;
            case entities::GroupKind::Numeric:
                m_state = State::CodeStart;
                break;
            }
            return p + 1;
        }
        return end;
    }

    char* continueCode(char c, char* out) {
        const int digit = digitValue(c, static_cast<int>(m_codeBase));
        if (digit >= 0) {
            m_codeValue = appendDigit(m_codeValue, m_codeBase, static_cast<std::uint32_t>(digit));
            m_codeHasDigits = true;
            return out;
        }
        // Any other byte ends the code and is dropped; only a semicolon ends
        // the reference.
        if (m_codeHasDigits) {
            out = writeCode(out);
        }
        m_state = c == kSemicolon ? State::Text : State::CodeStart;
        return out;
    }

    char* writeCode(char* out) const {
        if (const auto byte = byteForCode(m_codeValue)) {
            *out++ = *byte;
        }
        return out;
    }

    ConversionChannels& m_channels;
    const bool m_includeLinks;
    State m_state = State::Text;
    std::uint8_t m_group = 0;
    std::uint32_t m_codeBase = 10;
    std::uint32_t m_codeValue = 0;
    bool m_codeHasDigits = false;
};

}  // namespace

void writeHeader(ConversionChannels& channels) {
    for (std::string_view line : kHeaderLines) {
        channels.writeLine(line);
    }
    channels.writeLine();
}

void convertText(ConversionChannels& channels, bool includeLinks) {
    FastConverter(channels, includeLinks).run();
}

void finishConversion(ConversionChannels& channels) {
    channels.closeInput();
    channels.closeOutput();
}

void convertOpenChannels(ConversionChannels& channels, bool includeLinks) {
    writeHeader(channels);
    convertText(channels, includeLinks);
    finishConversion(channels);
}

}  // namespace detagger
