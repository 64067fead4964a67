// detagger-cli: the engine's batch front end.
//
//   detagger-cli [--no-links] [--utf8] [--sync] [--threads N] INPUT OUTPUT
//   detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [-r] -d DIR INPUT...
//
// "-" as INPUT reads standard input, "-" as OUTPUT writes standard output.
// A file OUTPUT appears only once it is complete: the text goes to a
// temporary file beside it, renamed into place at the end.
// Exit status: 0 converted, 1 a file could not be opened, read or written
// (or memory ran out), 2 the command line was not understood.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "conversion.h"
#include "conversion_channels.h"
#include "detagger_version.h"
#include "io/file_stream.h"
#include "interrupts.h"
#include "io/replacing_file.h"
#include "io/same_file.h"
#include "io/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kStdio = "-";
const std::string kStandardInput = "standard input";
const std::string kStandardOutput = "standard output";

constexpr const char* kUsage =
    "Usage: detagger-cli [--no-links] [--utf8] [--sync] [--threads N] INPUT OUTPUT\n"
    "       detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [-r] -d DIR INPUT...\n"
    "Convert the HTML document INPUT (Windows-1252) into the text file OUTPUT,\n"
    "or each INPUT into DIR/NAME.txt (NAME: its file name without its extension).\n"
    "\n"
    "  --no-links   drop double-quoted values inside tags instead of writing\n"
    "               them as \"[ value ]\" notes\n"
    "  --utf8       the document is UTF-8: write entities and numeric references\n"
    "               as UTF-8 characters (the rest is copied as it is)\n"
    "  --sync       report success only once OUTPUT is on the device\n"
    "  --threads N  convert on N threads, 1 to 64 (default: one per processor\n"
    "               this process may run on); with -d, N files at a time\n"
    "  -d DIR       write each INPUT's text into the folder DIR\n"
    "  -r           with -d, convert every .htm and .html file below each\n"
    "               folder among the INPUTs, mirroring its subfolders in DIR\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Use - as INPUT for standard input, - as OUTPUT for standard output.\n"
    "Exit status: 0 converted, 1 a file could not be opened, read or written,\n"
    "2 usage error.\n";

struct Options {
    bool includeLinks = true;
    detagger::Durability durability = detagger::Durability::Buffered;
    detagger::EngineOptions engine;
    std::string input;
    std::string output;
};

bool parseThreads(const std::string& text, unsigned& threads) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const auto value = static_cast<unsigned>(std::stoul(text));
    if (value < 1 || value > 64) {
        return false;
    }
    threads = value;
    return true;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "detagger-cli: %s\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

int fileError(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "detagger-cli: %s: %s\n", path.c_str(), reason.c_str());
    return kExitFileError;
}

int fileError(const detagger::ChannelError& error) {
    std::fprintf(stderr, "detagger-cli: cannot %s\n", error.what());
    return kExitFileError;
}

// Reading a file while writing it would convert the text's own output, or
// (for a file OUTPUT, which is truncated or replaced) destroy the document
// before it is read. Returns the name of the input that OUTPUT is, if any.
const std::string* sameFileAsInput(const Options& options) {
    const bool inputIsStream = options.input == kStdio;
    const bool outputIsStream = options.output == kStdio;
    bool same = false;
    if (inputIsStream && outputIsStream) {
        same = detagger::standardStreamsAreSameFile();
    } else if (inputIsStream) {
        same = detagger::sameFile(detagger::StandardStream::Input, options.output);
    } else if (outputIsStream) {
        same = detagger::sameFile(detagger::StandardStream::Output, options.input);
    } else {
        same = detagger::sameFile(options.input, options.output);
    }
    if (!same) {
        return nullptr;
    }
    return inputIsStream ? &kStandardInput : &options.input;
}

