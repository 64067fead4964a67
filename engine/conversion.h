// The conversion, in the steps that both front ends call in turn: open the
// channels (ConversionChannels), write the header, run the text state until
// the input is exhausted, then finish by closing both channels.
#pragma once

#include "run_plan.h"

namespace detagger {

class ConversionChannels;

// The framed header's lines, each ended by CR LF, then an empty line.
void writeHeader(ConversionChannels& channels);

// Converts the rest of the input into the output as `plan` says (fitted to
// the input by planDocument), on its threads, in its chunks: tags
// vanish (their quoted values become "[ value ]" notes when links are
// included), entities and numeric references become the bytes of their
// character in the plan's encoding, everything else is copied. Returns at
// the end of the input, with what the run did. Throws ChannelError when a
// read or write fails.
RunReport convertText(ConversionChannels& channels, const RunPlan& plan);

// Closes the input, then the output; throws when the output could not be
// completely written. Both channels are closed afterwards either way.
void finishConversion(ConversionChannels& channels);

// The whole run for a batch caller: the output header, the text, the
// finishing steps, on channels that are already open.
RunReport convertOpenChannels(ConversionChannels& channels, const RunPlan& plan);

}  // namespace detagger
