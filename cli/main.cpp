// detagger-cli: the engine's command-line front end.
//
//   detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [--verbose] INPUT OUTPUT
//   detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [--verbose] [-r] -d DIR INPUT...
//
// "-" as INPUT reads standard input, "-" as OUTPUT writes standard output.
// A file OUTPUT appears only once it is complete: the text goes to a
// temporary file beside it, renamed into place at the end.
// Exit status: 0 converted, 1 a file could not be opened, read or written
// (or memory ran out), 2 the command line was not understood.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "detagger_version.h"
#include "document.h"
#include "interrupts.h"
#include "io/channel_error.h"
#include "io/file_descriptor.h"
#include "io/processor_count.h"
#include "io/quoted_name.h"
#include "io/same_file.h"
#include "io/utf8_path.h"
#include "kernels/kernel.h"
#include "options.h"
#include "plan.h"
#include "reporter.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using cli::kStdio;
const std::string kStandardInput = "standard input";
const std::string kStandardOutput = "standard output";

// Reading a file while writing it would convert the text's own output, or
// (for a file OUTPUT, which is truncated or replaced) destroy the document
// before it is read. Returns the name of the input that OUTPUT is, if any.
const std::string* sameFileAsInput(const std::string& input, const std::string& output) {
    const bool inputIsStream = input == kStdio;
    const bool outputIsStream = output == kStdio;
    bool same = false;
    if (inputIsStream && outputIsStream) {
        same = detagger::standardStreamsAreSameFile();
    } else if (inputIsStream) {
        same = detagger::sameFile(detagger::StandardStream::Input, output);
    } else if (outputIsStream) {
        same = detagger::sameFile(detagger::StandardStream::Output, input);
    } else {
        same = detagger::sameFile(input, output);
    }
    if (!same) {
        return nullptr;
    }
    return inputIsStream ? &kStandardInput : &input;
}

void convertFile(const cli::Options& options, const cli::Plan& plan, cli::Reporter& reporter) {
    const std::string& input = options.inputs.front();
    if (const std::string* same = sameFileAsInput(input, options.output)) {
        const std::string& output = options.output == kStdio ? kStandardOutput : options.output;
        reporter.fail(detagger::quotedName(output) + ": is the same file as the input " + detagger::quotedName(*same));
        return;
    }
    cli::removeUnfinishedFilesOnInterrupt();
    cli::convertDocument(input, options.output, plan.document, options, reporter);
}

// Help and the version are output like any other: one that cannot be
// written (a full disk, a closed pipe) is a failure.
int show(const std::string& text, cli::Reporter& reporter) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        const int error = errno;
        reporter.fail(detagger::ChannelError(kStandardOutput, detagger::FileOperation::Writing,
                                             std::strerror(error != 0 ? error : EIO)));
        return cli::kExitFailure;
    }
    return cli::kExitSuccess;
}

// The kernel DETAGGER_KERNEL names, or the best; a name that cannot run
// is said once, and the run goes on with the best.
// The value goes into the note as shown: quoted and cut short, as no
// kernel's name is long or holds anything quoting changes, so that a value
// holding a line feed or an escape, or thousands of bytes, stays one short
// line.
detagger::Kernel chosenKernel(cli::Reporter& reporter) {
    const char* value = std::getenv(detagger::kKernelVariable);
    const std::string shown = value != nullptr ? detagger::shortQuotedValue(value) : std::string();
    const detagger::KernelChoice choice = detagger::chooseKernel(value != nullptr ? shown.c_str() : nullptr);
    if (!choice.message.empty()) {
        reporter.note(choice.message);
    }
    return choice.kernel;
}

int run(const std::vector<std::string>& arguments, cli::Reporter& reporter) {
    const cli::CommandLine line = cli::parseCommandLine(arguments);
    const auto plan = [&] { return cli::planFor(line, chosenKernel(reporter), detagger::usableProcessorCount()); };
    switch (line.action) {
    case cli::Action::ShowHelp:
        return show(cli::helpText(), reporter);
    case cli::Action::ShowVersion:
        return show(std::string(cli::kProgramName) + " " + detagger::kVersion + "\n", reporter);
    case cli::Action::UsageError:
        return reporter.usageError(line.fault);
    case cli::Action::Convert:
        convertFile(line.options, plan(), reporter);
        break;
    case cli::Action::ConvertBatch:
        cli::removeUnfinishedFilesOnInterrupt();
        cli::convertBatch(line.options, plan(), reporter);
        break;
    }
    return reporter.exitStatus();
}

// Whatever escapes the run (memory running out, above all) is a failure
// like any other: reported, with exit status 1, never an abort.
int runGuarded(const std::vector<std::string>& arguments) {
    detagger::descriptor::openClosedStandardStreams();
    cli::Reporter reporter;
    try {
        return run(arguments, reporter);
    } catch (const std::bad_alloc&) {
        reporter.fail("out of memory");
    } catch (const std::exception& error) {
        reporter.fail(error.what());
    }
    return cli::kExitFailure;
}

}  // namespace

#ifdef _WIN32
// Arguments arrive as UTF-8, the engine's form of a file name. On Windows
// the narrow command line is in the ANSI code page, which cannot hold most
// names, so the wide one is read instead, and messages go to the console as
// UTF-8.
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
