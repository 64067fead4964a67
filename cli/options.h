// detagger-cli's command line, parsed once into plain values.
//
//   detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [--verbose] INPUT OUTPUT
//   detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [--verbose] [-r] -d DIR INPUT...
//   detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [--verbose] [-r] -d DIR [--null] --files-from=FILE [INPUT...]
//   detagger-cli --help | --version
//
// The conventions are getopt_long's, on every platform: a long option's
// value after "=" or as the next argument, short options bundled ("-rd DIR",
// "-dDIR"), options and operands in any order, "--" ends the options. The
// parser only reads: it opens nothing and prints nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_stream.h"
#include "rules/output_encoding.h"

namespace cli {

// As INPUT, standard input; as OUTPUT, standard output.
inline constexpr std::string_view kStdio = "-";

// What the command line asks for.
enum class Action {
    Convert,       // INPUT into OUTPUT
    ConvertBatch,  // each INPUT into the folder DIR
    ShowHelp,
    ShowVersion,
    UsageError,    // not understood; `fault` says why
};

// The options of both forms. Each field means one thing whatever the form.
struct Options {
    bool includeLinks = true;
    detagger::OutputEncoding encoding = detagger::OutputEncoding::Windows1252;
    detagger::Durability durability = detagger::Durability::Buffered;
    // Convert: converting threads for the document; ConvertBatch: files at
    // a time. None: one per processor this process may run on.
    std::optional<unsigned> threads;
    // Say on standard error, for each document, which kernel converted it
    // on how many threads.
    bool verbose = false;
    std::vector<std::string> inputs;  // Convert: exactly one
    std::string output;               // Convert only; "-" is standard output
    std::string folder;               // ConvertBatch only
    bool recursive = false;           // ConvertBatch only
    // ConvertBatch only: a file that lists more pages ("-": standard
    // input), and whether its names end in NUL bytes instead of line ends.
    std::string pageList;
    bool nullSeparated = false;

    bool operator==(const Options&) const = default;
};

struct CommandLine {
    Action action = Action::UsageError;
    Options options;
    std::string fault;  // UsageError: one line naming what was not understood

    bool operator==(const CommandLine&) const = default;
};

// `arguments` as main received them, the program's name first, in UTF-8.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
std::string helpText();

}  // namespace cli
