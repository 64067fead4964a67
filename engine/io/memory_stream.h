// In-memory byte source and sink, for callers that convert text they already
// hold (the tests, the fuzz target and the benchmark among them).
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "io/byte_stream.h"

namespace detagger {

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes, std::string name = "memory")
        : m_bytes(bytes), m_name(std::move(name)) {}

    std::string_view next(std::size_t maxSize) override {
        const std::string_view bytes = m_bytes.substr(m_position, maxSize);
        m_position += bytes.size();
        return bytes;
    }
    bool canReadAt() const override { return true; }
    std::size_t readAt(std::uint64_t offset, char* data, std::size_t size) override {
        if (offset >= m_bytes.size()) {
            return 0;
        }
        const std::string_view bytes = m_bytes.substr(static_cast<std::size_t>(offset), size);
        std::memcpy(data, bytes.data(), bytes.size());
        return bytes.size();
    }
    std::optional<std::uint64_t> sizeAtOpen() const override { return m_bytes.size(); }
    const std::string& name() const override { return m_name; }

private:
    std::string_view m_bytes;
    std::size_t m_position = 0;
    std::string m_name;
};

// Appends everything written to a string that the caller owns.
class MemorySink final : public ByteSink {
public:
    explicit MemorySink(std::string& target, std::string name = "memory")
        : m_target(target), m_name(std::move(name)) {}

    void write(const char* data, std::size_t size) override { m_target.append(data, size); }
    void close() override {}
    const std::string& name() const override { return m_name; }

private:
    std::string& m_target;
    std::string m_name;
};

}  // namespace detagger
