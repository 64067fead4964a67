// An output file that appears only once it is complete.
//
// The bytes go to a temporary file beside the target, which is renamed over
// the target when the sink is closed without error. Until then the target
// keeps what it held (or stays absent); a sink destroyed without a
// successful close removes its temporary file. A failed or interrupted run
// therefore never leaves a cut-off file under the target's name.
#pragma once

#include <memory>
#include <string>

#include "io/byte_stream.h"
#include "io/file_stream.h"

namespace detagger {

// A sink for `path`. A symlink there is followed: its target is replaced and
// the link stays. An existing target keeps its permission bits (and, where
// the system allows, its owner). A path that names something other than a
// regular file (a device, a FIFO) is written directly, as openFileSink
// does, and so is an existing file in a folder that does not let us create
// the temporary file. Errors name `path`.
std::unique_ptr<ByteSink> openReplacingFileSink(const std::string& path,
                                                Durability durability = Durability::Buffered);

class OutputFolder;

// The same for the text `leaf` in `folder`, whatever has become of the
// folder's path, shown as `path`. A link at `leaf` is refused, never
// followed: texts go into that folder and nowhere else.
std::unique_ptr<ByteSink> openReplacingFileSinkIn(const OutputFolder& folder, const std::string& leaf,
                                                  const std::string& path,
                                                  Durability durability = Durability::Buffered);

// Removes every temporary file of a sink that is still open, and from then
// on lets no sink create one. For a signal handler that ends the process:
// it only works on fixed slots, calls unlink and waits a moment at most
// for sinks that were creating their file.
void removeUnfinishedFiles() noexcept;
// True once removeUnfinishedFiles has run: what fails after it failed
// because of it, and is not worth a message.
bool unfinishedFilesRemoved() noexcept;

}  // namespace detagger