int convert(const Options& options) {
    if (const std::string* input = sameFileAsInput(options)) {
        const std::string& output = options.output == kStdio ? kStandardOutput : options.output;
        return fileError(output, "is the same file as the input " + *input);
    }
    cli::removeUnfinishedFilesOnInterrupt();
    detagger::ConversionChannels channels;
    try {
        if (options.input == kStdio) {
            channels.attachInput(detagger::standardInputSource());
        } else {
            channels.openInput(options.input);
        }
        if (options.output == kStdio) {
            channels.attachOutput(detagger::standardOutputSink(options.durability));
        } else {
            channels.attachOutput(detagger::openReplacingFileSink(options.output, options.durability));
        }
        detagger::convertOpenChannels(channels, options.includeLinks, options.engine);
    } catch (const detagger::ChannelError& error) {
        // Destroying the channels removes an unfinished temporary file.
        return fileError(error);
    }
    return kExitConverted;
}

int runBatch(const Options& options, const std::string& folder, bool recursive, std::vector<std::string> inputs) {
    if (inputs.empty()) {
        return usageError("expected at least one INPUT after -d DIR");
    }
    if (std::find(inputs.begin(), inputs.end(), std::string(kStdio)) != inputs.end()) {
        return usageError("- (standard input) has no name to give its text; convert it on its own");
    }
    cli::removeUnfinishedFilesOnInterrupt();
    cli::BatchOptions batch;
    batch.includeLinks = options.includeLinks;
    batch.encoding = options.engine.encoding;
    batch.durability = options.durability;
    batch.recursive = recursive;
    batch.threads = options.engine.threads;
    batch.folder = folder;
    batch.inputs = std::move(inputs);
    return cli::runBatch(batch);
}

int run(const std::vector<std::string>& arguments) {
    const int argc = static_cast<int>(arguments.size());
    Options options;
    std::vector<std::string> files;
    std::string folder;
    bool batch = false;
    bool recursive = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string& argument = arguments[static_cast<std::size_t>(i)];
        if (!optionsEnded && argument == "--help") {
            std::fputs(kUsage, stdout);
            return kExitConverted;
        }
        if (!optionsEnded && argument == "--version") {
            std::printf("detagger-cli %s\n", detagger::kVersion);
            return kExitConverted;
        }
        if (!optionsEnded && argument == "--no-links") {
            options.includeLinks = false;
        } else if (!optionsEnded && argument == "--utf8") {
            options.engine.encoding = detagger::OutputEncoding::Utf8;
        } else if (!optionsEnded && argument == "--sync") {
            options.durability = detagger::Durability::Synced;
        } else if (!optionsEnded && argument == "--threads") {
            if (i + 1 == argc || !parseThreads(arguments[static_cast<std::size_t>(i) + 1], options.engine.threads)) {
                return usageError("--threads needs a number from 1 to 64");
            }
            ++i;
        } else if (!optionsEnded && argument == "-d") {
            if (i + 1 == argc || arguments[static_cast<std::size_t>(i) + 1].empty()) {
                return usageError("-d needs a folder");
            }
            folder = arguments[static_cast<std::size_t>(++i)];
            batch = true;
        } else if (!optionsEnded && argument == "-r") {
            recursive = true;
        } else if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            return usageError("unknown option " + argument);
        } else {
            files.push_back(argument);
        }
    }
    if (batch) {
        return runBatch(options, folder, recursive, files);
    }
    if (recursive) {
        return usageError("-r goes with -d DIR");
    }
    if (files.size() != 2) {
        return usageError("expected INPUT and OUTPUT");
    }
    options.input = files[0];
    options.output = files[1];
    return convert(options);
}

// Arguments arrive as UTF-8, the engine's form of a file name. On Windows
// the narrow command line is in the ANSI code page, which cannot hold most
// names, so the wide one is read instead, and messages go to the console as
// UTF-8.
int runGuarded(const std::vector<std::string>& arguments) {
    try {
        return run(arguments);
    } catch (const std::bad_alloc&) {
        std::fputs("detagger-cli: out of memory\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "detagger-cli: %s\n", error.what());
    }
    return kExitFileError;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    ::SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(detagger::narrow(argv[i]));
    }
    return runGuarded(arguments);
}
#else
int main(int argc, char** argv) { return runGuarded(std::vector<std::string>(argv, argv + argc)); }
#endif
