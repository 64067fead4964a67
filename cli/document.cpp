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
    detagger::ConversionChannels channels;
    try {
        if (input == kStdio) {
            channels.attachInput(detagger::standardInputSource());
        } else {
            channels.openInput(input);
        }
        if (output == kStdio) {
            channels.attachOutput(detagger::standardOutputSink(options.durability));
        } else {
            channels.attachOutput(detagger::openReplacingFileSink(output, options.durability));
        }
        detagger::convertOpenChannels(channels, options.includeLinks,
                                      {threads, detagger::defaultKernel(), 0, options.encoding});
    } catch (const detagger::ChannelError& error) {
        // Destroying the channels removes an unfinished temporary file.
        reporter.fail(error);
    }
}

}  // namespace cli
