// Where a channel's bytes come from and go to. A channel calls these only to
// refill or flush its buffer, so the cost of the virtual call is paid once per
// buffer, never per byte.
#pragma once

#include <cstddef>
#include <string>

namespace detagger {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `capacity` bytes; returns 0 only at the end of the input.
    // Throws ChannelError on a read error.
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
    // The name used in error messages.
    virtual const std::string& name() const = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all `size` bytes or throws ChannelError.
    virtual void write(const char* data, std::size_t size) = 0;
    // Makes the bytes durable as far as the sink can tell and releases it;
    // throws ChannelError when the data may not all have arrived.
    virtual void close() = 0;
    virtual const std::string& name() const = 0;
};

}  // namespace detagger
