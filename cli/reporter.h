// detagger-cli's voice: every line it writes on standard error goes through
// one Reporter, which puts the program's name in front, writes each line
// whole whichever thread sends it, and remembers whether anything failed.
#pragma once

#include <mutex>
#include <string>

namespace detagger {
class ChannelError;
}

namespace cli {

inline constexpr const char* kProgramName = "detagger-cli";

// The exit statuses, as the manual page lists them.
enum ExitStatus : int {
    kExitSuccess = 0,  // converted, or help or the version shown
    kExitFailure = 1,  // a file could not be opened, read or written, or memory ran out
    kExitUsage = 2,    // the command line was not understood
};

class Reporter {
public:
    // "detagger-cli: MESSAGE"; from now on the exit status is kExitFailure.
    void fail(const std::string& message);
    // "detagger-cli: cannot open page.htm for reading: REASON", and so on.
    void fail(const detagger::ChannelError& error);
    // "detagger-cli: MESSAGE", saying what was done; no failure.
    void note(const std::string& message);
    // The fault, then where the help is; returns kExitUsage.
    int usageError(const std::string& fault);

    // A line that the next one overwrites (on a terminal); any other line
    // clears it first.
    void progress(const std::string& line);
    void clearProgress();

    // kExitSuccess until something failed, then kExitFailure.
    int exitStatus() const;

private:
    void writeLocked(const std::string& message);
    void clearProgressLocked();

    mutable std::mutex m_mutex;
    bool m_progressShown = false;
    bool m_failed = false;
};

}  // namespace cli
