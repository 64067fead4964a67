// The writing end of a FIFO that the program under test reads, opened only
// once that program has opened the reading end, and only within a limit: a
// program that never starts (a folder it may not enter, a crash before its
// first open) fails the test instead of leaving it waiting forever.
#pragma once

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace detagger::testing {

// The descriptor, blocking as a plain open gives it; -1 when no reader came
// within `limit`.
inline int openFifoWriter(const std::string& fifo, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Without a reader, a non-blocking open for writing fails at once
        // with ENXIO instead of waiting for one.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO || std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace detagger::testing
