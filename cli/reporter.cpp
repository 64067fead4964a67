/*
 * Writes messages and progress to standard error and keeps the failure flag behind the exit
 * status. Public methods take the mutex, then call the Locked helpers, which rely on it being
 * held. A shown progress line is erased before the next message.
 */
#include "reporter.h"

#include <cstdio>

#include "io/channel_error.h"
#include "io/replacing_file.h"

namespace cli {

void Reporter::fail(const std::string& message) {
    const std::lock_guard lock(m_mutex);
    writeLocked(message);
    // Set even when writeLocked stayed silent after an interrupt.
    m_failed = true;
}

void Reporter::note(const std::string& message) {
    const std::lock_guard lock(m_mutex);
    writeLocked(message);
}

// Takes no lock itself: the overload it calls locks the mutex, which is not recursive.
void Reporter::fail(const detagger::ChannelError& error) { fail(std::string("cannot ") + error.what()); }

// Leaves m_failed alone, so the caller must return this value rather than exitStatus().
int Reporter::usageError(const std::string& fault) {
    const std::lock_guard lock(m_mutex);
    writeLocked(fault);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
    return kExitUsage;
}

void Reporter::progress(const std::string& line) {
    const std::lock_guard lock(m_mutex);
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    m_progressShown = true;
}

void Reporter::clearProgress() {
    const std::lock_guard lock(m_mutex);
    clearProgressLocked();
}

int Reporter::exitStatus() const {
    const std::lock_guard lock(m_mutex);
    return m_failed ? kExitFailure : kExitSuccess;
}

void Reporter::writeLocked(const std::string& message) {
    // After an interrupt removed the temporary files, what fails fails for
    // that reason only; the signal itself says how the run ended.
    if (detagger::unfinishedFilesRemoved()) {
        return;
    }
    clearProgressLocked();
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
}

void Reporter::clearProgressLocked() {
    if (m_progressShown) {
        std::fputs("\r\033[K", stderr);
        m_progressShown = false;
    }
}

}  // namespace cli
