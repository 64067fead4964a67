// Files through the operating system's own descriptors: a buffered channel
// needs nothing more, and errno carries the reason for every failure.

#include "file_stream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#define DETAGGER_READ ::_read
#define DETAGGER_WRITE ::_write
#define DETAGGER_CLOSE ::_close
#else
#include <unistd.h>
#define DETAGGER_READ ::read
#define DETAGGER_WRITE ::write
#define DETAGGER_CLOSE ::close
#endif

#include "channel_error.h"

namespace detagger {

void throwSystemError(const std::string& path, int errorNumber) {
    throw ChannelError(path, std::strerror(errorNumber));
}

namespace {

#ifdef _WIN32
constexpr int kBinary = _O_BINARY;
using IoSize = unsigned int;
#else
constexpr int kBinary = 0;
using IoSize = std::size_t;
#endif

// Keeps a single read or write within what every platform accepts in one call.
constexpr std::size_t kMaxIo = std::size_t{1} << 30;

int openDescriptor(const std::string& path, int flags) {
    for (;;) {
#ifdef _WIN32
        const int fd = ::_open(path.c_str(), flags | kBinary, _S_IREAD | _S_IWRITE);
#else
        const int fd = ::open(path.c_str(), flags | kBinary | O_CLOEXEC, 0666);
#endif
        if (fd >= 0) {
            return fd;
        }
        if (errno != EINTR) {
            throwSystemError(path, errno);
        }
    }
}

class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::string name, bool owned) : m_fd(fd), m_name(std::move(name)), m_owned(owned) {}
    ~FileSource() override {
        if (m_owned) {
            DETAGGER_CLOSE(m_fd);
        }
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::size_t read(char* buffer, std::size_t capacity) override {
        const auto wanted = static_cast<IoSize>(capacity < kMaxIo ? capacity : kMaxIo);
        for (;;) {
            const auto n = DETAGGER_READ(m_fd, buffer, wanted);
            if (n >= 0) {
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                throwSystemError(m_name, errno);
            }
        }
    }
    const std::string& name() const override { return m_name; }

private:
    int m_fd;
    std::string m_name;
    bool m_owned;
};

class FileSink final : public ByteSink {
public:
    FileSink(int fd, std::string name, bool owned) : m_fd(fd), m_name(std::move(name)), m_owned(owned) {}
    ~FileSink() override {
        if (m_owned && m_fd >= 0) {
            DETAGGER_CLOSE(m_fd);
        }
    }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void write(const char* data, std::size_t size) override {
        while (size > 0) {
            const auto chunk = static_cast<IoSize>(size < kMaxIo ? size : kMaxIo);
            const auto n = DETAGGER_WRITE(m_fd, data, chunk);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throwSystemError(m_name, errno);
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    // A close can be the first place a full disk or a network file reports
    // that buffered data never arrived, so its result counts.
    void close() override {
        if (!m_owned || m_fd < 0) {
            return;
        }
        const int fd = m_fd;
        m_fd = -1;
        if (DETAGGER_CLOSE(fd) != 0 && errno != EINTR) {
            throwSystemError(m_name, errno);
        }
    }
    const std::string& name() const override { return m_name; }

private:
    int m_fd;
    std::string m_name;
    bool m_owned;
};

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path) {
    return std::make_unique<FileSource>(openDescriptor(path, O_RDONLY), path, true);
}

std::unique_ptr<ByteSink> openFileSink(const std::string& path) {
    return std::make_unique<FileSink>(openDescriptor(path, O_WRONLY | O_CREAT | O_TRUNC), path, true);
}

std::unique_ptr<ByteSource> standardInputSource() {
#ifdef _WIN32
    ::_setmode(0, _O_BINARY);
#endif
    return std::make_unique<FileSource>(0, "standard input", false);
}

std::unique_ptr<ByteSink> standardOutputSink() {
#ifdef _WIN32
    ::_setmode(1, _O_BINARY);
#endif
    return std::make_unique<FileSink>(1, "standard output", false);
}

}  // namespace detagger
