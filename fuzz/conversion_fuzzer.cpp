// Runs the fast conversion path and the one-character-at-a-time reference on
// the same bytes and requires identical output, then the whole run as the
// front ends make it (header, text, finishing steps) and requires the header
// followed by that same text. The first byte chooses the links option (bit
// 0) and the channel buffer size (the rest), so windows of 1 to 128 bytes
// split tags, notes and entities everywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "conversion.h"
#include "conversion_channels.h"
#include "memory_stream.h"
#include "reference_conversion.h"

namespace {

enum class Run { Reference, Fast, Whole };

std::string convert(std::string_view input, bool includeLinks, std::size_t bufferSize, Run run) {
    std::string output;
    detagger::ConversionChannels channels(bufferSize);
    channels.attachInput(std::make_unique<detagger::MemorySource>(input));
    channels.attachOutput(std::make_unique<detagger::MemorySink>(output));
    switch (run) {
    case Run::Reference:
        detagger::convertTextByCharacter(channels, includeLinks);
        detagger::finishConversion(channels);
        break;
    case Run::Fast:
        detagger::convertText(channels, includeLinks);
        detagger::finishConversion(channels);
        break;
    case Run::Whole:
        detagger::convertOpenChannels(channels, includeLinks);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool includeLinks = (data[0] & 1) != 0;
    const std::size_t bufferSize = std::size_t{1} + (data[0] >> 1);
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string reference = convert(input, includeLinks, bufferSize, Run::Reference);
    if (convert(input, includeLinks, bufferSize, Run::Fast) != reference ||
        convert(input, includeLinks, detagger::ConversionChannels::kDefaultBufferSize, Run::Fast) != reference ||
        convert(input, includeLinks, bufferSize, Run::Whole) != header() + reference) {
        std::abort();
    }
    return 0;
}
