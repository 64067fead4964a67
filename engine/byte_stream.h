// Where a channel's bytes come from and go to. A channel calls these only to
// refill or flush its buffer, so the cost of the virtual call is paid once per
// buffer, never per byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace detagger {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next bytes of the input, at most `maxSize` of them, valid until the
    // next call; empty only at the end of the input. A source hands out its
    // own storage, so a mapped file or a string in memory is never copied.
    // Throws ChannelError on a read error.
    virtual std::string_view next(std::size_t maxSize) = 0;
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
