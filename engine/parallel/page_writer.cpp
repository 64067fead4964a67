#include "parallel/page_writer.h"

#include <cstring>

#include "io/byte_stream.h"

namespace detagger {

PageWriter::PageWriter(ByteSink& sink, std::uint64_t position)
    : m_sink(sink), m_position(position), m_carry(kCarryRoom) {}

void PageWriter::write(const char* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    if (size <= kCarryRoom - m_carried) {
        std::memcpy(m_carry.data() + m_carried, data, size);
        m_carried += size;
        return;
    }
    // Up to the next page boundary past the carried bytes, so that they go
    // out in one write that ends on it.
    const std::size_t offset = static_cast<std::size_t>((m_position + m_carried) % kPage);
    const std::size_t toBoundary = offset == 0 ? 0 : kPage - offset;
    if (m_carried + toBoundary > kCarryRoom) {
        // The carry is too full to take the rest of its last page: it goes
        // out as it is, and these bytes are cut from where it left off.
        writeCarried();
        write(data, size);
        return;
    }
    std::memcpy(m_carry.data() + m_carried, data, toBoundary);
    m_carried += toBoundary;
    data += toBoundary;
    size -= toBoundary;
    writeCarried();
    const std::size_t whole = size - size % kPage;
    if (whole > 0) {
        m_sink.write(data, whole);
        m_position += whole;
    }
    std::memcpy(m_carry.data(), data + whole, size - whole);
    m_carried = size - whole;
}

void PageWriter::flush() { writeCarried(); }

void PageWriter::writeCarried() {
    if (m_carried > 0) {
        const std::size_t carried = m_carried;
        m_carried = 0;
        m_sink.write(m_carry.data(), carried);
        m_position += carried;
    }
}

}  // namespace detagger
