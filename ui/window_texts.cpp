#include "window_texts.h"

#include "io/quoted_name.h"
#include "window_description.h"

namespace ui {

namespace {

namespace messages = window::messages;

MessageBoxText fromDescription(const window::Message& message) {
    return {std::string(message.text), message.style, std::string(message.title)};
}

MessageBoxText failure(std::string text) {
    return {std::move(text), messages::kFailureStyle, std::string(platform::message_box::kApplicationTitle)};
}

// "Cannot open the file X for writing:", "Cannot read the file X:": the
// engine's own phrase for the operation, around the file's shown name,
// then the reason.
std::string failureText(const detagger::ChannelError& error) {
    std::string text(messages::kCannot);
    text += detagger::describe(error.operation(), std::string(messages::kTheFile) + detagger::quotedName(error.path()));
    text += messages::kReasonFollows;
    text += error.reason();
    return text;
}

// Expects `output` already quoted. Both notes begin with a blank line of their own, so the result
// is appended as it is; an untouched output gives an empty text.
std::string outputNote(const detagger::Outcome& outcome, const std::string& output) {
    switch (outcome.output) {
    case detagger::Outcome::Output::Untouched:
        break;
    case detagger::Outcome::Output::Emptied:
        return std::string(messages::kOutputEmptied[0]) + output + std::string(messages::kOutputEmptied[1]);
    case detagger::Outcome::Output::NotEmptied:
        return std::string(messages::kOutputNotEmptied[0]) + output + std::string(messages::kOutputNotEmptied[1]) +
               outcome.emptyingReason;
    }
    return {};
}

}  // namespace

std::optional<MessageBoxText> messageFor(const detagger::Outcome& outcome, std::optional<detagger::FileRole> choosing,
                                         const ShownPaths& shown) {
    const auto pathText = [](const std::string& path) { return shownPath(path); };
    using Kind = detagger::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::Chosen:
        return std::nullopt;
    case Kind::RefusedSameFile: {
        std::string text = pathText(outcome.path);
        if (choosing) {
            text += *choosing == detagger::FileRole::Input ? messages::kAlreadyChosenAsOutput
                                                            : messages::kAlreadyChosenAsInput;
        } else {
            text += messages::kNowSameAsInput;
            text += pathText(outcome.sameAs);
            text += messages::kNowSameAsInputEnd;
        }
        text += messages::kMustDiffer;
        return failure(std::move(text));
    }
    case Kind::Failed: {
        std::string text = outcome.outOfMemory || !outcome.error
                               ? std::string(messages::kOutOfMemory) + pathText(outcome.path) +
                                     std::string(messages::kOutOfMemoryEnd)
                               : failureText(*outcome.error);
        text += outputNote(outcome, pathText(shown.output));
        return failure(std::move(text));
    }
    case Kind::MissingInput:
        return fromDescription(messages::kMissingInput);
    case Kind::MissingOutput:
        return fromDescription(messages::kMissingOutput);
    case Kind::Converted: {
        MessageBoxText message = fromDescription(messages::kConverted);
        message.text = pathText(shown.input) + message.text + pathText(shown.output);
        return message;
    }
    }
    return std::nullopt;
}

MessageBoxText stoppedMessage(std::string_view reason) {
    return failure(std::string(messages::kStopped) + std::string(reason));
}

MessageBoxText quitQuestion() { return fromDescription(messages::kQuitPrompt); }

std::string shownPath(std::string_view path) { return path.empty() ? std::string() : detagger::quotedName(path); }

std::string literalCaption(std::string_view text) {
    std::string literal;
    literal.reserve(text.size());
    for (const char c : text) {
        literal += c;
        // "R&D.htm" becomes "R&&D.htm". Going byte by byte suits UTF-8, where no multi-byte
        // character contains the byte of "&".
        if (c == '&') {
            literal += '&';
        }
    }
    return literal;
}

std::string convertCaption(std::string_view input, std::string_view output) {
    // The prefix skips the doubling because its "&" must stay an access key: "a&b.htm" and "c.txt"
    // give "&Convert a&&b.htm to c.txt".
    std::string caption(window::kConvertCaptionPrefix);
    caption += literalCaption(input);
    caption += window::kConvertCaptionMiddle;
    caption += literalCaption(output);
    return caption;
}

}  // namespace ui
