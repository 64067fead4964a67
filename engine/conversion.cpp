// The conversion run's pieces: the header, the text, the finishing steps.
//
// convertText chooses the run once, from the thread count and the input:
// the sequential run converts one input window at a time, the state it
// leaves at the end of a window being where the next one starts; the
// parallel run (parallel_conversion.h) shares chunks out among threads.
// Either returns the state at the end of the input, and only then is the
// end written: nothing more, except the byte of a numeric code whose digits
// ran up to it.

#include "conversion.h"

#include <algorithm>
#include <string_view>

#include "conversion_channels.h"
#include "io/byte_stream.h"
#include "parallel_conversion.h"
#include "rules/conversion_state.h"
#include "rules/header.h"

namespace detagger {

namespace {

// One window at a time, each converted in place into the output buffer.
ConversionState convertInWindows(ConversionChannels& channels, const ConversionRules& rules,
                                 KernelFunction convert) {
    ByteSource& input = channels.input();
    const std::size_t windowSize = channels.bufferSize();
    ConversionState state;
    for (std::string_view window = input.next(windowSize); !window.empty(); window = input.next(windowSize)) {
        char* out = channels.reserveOutput(kernelOutputBound(window.size()));
        channels.commitOutput(convert(window.data(), window.data() + window.size(), out, state, rules));
    }
    return state;
}

unsigned threadsFor(const EngineOptions& options) {
    return options.threads == 0 ? defaultThreadCount() : std::min(options.threads, kMaxThreadCount);
}

}  // namespace

void writeHeader(ConversionChannels& channels) {
    for (std::string_view line : kHeaderLines) {
        channels.writeLine(line);
    }
    channels.writeLine();
}

void convertText(ConversionChannels& channels, bool includeLinks, const EngineOptions& options) {
    const ConversionRules rules{includeLinks, options.encoding};
    const KernelFunction convert = kernelFunction(options.kernel);
    const unsigned threads = threadsFor(options);
    const std::size_t chunkSize = options.chunkSize == 0 ? kDefaultChunkSize : options.chunkSize;
    ByteSource& input = channels.input();
    // Threads pay from two chunks on. A stream's size shows only as it is
    // read, so every stream goes to the parallel run, which converts one
    // that ends within its first chunk without starting a thread.
    const bool parallel = threads > 1 && (!input.canReadAt() || input.sizeAtOpen().value_or(0) >= 2 * chunkSize);
    ConversionState end;
    if (parallel) {
        ByteSink& output = channels.output();
        end = convertInParallel(input, output, channels.outputWritten(), rules, convert, threads, chunkSize);
    } else {
        end = convertInWindows(channels, rules, convert);
    }
    char last[kernelOutputBound(0)];
    channels.write(std::string_view(last, static_cast<std::size_t>(finishAtEnd(end, last, options.encoding) - last)));
}

void convertTextSequentially(ConversionChannels& channels, bool includeLinks, Kernel kernel,
                             OutputEncoding encoding) {
    convertText(channels, includeLinks, {1, kernel, 0, encoding});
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
