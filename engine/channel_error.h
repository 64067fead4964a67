// The one error the engine reports: a file that could not be opened, read,
// written or closed, with its path and the operating system's reason.
#pragma once

#include <stdexcept>
#include <string>

namespace detagger {

class ChannelError : public std::runtime_error {
public:
    ChannelError(std::string path, std::string reason)
        : std::runtime_error(path + ": " + reason), m_path(std::move(path)),
          m_reason(std::move(reason)) {}

    // The file as the user named it ("standard input" for a stream).
    const std::string& path() const noexcept { return m_path; }
    // What went wrong, in the operating system's words.
    const std::string& reason() const noexcept { return m_reason; }

private:
    std::string m_path;
    std::string m_reason;
};

// Throws a ChannelError for `path` with the reason that errno gives.
[[noreturn]] void throwSystemError(const std::string& path, int errorNumber);

}  // namespace detagger
