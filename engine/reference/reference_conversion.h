// The conversion one character at a time, through atEnd/readChar/write: the
// plain reference that every kernel and the parallel engine must match byte
// for byte. The program never runs it.
#pragma once

#include "rules/output_encoding.h"

namespace detagger {

class ConversionChannels;

void convertTextByCharacter(ConversionChannels& channels, bool includeLinks,
                            OutputEncoding encoding = OutputEncoding::Windows1252);

}  // namespace detagger
