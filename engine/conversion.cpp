// The conversion run's steps: the header, the text, the finishing steps.
//
// convertText runs what the plan says (planDocument fitted its threads to
// the input): on one thread, the sequential run converts one chunk of
// input at a time, the state it leaves at the end of a chunk being where
// the next one starts; on more, the parallel run (parallel_conversion.h)
// shares chunks out among threads.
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

// One chunk at a time, each converted in place into the output buffer.
ConversionState convertInChunks(ConversionChannels& channels, const ConversionRules& rules,
                                KernelFunction convert, std::size_t chunkSize) {
    ByteSource& input = channels.input();
    ConversionState state;
    for (std::string_view chunk = input.next(chunkSize); !chunk.empty(); chunk = input.next(chunkSize)) {
        char* out = channels.reserveOutput(kernelOutputBound(chunk.size()));
        channels.commitOutput(convert(chunk.data(), chunk.data() + chunk.size(), out, state, rules));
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
    ConversionState end;
    RunReport report{kernelRunBy(convert), 1};
    if (plan.threads > 1) {
        const ParallelRun run = convertInParallel(channels.input(), channels.output(), channels.outputWritten(),
                                                  plan.rules, convert, plan.threads, plan.chunkSize);
        end = run.end;
        report.threads = run.threads;
    } else {
        end = convertInChunks(channels, plan.rules, convert, plan.chunkSize);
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
