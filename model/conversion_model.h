// The main window's rules without the window: choosing the two files,
// refusing one file in both roles, re-opening after a run and the run
// itself. Every operation returns what happened; the window only shows it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "conversion_channels.h"
#include "io/channel_error.h"
#include "io/file_stream.h"
#include "run_plan.h"

namespace detagger {

enum class FileRole { Input, Output };

struct Outcome {
    enum class Kind {
        Chosen,           // the file is open in its role and is the role's choice now
        RefusedSameFile,  // the file is the one chosen for the other role
        Failed,           // `error` says what failed; the earlier state stands
        MissingInput,     // Convert with no input chosen
        MissingOutput,    // Convert with an input but no output chosen
        Converted,
    };
    // What became of the output of a run that failed after writing began.
    enum class Output { Untouched, Emptied, NotEmptied };

    // The files of a run that converted.
    struct Files {
        std::string input;
        std::string output;
    };

    static Outcome of(Kind kind, std::string path = {}) {
        Outcome outcome;
        outcome.kind = kind;
        outcome.path = std::move(path);
        return outcome;
    }
    static Outcome refused(std::string path, std::string sameAs) {
        Outcome outcome = of(Kind::RefusedSameFile, std::move(path));
        outcome.sameAs = std::move(sameAs);
        return outcome;
    }
    static Outcome converted(std::string input, std::string output) {
        Outcome outcome = of(Kind::Converted);
        outcome.files = {std::move(input), std::move(output)};
        return outcome;
    }

    Kind kind = Kind::Chosen;
    std::string path;    // Chosen, RefusedSameFile, Failed: the file chosen, refused or failing
    std::string sameAs;  // RefusedSameFile: the other role's file, which `path` is
    Files files;         // Converted
    std::optional<ChannelError> error;
    bool outOfMemory = false;  // Failed because memory ran out (no `error` then)
    Output output = Output::Untouched;
    std::string emptyingReason;  // NotEmptied: why
};

// How the model opens an output it converts into, with the durability the
// run's plan gives: a file sink that refuses a pipe, never waiting for a
// reader (openFileSinkRefusingPipes). Tests pass one that watches.
using OutputOpener = std::function<std::unique_ptr<ByteSink>(const std::string& path, Durability durability)>;

class ConversionModel {
public:
    explicit ConversionModel(std::size_t bufferSize = ConversionChannels::kDefaultBufferSize,
                             OutputOpener openOutput = openFileSinkRefusingPipes)
        : m_channels(bufferSize), m_openOutput(std::move(openOutput)) {}

    // Opens `path` in `role`: the input for reading, the output for writing
    // (created or emptied now) with `durability`, the one the runs' plans
    // give. A pipe is refused in either role, at once: the window would
    // wait on the program at its other end, which the user cannot end from
    // here, or report as converted a text that nobody received. The new file is opened first; only when that succeeds does the
    // earlier file of the role close and give way.
    Outcome choose(FileRole role, const std::string& path, Durability durability);

    // One run. Once a run has completed or failed, both files are opened
    // afresh first, so that the input is read from its first byte and the
    // output replaced. A path that names another file than the one opened
    // for it (the output removed or renamed over, the input saved anew by
    // rename) is opened again by its path, which is what the user chose.
    // Then the checks (an input and an output chosen), the header, the text
    // and the finishing steps. A run that fails after the output was
    // written empties it again, so that no cut-off text passes for a
    // conversion. Outputs are opened again with the plan's durability, and
    // both paths must still name the files the run used, before it counts
    // as converted. The run goes as `plan` says, its threads fitted to the
    // input (planDocument).
    Outcome convert(const RunPlan& plan);

    // Closes both files, as at the end of the program.
    void closeAll() noexcept;

    const std::string& chosen(FileRole role) const { return role == FileRole::Input ? m_input : m_output; }
    bool hasConverted() const { return m_hasConverted; }

private:
    std::optional<Outcome> reopen(Durability durability);
    std::optional<Outcome> followPaths(Durability durability);
    std::optional<Outcome> checkPathsAfterRun() const;
    void openInputFile();
    void openOutputFile(Durability durability);
    Outcome failedRun(Outcome outcome, Durability durability);
    void closeOutputQuietly() noexcept;

    ConversionChannels m_channels;
    OutputOpener m_openOutput;
    std::string m_input;
    std::string m_output;
    // The files opened for each role, to tell whether the paths still name them.
    std::optional<FileIdentity> m_inputFile;
    std::optional<FileIdentity> m_outputFile;
    bool m_hasConverted = false;
    // A run that failed leaves its channels closed; the next one re-opens.
    bool m_channelsSpent = false;
};

}  // namespace detagger
