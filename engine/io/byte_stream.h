// Where a channel's bytes come from and go to. A channel calls these only to
// refill or flush its buffer, so the cost of the virtual call is paid once per
// buffer, never per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "io/file_identity.h"

namespace detagger {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next bytes of the input, at most `maxSize` of them, valid until the
    // next call; empty only at the end of the input. A source hands out its
    // own storage, so a string in memory is never copied.
    // Throws ChannelError on a read error.
    virtual std::string_view next(std::size_t maxSize) = 0;
    // The next bytes of the input into the caller's buffer: fills it unless
    // the input ends first; 0 only at the end.
    virtual std::size_t read(char* data, std::size_t size) {
        std::size_t filled = 0;
        while (filled < size) {
            const std::string_view bytes = next(size - filled);
            if (bytes.empty()) {
                break;
            }
            std::memcpy(data + filled, bytes.data(), bytes.size());
            filled += bytes.size();
        }
        return filled;
    }
    // Sources that can read anywhere (a regular file, memory) let several
    // threads each read a chunk of their own. Offsets count from where the
    // source stood when it was opened; a read fills the buffer unless the
    // input ends first. Used instead of next() and read(), never mixed.
    virtual bool canReadAt() const { return false; }
    virtual std::size_t readAt(std::uint64_t offset, char* data, std::size_t size) {
        (void)offset;
        (void)data;
        (void)size;
        return 0;
    }
    // How many bytes the input held when it was opened, where the source
    // can tell; a regular file's size can be 0 while it holds more.
    virtual std::optional<std::uint64_t> sizeAtOpen() const { return std::nullopt; }
    // The name used in error messages.
    virtual const std::string& name() const = 0;
    // The file the source reads, where it is one.
    virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all `size` bytes or throws ChannelError.
    virtual void write(const char* data, std::size_t size) = 0;
    // Makes the bytes durable as far as the sink can tell and releases it;
    // throws ChannelError when the data may not all have arrived. A sink
    // destroyed without a successful close abandons its output.
    virtual void close() = 0;
    virtual const std::string& name() const = 0;
    // The file the sink writes, where it is one.
    virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
};

}  // namespace detagger
