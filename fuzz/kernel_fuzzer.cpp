// The fast target: every kernel this processor runs, on the whole input at
// once and over channel windows of a few bytes, held to the
// one-character-at-a-time reference. No threads and no large buffers, so
// that it runs thousands of inputs a second; conversion_fuzzer covers the
// parallel engine and the whole run.
//
// The first byte chooses: bit 0 the links option, bits 1-6 the channel
// buffer size (1 to 64), bit 7 UTF-8 output. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion.h"
#include "conversion_channels.h"
#include "io/memory_stream.h"
#include "kernels/kernel.h"
#include "reference_conversion.h"
#include "rules/conversion_state.h"

namespace {

std::string throughChannels(std::string_view input, bool includeLinks, detagger::OutputEncoding encoding,
                            std::size_t bufferSize, const detagger::Kernel* kernel) {
    std::string output;
    detagger::ConversionChannels channels(bufferSize);
    channels.attachInput(std::make_unique<detagger::MemorySource>(input));
    channels.attachOutput(std::make_unique<detagger::MemorySink>(output));
    if (kernel == nullptr) {
        detagger::convertTextByCharacter(channels, includeLinks, encoding);
    } else {
        detagger::convertText(channels, {{includeLinks, encoding}, *kernel, 1, bufferSize});
    }
    detagger::finishConversion(channels);
    return output;
}

// The kernel called directly on the input where it lies, so that a read
// past either end shows under AddressSanitizer.
std::string whole(std::string_view input, bool includeLinks, detagger::OutputEncoding encoding,
                  detagger::Kernel kernel) {
    std::vector<char> out(detagger::kernelOutputBound(input.size()) + detagger::kernelOutputBound(0));
    detagger::ConversionState state;
    char* end = detagger::kernelFunction(kernel)(input.data(), input.data() + input.size(), out.data(), state,
                                                 {includeLinks, encoding});
    end = detagger::finishAtEnd(state, end, encoding);
    return {out.data(), static_cast<std::size_t>(end - out.data())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool includeLinks = (data[0] & 1) != 0;
    const std::size_t bufferSize = std::size_t{1} + ((data[0] >> 1) & 0x3Fu);
    const auto encoding =
        (data[0] & 0x80) != 0 ? detagger::OutputEncoding::Utf8 : detagger::OutputEncoding::Windows1252;
    // A copy of its own, so that the bytes right past the input are not the
    // fuzzer's buffer.
    const std::vector<char> bytes(data + 1, data + size);
    const std::string_view input(bytes.data(), bytes.size());
    const std::string reference = throughChannels(input, includeLinks, encoding, bufferSize, nullptr);
    for (detagger::Kernel kernel : detagger::kKernels) {
        if (!detagger::kernelAvailable(kernel)) {
            continue;
        }
        if (whole(input, includeLinks, encoding, kernel) != reference ||
            throughChannels(input, includeLinks, encoding, bufferSize, &kernel) != reference) {
            std::abort();
        }
    }
    return 0;
}
