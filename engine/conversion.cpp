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
            const char* p = window.data();
            const char* const end = p + window.size();
            while (p < end) {
                p = step(p, end);
            }
            m_channels.consume(window.size());
        }
        if (m_state == State::CodeDigits && m_codeHasDigits) {
            writeCode();
        }
    }

private:
    // Handles input from p on in the current state; returns where it stopped.
    const char* step(const char* p, const char* end) {
        switch (m_state) {
        case State::Text: {
            const char* stop = findEither(p, end, kTagOpen, kAmpersand);
            m_channels.write(std::string_view(p, static_cast<std::size_t>(stop - p)));
            if (stop == end) {
                return end;
            }
            m_state = *stop == kAmpersand ? State::EntityLead : tagEntry();
            return stop + 1;
        }
        case State::Tag: {
            const char* stop = findByte(p, end, kTagClose);
            if (stop == end) {
                return end;
            }
            m_state = State::Text;
            return stop + 1;
        }
        case State::Link: {
            const char* stop = findEither(p, end, kQuote, kTagClose);
            if (stop == end) {
                return end;
            }
            if (*stop == kQuote) {
                m_channels.write(kNoteOpen);
                m_state = State::Quoted;
            } else {
                m_state = State::Text;
            }
            return stop + 1;
        }
        case State::Quoted: {
            const char* stop = findByte(p, end, kQuote);
            m_channels.write(std::string_view(p, static_cast<std::size_t>(stop - p)));
            if (stop == end) {
                return end;
            }
            m_state = State::AfterQuote;
            return stop + 1;
        }
        case State::AfterQuote:
            m_channels.write(kNoteClose);
            m_state = tagEntry();
            return p;
        case State::EntityLead:
            return selectGroup(p, end);
        case State::EntitySingle:
            m_channels.write(static_cast<char>(entities::kGroups[m_group].byte));
            m_state = State::EntityTail;
            return p;
        case State::EntitySecond:
            if (const std::uint8_t byte = entities::kSecondLetterByte[m_group][static_cast<std::uint8_t>(*p)]) {
                m_channels.write(static_cast<char>(byte));
            }
            m_state = State::EntityTail;
            return p + 1;
        case State::CodeStart:
            return startCode(p);
        case State::CodeDigits:
            return continueCode(p);
        case State::EntityTail: {
            const char* stop = findByte(p, end, kSemicolon);
            if (stop == end) {
                return end;
            }
            m_state = State::Text;
            return stop + 1;
        }
        }
        return end;
    }

    // The tag handler is entered afresh at every "<" and after every note.
    State tagEntry() const { return m_includeLinks ? State::Link : State::Tag; }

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

    const char* startCode(const char* p) {
        m_codeValue = 0;
        m_codeHasDigits = false;
        if (*p == 'x' || *p == 'X') {
            m_codeBase = 16;
            m_state = State::CodeDigits;
            return p + 1;
        }
        m_codeBase = 10;
        m_state = State::CodeDigits;
        return continueCode(p);
    }

    const char* continueCode(const char* p) {
        const int digit = digitValue(*p, static_cast<int>(m_codeBase));
        if (digit >= 0) {
            m_codeValue = appendDigit(m_codeValue, m_codeBase, static_cast<std::uint32_t>(digit));
            m_codeHasDigits = true;
            return p + 1;
        }
        // Any other byte ends the code and is dropped; only a semicolon ends
        // the reference.
        if (m_codeHasDigits) {
            writeCode();
        }
        m_state = *p == kSemicolon ? State::Text : State::CodeStart;
        return p + 1;
    }

    void writeCode() {
        if (const auto byte = byteForCode(m_codeValue)) {
            m_channels.write(*byte);
        }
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
