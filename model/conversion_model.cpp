#include "conversion_model.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "conversion.h"
#include "io/file_stream.h"
#include "io/same_file.h"
#include "io/utf8_path.h"

namespace detagger {

namespace {

Outcome failure(const ChannelError& error, std::string path) {
    Outcome outcome = Outcome::of(Outcome::Kind::Failed, std::move(path));
    outcome.error = error;
    return outcome;
}

Outcome outOfMemory(std::string path) {
    Outcome outcome = Outcome::of(Outcome::Kind::Failed, std::move(path));
    outcome.outOfMemory = true;
    return outcome;
}

}  // namespace

Outcome ConversionModel::choose(FileRole role, const std::string& path) {
    const std::string& other = role == FileRole::Input ? m_output : m_input;
    // Opening the output empties it, so one file in both roles would
    // destroy the document before it is read.
    if (!other.empty() && sameFile(path, other)) {
        return Outcome::refused(path, other);
    }
    try {
        if (role == FileRole::Input) {
            auto source = openFileSource(path);
            m_channels.attachInput(std::move(source));
            m_input = path;
        } else {
            auto sink = openFileSink(path, Durability::Synced);
            closeOutputQuietly();
            m_channels.attachOutput(std::move(sink));
            m_output = path;
        }
    } catch (const ChannelError& error) {
        return failure(error, path);
    } catch (const std::bad_alloc&) {
        return outOfMemory(path);
    }
    return Outcome::of(Outcome::Kind::Chosen, path);
}

Outcome ConversionModel::convert(bool includeLinks, const EngineOptions& options) {
    if (m_hasConverted || m_channelsSpent) {
        if (std::optional<Outcome> refused = reopen()) {
            return *refused;
        }
    }
    if (m_input.empty()) {
        return Outcome::of(Outcome::Kind::MissingInput);
    }
    if (m_output.empty()) {
        return Outcome::of(Outcome::Kind::MissingOutput);
    }
    try {
        writeHeader(m_channels);
        convertText(m_channels, includeLinks, options);
        m_hasConverted = true;
        finishConversion(m_channels);
    } catch (const ChannelError& error) {
        return failedRun(failure(error, m_input));
    } catch (const std::bad_alloc&) {
        return failedRun(outOfMemory(m_input));
    }
    return Outcome::converted(m_input, m_output);
}

// Both files again from their start, unless one of them is missing (the
// checks that follow say which) or they have become one file.
std::optional<Outcome> ConversionModel::reopen() {
    m_channels.closeInput();
    closeOutputQuietly();
    m_channelsSpent = true;
    if (m_input.empty() || m_output.empty()) {
        return std::nullopt;
    }
    if (sameFile(m_input, m_output)) {
        return Outcome::refused(m_output, m_input);
    }
    try {
        m_channels.openInput(m_input);
        m_channels.openOutput(m_output, Durability::Synced);
    } catch (const ChannelError& error) {
        m_channels.closeInput();
        return failure(error, error.path());
    }
    m_channelsSpent = false;
    return std::nullopt;
}

// Whatever a failed run wrote is the start of a conversion that will never
// be finished; a file holding it would pass for a converted document.
Outcome ConversionModel::failedRun(Outcome outcome) {
    m_channels.closeInput();
    m_channels.discardOutput();
    m_channelsSpent = true;
    std::error_code error;
    if (!std::filesystem::is_regular_file(filePath(m_output), error)) {
        return outcome;
    }
    try {
        openFileSink(m_output)->close();
        outcome.output = Outcome::Output::Emptied;
    } catch (const ChannelError& emptying) {
        outcome.output = Outcome::Output::NotEmptied;
        outcome.emptyingReason = emptying.reason();
    }
    return outcome;
}

void ConversionModel::closeAll() noexcept {
    m_channels.closeInput();
    closeOutputQuietly();
}

// Every run writes and closes its own output, so between runs a close has
// nothing left to write; after a failed run the first failure is the one
// worth reporting.
void ConversionModel::closeOutputQuietly() noexcept {
    try {
        m_channels.closeOutput();
    } catch (const ChannelError&) {
    }
}

}  // namespace detagger
