// Files through the operating system's own descriptors: a buffered channel
// needs nothing more, and errno carries the reason for every failure.

#include "file_stream.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#define DETAGGER_READ ::_read
#define DETAGGER_WRITE ::_write
#define DETAGGER_CLOSE ::_close
#else
#include <sys/mman.h>
#include <sys/stat.h>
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

    std::string_view next(std::size_t maxSize) override {
        if (m_buffer.size() < maxSize) {
            m_buffer.resize(maxSize);
        }
        const auto wanted = static_cast<IoSize>(maxSize < kMaxIo ? maxSize : kMaxIo);
        for (;;) {
            const auto n = DETAGGER_READ(m_fd, m_buffer.data(), wanted);
            if (n >= 0) {
                return {m_buffer.data(), static_cast<std::size_t>(n)};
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
    std::vector<char> m_buffer;
};

#ifndef _WIN32
// A regular file is read through a sliding window mapped straight from the
// page cache, which saves copying every byte into a buffer of our own. Only
// one window is mapped at a time, so memory stays that of one window.
class MappedFileSource final : public ByteSource {
public:
    MappedFileSource(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
    ~MappedFileSource() override {
        unmap();
        ::close(m_fd);
    }
    MappedFileSource(const MappedFileSource&) = delete;
    MappedFileSource& operator=(const MappedFileSource&) = delete;

    std::string_view next(std::size_t maxSize) override {
        unmap();
        struct stat info {};
        if (::fstat(m_fd, &info) != 0) {
            throwSystemError(m_name, errno);
        }
        // The size is read afresh for every window: a file that shrank since
        // the last one ends there instead of faulting past its end.
        const auto size = static_cast<std::uint64_t>(info.st_size);
        if (m_offset >= size) {
            return {};
        }
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(maxSize, size - m_offset));
        // Windows start at page boundaries; callers asking for odd sizes
        // (tests that split every construct) get plain reads instead.
        if (maxSize % static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) != 0) {
            return readAt(length);
        }
        void* start = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, m_fd,
                             static_cast<off_t>(m_offset));
        if (start == MAP_FAILED) {
            return readAt(length);
        }
        m_map = static_cast<const char*>(start);
        m_mapLength = length;
        // A page the system could not bring in (a device or network error)
        // would fault when touched; plain reads report such errors instead.
        if (!allResident()) {
            unmap();
            return readAt(length);
        }
        m_offset += length;
        return {m_map, length};
    }
    const std::string& name() const override { return m_name; }

private:
    std::string_view readAt(std::size_t length) {
        m_buffer.resize(length);
        for (;;) {
            const auto n = ::pread(m_fd, m_buffer.data(), length, static_cast<off_t>(m_offset));
            if (n >= 0) {
                m_offset += static_cast<std::uint64_t>(n);
                return {m_buffer.data(), static_cast<std::size_t>(n)};
            }
            if (errno != EINTR) {
                throwSystemError(m_name, errno);
            }
        }
    }

    bool allResident() {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        m_residency.resize((m_mapLength + page - 1) / page);
        if (::mincore(const_cast<char*>(m_map), m_mapLength, m_residency.data()) != 0) {
            return false;
        }
        for (unsigned char pageState : m_residency) {
            if ((pageState & 1) == 0) {
                return false;
            }
        }
        return true;
    }

    void unmap() {
        if (m_map != nullptr) {
            ::munmap(const_cast<char*>(m_map), m_mapLength);
            m_map = nullptr;
        }
    }

    int m_fd;
    std::string m_name;
    std::uint64_t m_offset = 0;
    const char* m_map = nullptr;
    std::size_t m_mapLength = 0;
    std::vector<char> m_buffer;
    std::vector<unsigned char> m_residency;
};
#endif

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
    const int fd = openDescriptor(path, O_RDONLY);
#ifndef _WIN32
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        return std::make_unique<MappedFileSource>(fd, path);
    }
#endif
    return std::make_unique<FileSource>(fd, path, true);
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
