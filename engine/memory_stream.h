// In-memory byte source and sink, for callers that convert text they already
// hold (the tests, the fuzz target and the benchmark among them).
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "byte_stream.h"

namespace detagger {

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes, std::string name = "memory")
        : m_bytes(bytes), m_name(std::move(name)) {}

    std::size_t read(char* buffer, std::size_t capacity) override {
        const std::size_t n = std::min(capacity, m_bytes.size() - m_position);
        if (n > 0) {
            std::memcpy(buffer, m_bytes.data() + m_position, n);
        }
        m_position += n;
        return n;
    }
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
