#pragma once

#include "rules/output_encoding.h"
#include "step_end.h"

namespace detagger {

class ConversionChannels;

// Consumes one character entity, its "&" already read, and writes its
// replacement: at most one byte, or one byte per code of a numeric reference.
StepEnd decodeEntity(ConversionChannels& channels, OutputEncoding encoding = OutputEncoding::Windows1252);

}  // namespace detagger
