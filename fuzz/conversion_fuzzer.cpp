// Runs the fast conversion path and the one-character-at-a-time reference on
// the same bytes and requires identical output. The first byte chooses the
// links option (bit 0) and the channel buffer size (the rest), so windows of
// 1 to 128 bytes split tags, notes and entities everywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "conversion.h"
#include "conversion_channels.h"
#include "memory_stream.h"

namespace {

std::string convert(std::string_view input, bool includeLinks, std::size_t bufferSize, bool fast) {
    std::string output;
    detagger::ConversionChannels channels(bufferSize);
    channels.attachInput(std::make_unique<detagger::MemorySource>(input));
    channels.attachOutput(std::make_unique<detagger::MemorySink>(output));
    if (fast) {
        detagger::convertText(channels, includeLinks);
    } else {
        detagger::convertTextByCharacter(channels, includeLinks);
    }
    detagger::finishConversion(channels);
    return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool includeLinks = (data[0] & 1) != 0;
    const std::size_t bufferSize = std::size_t{1} + (data[0] >> 1);
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string reference = convert(input, includeLinks, bufferSize, false);
    if (convert(input, includeLinks, bufferSize, true) != reference ||
        convert(input, includeLinks, detagger::ConversionChannels::kDefaultBufferSize, true) != reference) {
        std::abort();
    }
    return 0;
}
