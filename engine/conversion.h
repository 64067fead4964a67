// The conversion, in the pieces that both front ends call in turn: open the
// channels (ConversionChannels), write the header, run the text state until
// the input is exhausted, then finish by closing both channels.
#pragma once

#include <cstddef>

#include "kernels/kernel.h"
#include "rules/output_encoding.h"

namespace detagger {

class ConversionChannels;

// The most threads a caller may ask for, for one document or for a batch:
// past it memory grows for no gain.
inline constexpr unsigned kMaxThreadCount = 64;

// How the text is converted. The defaults are what the program runs; the
// tests force each kernel and tiny chunks.
struct EngineOptions {
    // Threads for one document; 0 means one per processor this process may
    // run on (capped), 1 the sequential run; at most kMaxThreadCount.
    unsigned threads = 0;
    Kernel kernel = defaultKernel();
    // Piece of input that one thread converts at a time; 0 means the
    // default. An input of known size below two chunks is converted
    // sequentially.
    std::size_t chunkSize = 0;
    // How entities and numeric references are written.
    OutputEncoding encoding = OutputEncoding::Windows1252;
};

// The framed header's lines, each ended by CR LF, then an empty line.
void writeHeader(ConversionChannels& channels);

// Converts the rest of the input into the output: tags vanish (their quoted
// values become "[ value ]" notes when links are included), entities and
// numeric references become the bytes of their character in the chosen
// encoding, everything else is copied. Returns at the end of the input.
// Chooses the run: on several threads when the options give more than one
// and the input is a stream or holds at least two chunks, on the calling
// thread otherwise. Throws ChannelError when a read or write fails.
void convertText(ConversionChannels& channels, bool includeLinks, const EngineOptions& options = {});

// The same on the calling thread alone, one input window at a time.
void convertTextSequentially(ConversionChannels& channels, bool includeLinks, Kernel kernel = defaultKernel(),
                             OutputEncoding encoding = OutputEncoding::Windows1252);

// Closes the input, then the output; throws when the output could not be
// completely written. Both channels are closed afterwards either way.
void finishConversion(ConversionChannels& channels);

// The whole run for a batch caller: the output header, the text, the
// finishing steps, on channels that are already open.
void convertOpenChannels(ConversionChannels& channels, bool includeLinks, const EngineOptions& options = {});

}  // namespace detagger
