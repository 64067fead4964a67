// Files through the operating system's own descriptors: a buffered channel
// needs nothing more, and errno carries the reason for every failure.
//
// The input is copied into a buffer of our own by plain reads rather than
// mapped: a mapped page that vanishes (the file was cut short by another
// program) or cannot be read (a device error) would kill the process with a
// signal, where a read simply fails or ends. The copy costs a few percent of
// a conversion: mapped, a 256 MiB page converted on one core in 6-12 % less
// time (warm cache, with or without MAP_POPULATE). Mapping was left out for
// want of a way to make it as safe as the reads: a cut past a page that
// was mapped could only be survived by a handler for the process's SIGBUS
// (which the window's toolkit and any host program share) putting a page
// of zeros in its place; and a cut inside a page raises no signal at all,
// its tail simply reads as zeros, so only the file's size after each piece
// could tell, and it cannot tell a cut that came before a piece was
// converted from one that came after, which the reads convert whole.

#include "io/file_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <system_error>

#include "io/aligned_buffer.h"
#include "io/channel_error.h"
#include "io/file_descriptor.h"
#include "io/utf8_path.h"

namespace detagger {

namespace {

std::optional<FileIdentity> identityOf(int fd) {
    if (fd < 0) {
        return std::nullopt;
    }
    if (const std::optional<IdentifiedFile> file = identifyDescriptor(fd); file && file->kind == FileKind::Regular) {
        return file->identity;
    }
    return std::nullopt;
}

class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::string name, bool owned) : m_fd(fd), m_name(std::move(name)), m_owned(owned) {
        unsigned long long remaining = 0;
        if (descriptor::regularFileRemaining(fd, remaining, m_start)) {
            m_expected = remaining;
        }
    }
    ~FileSource() override {
        if (m_owned) {
            descriptor::closeQuietly(m_fd);
        }
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::string_view next(std::size_t maxSize) override {
        if (m_buffer.size() < maxSize) {
            m_buffer.allocate(maxSize);
        }
        const std::size_t n = descriptor::readSome(m_fd, m_buffer.data(), maxSize, m_name);
        m_bytesRead += n;
        if (n == 0) {
            checkCompleteAt(m_bytesRead);
        }
        return {m_buffer.data(), n};
    }

    std::size_t read(char* data, std::size_t size) override {
        std::size_t filled = 0;
        while (filled < size) {
            const std::size_t n = descriptor::readSome(m_fd, data + filled, size - filled, m_name);
            if (n == 0) {
                checkCompleteAt(m_bytesRead + filled);
                break;
            }
            filled += n;
        }
        m_bytesRead += filled;
        return filled;
    }

    bool canReadAt() const override { return m_expected.has_value() && descriptor::canReadAt(); }
    std::size_t readAt(std::uint64_t offset, char* data, std::size_t size) override {
        std::size_t filled = 0;
        while (filled < size) {
            const std::size_t n = descriptor::readSomeAt(m_fd, data + filled, size - filled, m_start + offset + filled,
                                                         m_name);
            if (n == 0) {
                checkCompleteAt(offset + filled);
                break;
            }
            filled += n;
        }
        return filled;
    }
    std::optional<std::uint64_t> sizeAtOpen() const override { return m_expected; }
    const std::string& name() const override { return m_name; }
    std::optional<FileIdentity> identity() const override { return identityOf(m_fd); }

private:
    // The system's size can be 0 for files it makes up on reading, so only
    // the reads tell where a file ends. A regular file that ends before the
    // size it had when it was opened was cut short under us: what was read
    // is not the document, and no conversion of it may pass for one.
    void checkCompleteAt(unsigned long long end) const {
        if (m_expected && end < *m_expected) {
            throw ChannelError(m_name, FileOperation::Reading, "the file changed while it was read");
        }
    }

    int m_fd;
    std::string m_name;
    bool m_owned;
    unsigned long long m_start = 0;
    // What a regular file held from its position onwards when it was opened.
    std::optional<unsigned long long> m_expected;
    unsigned long long m_bytesRead = 0;
    AlignedBuffer m_buffer;
};

class FileSink final : public ByteSink {
public:
    FileSink(int fd, std::string name, bool owned, Durability durability)
        : m_fd(fd), m_name(std::move(name)), m_owned(owned), m_durability(durability) {}
    ~FileSink() override {
        if (m_owned && m_fd >= 0) {
            descriptor::closeQuietly(m_fd);
        }
    }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void write(const char* data, std::size_t size) override { descriptor::writeAll(m_fd, data, size, m_name); }

