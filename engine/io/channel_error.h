// The one error the engine reports: a file that could not be opened, read,
// written or closed, with its path, what was being done and the operating
// system's reason.
#pragma once

#include <stdexcept>
#include <string>

namespace detagger {

enum class FileOperation {
    OpenForReading,
    OpenForWriting,
    CreatingTemporaryBeside,  // the file that is to replace OUTPUT once complete
    Reading,
    Writing,
    Closing,
};

// "open ... for reading", "write", ...: what was being done, as a verb
// phrase around the file's name ("cannot " + phrase), given as it is shown.
std::string describe(FileOperation operation, const std::string& shownName);

// The phrase for what a ChannelError says: the operation and the file's
// name, quoted where it holds a control character.
std::string describeFile(FileOperation operation, const std::string& path);

class ChannelError : public std::runtime_error {
public:
    ChannelError(std::string path, FileOperation operation, std::string reason)
        : std::runtime_error(describeFile(operation, path) + ": " + reason), m_path(std::move(path)),
          m_operation(operation), m_reason(std::move(reason)) {}

    // The file as the user named it ("standard input" for a stream).
    const std::string& path() const noexcept { return m_path; }
    FileOperation operation() const noexcept { return m_operation; }
    // What went wrong, in the operating system's words.
    const std::string& reason() const noexcept { return m_reason; }

private:
    std::string m_path;
    FileOperation m_operation;
    std::string m_reason;
};

// Throws a ChannelError for `path` with the reason that errno gives.
[[noreturn]] void throwSystemError(const std::string& path, FileOperation operation, int errorNumber);

}  // namespace detagger
