#pragma once

#include "step_end.h"

namespace detagger {

class ConversionChannels;

// Consumes one tag, its opening "<" already read. With links included, each
// double-quoted value inside the tag is written as "[ value ]".
StepEnd handleTag(ConversionChannels& channels, bool includeLinks);

}  // namespace detagger
