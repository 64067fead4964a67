// What an interrupted detagger-cli leaves behind: nothing of its own.
#pragma once

namespace cli {

// From now on every signal that would end the program and that it may
// catch (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGXFSZ, SIGPIPE and the like) first removes the temporary files of
// unfinished outputs, then ends the process by the same signal, so that
// the caller still sees how it ended. A signal ignored by whoever started
// the program stays ignored.
void removeUnfinishedFilesOnInterrupt();

}  // namespace cli
