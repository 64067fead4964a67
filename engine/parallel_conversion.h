// One document converted on several threads.
//
// The input is cut into chunks. Every chunk but the first is converted on
// the guess that the conversion stands in the text state just after the
// first ">" in it: after a ">" every markup state is back in the text state,
// and only an open quoted value or an open entity is not. The chunk's bytes
// up to that ">" (its head) are converted in order, from the real state at
// the end of the chunk before; when that ends in the text state the guess
// was right and the chunk's own output stands, otherwise the chunk is
// converted again from the real state. A wrong guess costs time, never
// bytes. Outputs are written in order, while later chunks are converted,
// and a fixed number of chunks is in flight whatever the input's size.
#pragma once

#include <cstddef>

#include "conversion.h"

namespace detagger {

class ConversionChannels;

inline constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;

// Converts the rest of the input when several threads pay: an input the
// channels have not started to read, of at least two chunks. Returns false,
// having read and written nothing, when the text is better converted
// sequentially; true once the whole input is converted. Throws ChannelError
// when a read or write fails.
bool convertTextInParallel(ConversionChannels& channels, bool includeLinks, const EngineOptions& options);

// The processors this process may run on (its affinity, where the system
// has one), at least 1 and at most a cap past which memory grows for no gain.
unsigned defaultThreadCount();

}  // namespace detagger
