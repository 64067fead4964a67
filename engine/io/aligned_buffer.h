// Storage for the bytes that read(), pread() and write() move: it starts on a
// page boundary and is left uninitialised.
//
// Large blocks from `new char[]` come straight from the system with a small
// header in front, so they start a few bytes past a page boundary, and the
// system copies into and out of such a buffer at half the speed of an
// aligned one. Pages cost nothing until they are first written, so room for
// the worst case of output is free where it goes unused.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace detagger {

class AlignedBuffer {
public:
    // A page; buffers smaller than one (the tests' tiny ones) start on a
    // cache line instead, and do not take a page each.
    static constexpr std::size_t kAlignment = 4096;
    static constexpr std::size_t kSmallAlignment = 64;

    AlignedBuffer() = default;
    explicit AlignedBuffer(std::size_t size) { allocate(size); }
    ~AlignedBuffer() { release(); }
    AlignedBuffer(AlignedBuffer&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
        other.m_data = nullptr;
        other.m_size = 0;
    }
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept {
        if (this != &other) {
            release();
            m_data = other.m_data;
            m_size = other.m_size;
            other.m_data = nullptr;
            other.m_size = 0;
        }
        return *this;
    }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    // Replaces the storage with `size` bytes of undefined content.
    void allocate(std::size_t size) {
        release();
        if (size > 0) {
            m_data = static_cast<char*>(::operator new(size, alignmentFor(size)));
            m_size = size;
        }
    }
    // Grows to `size` bytes when smaller, keeping the first `keep` bytes.
    void grow(std::size_t size, std::size_t keep) {
        if (size <= m_size) {
            return;
        }
        AlignedBuffer larger(size);
        if (keep > 0) {
            std::memcpy(larger.m_data, m_data, keep);
        }
        *this = std::move(larger);
    }

    char* data() const noexcept { return m_data; }
    std::size_t size() const noexcept { return m_size; }

private:
    static std::align_val_t alignmentFor(std::size_t size) noexcept {
        return std::align_val_t{size >= kAlignment ? kAlignment : kSmallAlignment};
    }

    void release() noexcept {
        if (m_data != nullptr) {
            ::operator delete(m_data, alignmentFor(m_size));
            m_data = nullptr;
            m_size = 0;
        }
    }

    char* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace detagger