    std::optional<FileIdentity> identity() const override { return identityOf(m_fd); }

    void close() override {
        if (m_fd < 0) {
            return;
        }
        const int fd = m_fd;
        m_fd = -1;
        if (m_durability == Durability::Synced) {
            try {
                descriptor::sync(fd, m_name);
                // A sink it owns was opened by its path, which the open may
                // have just created: the name is waited for as the bytes are.
                if (m_owned) {
                    descriptor::syncName(fd, m_name);
                }
            } catch (const ChannelError&) {
                if (m_owned) {
                    descriptor::closeQuietly(fd);
                }
                throw;
            }
        }
        if (m_owned) {
            descriptor::close(fd, m_name);
        }
    }
    const std::string& name() const override { return m_name; }

private:
    int m_fd;
    std::string m_name;
    bool m_owned;
    Durability m_durability;
};

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path) {
    return std::make_unique<FileSource>(descriptor::open(path, O_RDONLY, FileOperation::OpenForReading), path, true);
}

std::unique_ptr<ByteSource> openFileSourceWithoutWaiting(const std::string& path) {
    const int fd = descriptor::tryOpenWithoutWaiting(path);
    if (fd < 0) {
        throwSystemError(path, FileOperation::OpenForReading, -fd);
    }
    return std::make_unique<FileSource>(fd, path, true);
}

std::unique_ptr<ByteSource> openFileSourceRefusingPipes(const std::string& path) {
    const int fd = descriptor::tryOpenWithoutWaiting(path);
    if (fd < 0) {
        throwSystemError(path, FileOperation::OpenForReading, -fd);
    }
    if (descriptor::isPipe(fd)) {
        descriptor::closeQuietly(fd);
        throw ChannelError(path, FileOperation::OpenForReading, kPipeRefused);
    }
    return std::make_unique<FileSource>(fd, path, true);
}

std::unique_ptr<ByteSink> openFileSinkRefusingPipes(const std::string& path, Durability durability) {
    const int fd = descriptor::tryOpenForWritingWithoutWaiting(path);
    std::error_code ignored;
    if (fd == -ENXIO && std::filesystem::is_fifo(filePath(path), ignored)) {
        throw ChannelError(path, FileOperation::OpenForWriting, kPipeRefused);  // a FIFO that nobody reads
    }
    if (fd < 0) {
        throwSystemError(path, FileOperation::OpenForWriting, -fd);
    }
    if (descriptor::isPipe(fd)) {
        descriptor::closeQuietly(fd);
        throw ChannelError(path, FileOperation::OpenForWriting, kPipeRefused);
    }
    return std::make_unique<FileSink>(fd, path, true, durability);
}

std::unique_ptr<ByteSource> openPlannedFileSource(const std::string& path, const FileIdentity& planned) {
    auto source = openFileSourceWithoutWaiting(path);
    if (source->identity() != planned) {
        throw ChannelError(path, FileOperation::OpenForReading, "it was replaced after its folder was read");
    }
    return source;
}

std::unique_ptr<ByteSink> openFileSink(const std::string& path, Durability durability) {
    return std::make_unique<FileSink>(
        descriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, FileOperation::OpenForWriting), path, true, durability);
}

std::unique_ptr<ByteSink> descriptorSink(int fd, std::string name, Durability durability) {
    return std::make_unique<FileSink>(fd, std::move(name), true, durability);
}

std::unique_ptr<ByteSource> standardInputSource() {
    descriptor::useBinaryMode(0);
    return std::make_unique<FileSource>(descriptor::standardStream(0), "standard input", false);
}

std::unique_ptr<ByteSink> standardOutputSink(Durability durability) {
    descriptor::useBinaryMode(1);
    return std::make_unique<FileSink>(descriptor::standardStream(1), "standard output", false, durability);
}

}  // namespace detagger
