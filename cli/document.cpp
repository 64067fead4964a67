#include "document.h"

#include "conversion.h"
#include "conversion_channels.h"
#include "io/channel_error.h"
#include "io/file_stream.h"
#include "io/replacing_file.h"
#include "reporter.h"

namespace cli {

void convertDocument(const std::string& input, const std::string& output, const Options& options,
                     unsigned threads, Reporter& reporter) {
    const OpenSource openInput = [&] {
        return input == kStdio ? detagger::standardInputSource() : detagger::openFileSource(input);
    };
    const OpenSink openOutput = [&] {
        return output == kStdio ? detagger::standardOutputSink(options.durability)
                                : detagger::openReplacingFileSink(output, options.durability);
    };
    convertDocument(openInput, openOutput, options, threads, reporter);
}

void convertDocument(const OpenSource& openInput, const OpenSink& openOutput, const Options& options,
                     unsigned threads, Reporter& reporter) {
    detagger::ConversionChannels channels;
    try {
        channels.attachInput(openInput());
        channels.attachOutput(openOutput());
        detagger::convertOpenChannels(channels, options.includeLinks,
                                      {threads, detagger::defaultKernel(), 0, options.encoding});
    } catch (const detagger::ChannelError& error) {
        // Destroying the channels removes an unfinished temporary file.
        reporter.fail(error);
    }
}

}  // namespace cli
