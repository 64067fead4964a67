// Interrupts on POSIX systems, through sigaction.
#include "interrupts.h"

#include <csignal>

#include "io/replacing_file.h"

namespace cli {

namespace {

// Every catchable signal whose default action ends the process.
constexpr int kEnding[] = {
    SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

extern "C" void onInterrupt(int signalNumber) {
    detagger::removeUnfinishedFiles();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    // The signal is held while its handler runs: let it through now.
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signalNumber);
    sigprocmask(SIG_UNBLOCK, &just, nullptr);
}

void handle(int signalNumber) {
    // A signal that whoever started us chose to ignore stays ignored.
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // A second signal while the first is being handled waits for it.
    sigemptyset(&action.sa_mask);
    for (const int other : kEnding) {
        sigaddset(&action.sa_mask, other);
    }
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void removeUnfinishedFilesOnInterrupt() {
    for (const int signalNumber : kEnding) {
        handle(signalNumber);
    }
}

}  // namespace cli
