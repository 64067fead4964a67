// Runs the engine over bytes held in memory, as the front ends run it over files.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "conversion.h"
#include "conversion_channels.h"
#include "memory_stream.h"

namespace detagger::testing {

enum class Path { Fast, ByCharacter };

inline const char* pathName(Path path) { return path == Path::Fast ? "fast" : "by-character"; }

// The body the engine writes for `input` (no header).
inline std::string convertBody(std::string_view input, bool includeLinks, Path path = Path::Fast,
                               std::size_t bufferSize = ConversionChannels::kDefaultBufferSize) {
    std::string output;
    ConversionChannels channels(bufferSize);
    channels.attachInput(std::make_unique<MemorySource>(input));
    channels.attachOutput(std::make_unique<MemorySink>(output));
    if (path == Path::Fast) {
        convertText(channels, includeLinks);
    } else {
        convertTextByCharacter(channels, includeLinks);
    }
    finishConversion(channels);
    return output;
}

}  // namespace detagger::testing
