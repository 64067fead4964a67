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

void handle(int signalNumber) {
#ifdef _WIN32
    std::signal(signalNumber, onInterrupt);
#else
    // A signal that whoever started us chose to ignore stays ignored.
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // A second interrupt while the first is being handled waits for it.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    sigaction(signalNumber, &action, nullptr);
#endif
}

}  // namespace

void removeUnfinishedFilesOnInterrupt() {
    handle(SIGINT);
    handle(SIGTERM);
#ifdef SIGHUP
    handle(SIGHUP);
#endif
}

}  // namespace cli
