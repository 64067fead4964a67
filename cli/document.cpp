/*
 * Turns a pair of names into two deferred openers, then runs a single path that opens both ends,
 * converts between them and reports the outcome. Channel errors end here as a report, while other
 * exceptions pass through to the caller.
 */
#include "document.h"

#include "conversion.h"
#include "conversion_channels.h"
#include "io/channel_error.h"
#include "io/file_stream.h"
#include "io/quoted_name.h"
#include "io/replacing_file.h"
#include "reporter.h"

namespace cli {

void convertDocument(const std::string& input, const std::string& output, const detagger::RunPlan& plan,
                     const Options& options, Reporter& reporter) {
    // Nothing is opened yet: the call happens inside the other overload's try, so a ChannelError
    // from opening is caught there. Capturing by reference is sound because both openers are used
    // before this function returns.
    const OpenSource openInput = [&] {
        return input == kStdio ? detagger::standardInputSource() : detagger::openFileSource(input);
    };
    const OpenSink openOutput = [&] {
        return output == kStdio ? detagger::standardOutputSink(plan.durability)
                                : detagger::openReplacingFileSink(output, plan.durability);
    };
    convertDocument(input, openInput, openOutput, plan, options, reporter);
}

void convertDocument(const std::string& input, const OpenSource& openInput, const OpenSink& openOutput,
                     const detagger::RunPlan& plan, const Options& options, Reporter& reporter) {
    // Declared outside the try so that it outlives the catch block: a failure is reported first,
    // and the channels are destroyed on return.
    detagger::ConversionChannels channels;
    try {
        // Input goes first: if opening it throws, the output is never opened, and the plan below
        // needs its size.
        channels.attachInput(openInput());
        channels.attachOutput(openOutput());
        const detagger::RunReport report =
            detagger::convertOpenChannels(channels, detagger::planDocument(plan, channels.input().sizeAtOpen()));
        if (options.verbose) {
            const std::string name = input == kStdio ? "standard input" : detagger::quotedName(input);
            reporter.note(name + ": converted by the " + detagger::kernelName(report.kernel) + " kernel on " +
                          std::to_string(report.threads) + (report.threads == 1 ? " thread" : " threads"));
        }
    } catch (const detagger::ChannelError& error) {
        // Destroying the channels removes an unfinished temporary file.
        reporter.fail(error);
    }
}

}  // namespace cli
