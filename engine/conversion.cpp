// The conversion run's pieces: the header, the text, the finishing steps.
//
// The text goes through a kernel (kernel.h) one input window at a time; the
// state it leaves at the end of a window is where the next one starts. At
// the end of the input nothing more is written, except the byte of a
// numeric code whose digits ran up to it.

#include "conversion.h"

#include "conversion_channels.h"
#include "rules/conversion_state.h"
#include "kernels/kernel.h"
#include "parallel_conversion.h"

namespace detagger {

void writeHeader(ConversionChannels& channels) {
    for (std::string_view line : kHeaderLines) {
        channels.writeLine(line);
    }
    channels.writeLine();
}

void convertTextSequentially(ConversionChannels& channels, bool includeLinks, Kernel kernel,
                             OutputEncoding encoding) {
    const KernelFunction convert = kernelFunction(kernel);
    const ConversionRules rules{includeLinks, encoding};
    ConversionState state;
    for (std::string_view window = channels.unread(); !window.empty(); window = channels.unread()) {
        char* out = channels.reserveOutput(kernelOutputBound(window.size()));
        out = convert(window.data(), window.data() + window.size(), out, state, rules);
        channels.commitOutput(out);
        channels.consume(window.size());
    }
    char* out = channels.reserveOutput(kernelOutputBound(0));
    channels.commitOutput(finishAtEnd(state, out, encoding));
}

void convertText(ConversionChannels& channels, bool includeLinks, const EngineOptions& options) {
    if (!convertTextInParallel(channels, includeLinks, options)) {
        convertTextSequentially(channels, includeLinks, options.kernel, options.encoding);
    }
}

void finishConversion(ConversionChannels& channels) {
    channels.closeInput();
    channels.closeOutput();
}

void convertOpenChannels(ConversionChannels& channels, bool includeLinks, const EngineOptions& options) {
    writeHeader(channels);
    convertText(channels, includeLinks, options);
    finishConversion(channels);
}

}  // namespace detagger
