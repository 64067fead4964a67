// Holds every way of converting to the one-character-at-a-time reference:
// each kernel over channel windows of any size, the parallel engine over
// chunks down to a single byte on several threads, read by position and as a
// stream, and the whole run as the front ends make it (header, text,
// finishing steps). Any difference aborts.
//
// The first two bytes choose: bit 0 the links option, bits 1-6 the channel
// buffer size (1 to 64), bit 7 UTF-8 output; byte 2 the kernel (bits 0-1:
// 0 the fastest this processor runs, 1-3 the three before it in kKernels,
// so every kernel that matters here is reached and the default most of
// all), the thread count (bits 2-4, 1 to 8) and the chunk size (bits 5-7,
// 1 to 7 bytes, or 4 KiB at 7).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "conversion.h"
#include "conversion_channels.h"
#include "kernels/kernel.h"
#include "io/memory_stream.h"
#include "rules/header.h"
#include "reference_conversion.h"

namespace {

// Memory that can only be read in order, as standard input is.
class StreamSource final : public detagger::ByteSource {
public:
    explicit StreamSource(std::string_view bytes) : m_memory(bytes) {}
    std::string_view next(std::size_t maxSize) override { return m_memory.next(maxSize); }
    const std::string& name() const override { return m_memory.name(); }

private:
    detagger::MemorySource m_memory;
};

enum class Run { Reference, Sequential, Parallel, ParallelStream, Whole };

struct Choice {
    bool includeLinks;
    detagger::OutputEncoding encoding;
    std::size_t bufferSize;
    detagger::Kernel kernel;
    unsigned threads;
    std::size_t chunkSize;
};

std::string convert(std::string_view input, const Choice& choice, Run run) {
    std::string output;
    detagger::ConversionChannels channels(choice.bufferSize);
    if (run == Run::ParallelStream) {
        channels.attachInput(std::make_unique<StreamSource>(input));
    } else {
        channels.attachInput(std::make_unique<detagger::MemorySource>(input));
    }
    channels.attachOutput(std::make_unique<detagger::MemorySink>(output));
    const detagger::ConversionRules rules{choice.includeLinks, choice.encoding};
    const detagger::RunPlan sequential{rules, choice.kernel, 1, choice.chunkSize};
    const detagger::RunPlan parallel{rules, choice.kernel, choice.threads, choice.chunkSize};
    switch (run) {
    case Run::Reference:
        detagger::convertTextByCharacter(channels, choice.includeLinks, choice.encoding);
        detagger::finishConversion(channels);
        break;
    case Run::Sequential:
        detagger::convertText(channels, sequential);
        detagger::finishConversion(channels);
        break;
    case Run::Parallel:
    case Run::ParallelStream:
        detagger::convertText(channels, parallel);
        detagger::finishConversion(channels);
        break;
    case Run::Whole:
        detagger::convertOpenChannels(channels, parallel);
        break;
    }
    return output;
}

std::string header() {
    std::string text;
    for (std::string_view line : detagger::kHeaderLines) {
        text += line;
        text += "\r\n";
    }
    return text + "\r\n";
}

detagger::Kernel kernelFor(unsigned bits) {
    std::size_t best = 0;
    for (std::size_t i = 0; i < std::size(detagger::kKernels); ++i) {
        if (detagger::kernelAvailable(detagger::kKernels[i])) {
            best = i;
        }
    }
    return detagger::kKernels[best >= bits ? best - bits : 0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const unsigned chunkBits = data[1] >> 5;
    const Choice choice{
        (data[0] & 1) != 0,
        (data[0] & 0x80) != 0 ? detagger::OutputEncoding::Utf8 : detagger::OutputEncoding::Windows1252,
        std::size_t{1} + ((data[0] >> 1) & 0x3Fu),
        kernelFor(data[1] & 3u),
        1u + ((data[1] >> 2) & 7u),
        chunkBits == 7 ? std::size_t{4096} : std::size_t{1} + chunkBits,
    };
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string reference = convert(input, choice, Run::Reference);
    Choice wholeWindows = choice;
    wholeWindows.bufferSize = detagger::ConversionChannels::kDefaultBufferSize;
    if (convert(input, choice, Run::Sequential) != reference ||
        convert(input, wholeWindows, Run::Sequential) != reference ||
        convert(input, choice, Run::Parallel) != reference ||
        convert(input, choice, Run::ParallelStream) != reference ||
        convert(input, choice, Run::Whole) != header() + reference) {
        std::abort();
    }
    return 0;
}
