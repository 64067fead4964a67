// detagger-cli: the engine's batch front end.
//
//   detagger-cli [--no-links] INPUT OUTPUT
//
// "-" as INPUT reads standard input, "-" as OUTPUT writes standard output.
// Exit status: 0 converted, 1 a file could not be opened, read or written,
// 2 the command line was not understood.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "conversion.h"
#include "conversion_channels.h"
#include "detagger_version.h"
#include "file_stream.h"
#include "same_file.h"

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kStdio = "-";

constexpr const char* kUsage =
    "Usage: detagger-cli [--no-links] INPUT OUTPUT\n"
    "Convert the HTML document INPUT (Windows-1252) into the text file OUTPUT.\n"
    "\n"
    "  --no-links   drop double-quoted values inside tags instead of writing\n"
    "               them as \"[ value ]\" notes\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Use - as INPUT for standard input, - as OUTPUT for standard output.\n"
    "Exit status: 0 converted, 1 a file could not be opened, read or written,\n"
    "2 usage error.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "detagger-cli: %s\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

int fileError(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "detagger-cli: %s: %s\n", path.c_str(), reason.c_str());
    return kExitFileError;
}

// Standard input has no path of its own to compare; where the system shows
// it as a file, that file counts.
std::string comparablePath(const std::string& argument) {
#ifdef _WIN32
    return argument == kStdio ? std::string() : argument;
#else
    return argument == kStdio ? std::string("/dev/stdin") : argument;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    bool includeLinks = true;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && argument == "--help") {
            std::fputs(kUsage, stdout);
            return kExitConverted;
        }
        if (!optionsEnded && argument == "--version") {
            std::printf("detagger-cli %s\n", detagger::kVersion);
            return kExitConverted;
        }
        if (!optionsEnded && argument == "--no-links") {
            includeLinks = false;
        } else if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            return usageError("unknown option " + argument);
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() != 2) {
        return usageError("expected INPUT and OUTPUT");
    }
    const std::string& input = files[0];
    const std::string& output = files[1];

    // Opening the output truncates it, so a run onto its own input would
    // destroy the document before reading it.
    if (output != kStdio && detagger::sameFile(comparablePath(input), output)) {
        return fileError(output, "is the same file as the input " + input);
    }

    try {
        detagger::ConversionChannels channels;
        if (input == kStdio) {
            channels.attachInput(detagger::standardInputSource());
        } else {
            channels.openInput(input);
        }
        if (output == kStdio) {
            channels.attachOutput(detagger::standardOutputSink());
        } else {
            channels.openOutput(output);
        }
        detagger::convertOpenChannels(channels, includeLinks);
    } catch (const detagger::ChannelError& error) {
        return fileError(error.path(), error.reason());
    }
    return kExitConverted;
}
