// Interrupts on Windows: Ctrl+C and Ctrl+Break arrive as SIGINT (the
// runtime calls the handler on a thread of its own), termination as SIGTERM.
#include "interrupts.h"

#include <csignal>

#include "io/replacing_file.h"

namespace cli {

namespace {

extern "C" void onInterrupt(int signalNumber) {
    detagger::removeUnfinishedFiles();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

void removeUnfinishedFilesOnInterrupt() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

}  // namespace cli
