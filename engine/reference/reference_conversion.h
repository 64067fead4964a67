// The conversion one character at a time, through atEnd/readChar/write: the
// plain reference that every kernel and the parallel engine must match byte
// for byte. The program never runs it.
#pragma once

namespace detagger {

class ConversionChannels;

void convertTextByCharacter(ConversionChannels& channels, bool includeLinks);

}  // namespace detagger
