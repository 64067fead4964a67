// The conversion run's pieces: the header, the text, the finishing steps.
//
// convertText is where the run is chosen, from the plan's threads and the
// input:
// the sequential run converts one input window at a time, the state it
// leaves at the end of a window being where the next one starts; the
// parallel run (parallel_conversion.h) shares chunks out among threads.
// Either returns the state at the end of the input, and only then is the
// end written: nothing more, except the byte of a numeric code whose digits
// ran up to it.

#include "conversion.h"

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

}  // namespace

void writeHeader(ConversionChannels& channels) {
    for (std::string_view line : kHeaderLines) {
        channels.writeLine(line);
    }
    channels.writeLine();
}

RunReport convertText(ConversionChannels& channels, const RunPlan& plan) {
    const KernelFunction convert = kernelFunction(plan.kernel);
    ByteSource& input = channels.input();
    // Threads pay from two chunks on. A stream's size shows only as it is
    // read, so every stream goes to the parallel run, which converts one
    // that ends within its first chunk without starting a thread.
    const bool parallel =
        plan.threads > 1 && (!input.canReadAt() || input.sizeAtOpen().value_or(0) >= 2 * plan.chunkSize);
    ConversionState end;
    RunReport report{kernelRunBy(convert), 1};
    if (parallel) {
        const ParallelRun run = convertInParallel(input, channels.output(), channels.outputWritten(), plan.rules,
                                                  convert, plan.threads, plan.chunkSize);
        end = run.end;
        report.threads = run.threads;
    } else {
        end = convertInWindows(channels, plan.rules, convert);
    }
    char last[kernelOutputBound(0)];
    channels.write(
        std::string_view(last, static_cast<std::size_t>(finishAtEnd(end, last, plan.rules.encoding) - last)));
    return report;
}

void finishConversion(ConversionChannels& channels) {
    channels.closeInput();
    channels.closeOutput();
}

RunReport convertOpenChannels(ConversionChannels& channels, const RunPlan& plan) {
    writeHeader(channels);
    const RunReport report = convertText(channels, plan);
    finishConversion(channels);
    return report;
}

}  // namespace detagger
