#include "conversion_model.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "conversion.h"
#include "io/file_identity.h"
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

// True when `path` names no file now, or another than the regular file
// `opened`. What is no regular file (a FIFO, a device) has nothing to
// compare and is left as it was opened.
bool namesAnother(const std::string& path, const std::optional<FileIdentity>& opened) {
    if (!opened) {
        return false;
    }
    const std::optional<IdentifiedFile> now = identifyPath(path);
    return !now || now->identity != *opened;
}

}  // namespace

Outcome ConversionModel::choose(FileRole role, const std::string& path, Durability durability) {
    const std::string& other = role == FileRole::Input ? m_output : m_input;
    // Opening the output empties it, so one file in both roles would
    // destroy the document before it is read.
    if (!other.empty() && sameFile(path, other)) {
        return Outcome::refused(path, other);
    }
    try {
        if (role == FileRole::Input) {
            auto source = openFileSourceRefusingPipes(path);
            m_inputFile = source->identity();
            m_channels.attachInput(std::move(source));
            m_input = path;
        } else {
            auto sink = m_openOutput(path, durability);
            closeOutputQuietly();
            m_outputFile = sink->identity();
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

Outcome ConversionModel::convert(const RunPlan& plan) {
    if (m_hasConverted || m_channelsSpent) {
        if (std::optional<Outcome> refused = reopen(plan.durability)) {
            return *refused;
        }
    }
    if (m_input.empty()) {
        return Outcome::of(Outcome::Kind::MissingInput);
    }
    if (m_output.empty()) {
        return Outcome::of(Outcome::Kind::MissingOutput);
    }
    if (std::optional<Outcome> refused = followPaths(plan.durability)) {
        return *refused;
    }
    try {
        const RunPlan document = planDocument(plan, m_channels.input().sizeAtOpen());
        writeHeader(m_channels);
        convertText(m_channels, document);
        m_hasConverted = true;
        finishConversion(m_channels);
    } catch (const ChannelError& error) {
        return failedRun(failure(error, m_input), plan.durability);
    } catch (const std::bad_alloc&) {
        return failedRun(outOfMemory(m_input), plan.durability);
    }
    if (std::optional<Outcome> moved = checkPathsAfterRun()) {
        return *moved;
    }
    return Outcome::converted(m_input, m_output);
}

// Never waiting for a writer: a FIFO put at the input's path since would
// hold the window until one came, and then until it let go.
void ConversionModel::openInputFile() {
    auto source = openFileSourceRefusingPipes(m_input);
    m_inputFile = source->identity();
    m_channels.attachInput(std::move(source));
}

void ConversionModel::openOutputFile(Durability durability) {
    auto sink = m_openOutput(m_output, durability);
    m_outputFile = sink->identity();
    m_channels.attachOutput(std::move(sink));
}

// The files opened at the choice may no longer be what their paths name:
// an output removed (or its folder), or renamed over, would take the text
// into a file no one can find; an input saved anew by rename would give
// the text of the page as it was. Each is opened again by its path.
std::optional<Outcome> ConversionModel::followPaths(Durability durability) {
    const bool input = namesAnother(m_input, m_inputFile);
    const bool output = namesAnother(m_output, m_outputFile);
    if (!input && !output) {
        return std::nullopt;
    }
    try {
        if (input) {
            openInputFile();
        }
        if (output) {
            closeOutputQuietly();
            openOutputFile(durability);
        }
    } catch (const ChannelError& error) {
        m_channels.closeInput();
        closeOutputQuietly();
        m_channelsSpent = true;
        return failure(error, error.path());
    }
    if (sameFile(m_input, m_output)) {
        m_channelsSpent = true;
        return Outcome::refused(m_output, m_input);
    }
    return std::nullopt;
}

// Once more after the run, before it counts: a path that names another
// file now was changed while the run read or wrote it.
std::optional<Outcome> ConversionModel::checkPathsAfterRun() const {
    if (namesAnother(m_output, m_outputFile)) {
        const bool gone = !identifyPath(m_output);
        return failure(ChannelError(m_output, FileOperation::Writing,
                                    gone ? std::strerror(ENOENT) : "the file was replaced while it was written"),
                       m_output);
    }
    if (namesAnother(m_input, m_inputFile)) {
        return failure(ChannelError(m_input, FileOperation::Reading, "the file was replaced while it was read"),
                       m_input);
    }
    return std::nullopt;
}

// Both files again from their start, unless one of them is missing (the
// checks that follow say which) or they have become one file.
std::optional<Outcome> ConversionModel::reopen(Durability durability) {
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
        openInputFile();
        openOutputFile(durability);
    } catch (const ChannelError& error) {
        m_channels.closeInput();
        return failure(error, error.path());
    }
    m_channelsSpent = false;
    return std::nullopt;
}

// Whatever a failed run wrote is the start of a conversion that will never
// be finished; a file holding it would pass for a converted document. It is
// emptied as every output is opened, so that the emptying is as durable as
// a run would have been.
Outcome ConversionModel::failedRun(Outcome outcome, Durability durability) {
    m_channels.closeInput();
    m_channels.discardOutput();
    m_channelsSpent = true;
    std::error_code error;
    if (!std::filesystem::is_regular_file(filePath(m_output), error)) {
        return outcome;
    }
    try {
        m_openOutput(m_output, durability)->close();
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
