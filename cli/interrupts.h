// What an interrupted detagger-cli leaves behind: nothing of its own.
#pragma once

namespace cli {

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary files
// of unfinished outputs, then end the process by the same signal, so that
// the caller still sees how it ended.
void removeUnfinishedFilesOnInterrupt();

}  // namespace cli
