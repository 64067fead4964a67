/*
 * Hands out chunks by offset without a lock, or through a turnstile on a shared counter when the
 * source can only be read in sequence.
 */
#include "parallel/chunk_reader.h"

#include "io/byte_stream.h"

namespace detagger {

ChunkReader::ChunkReader(ByteSource& source, std::size_t chunkSize)
    : m_source(source), m_chunkSize(chunkSize), m_positioned(source.canReadAt()) {}

std::size_t ChunkReader::read(std::uint64_t number, char* data) {
    if (m_positioned) {
        return m_source.readAt(number * m_chunkSize, data, m_chunkSize);
    }
    std::unique_lock lock(m_mutex);
    m_turn.wait(lock, [&] { return m_stopping || m_nextToRead == number; });
    std::size_t length = 0;
    try {
        if (!m_stopping && !m_ended) {
            length = m_source.read(data, m_chunkSize);
        }
    } catch (...) {
        m_ended = true;
        // A failed read still passes the turn on; otherwise the threads waiting for later chunks
        // would sleep until stop().
        ++m_nextToRead;
        m_turn.notify_all();
        throw;
    }
    m_ended = m_ended || length < m_chunkSize;
    ++m_nextToRead;
    m_turn.notify_all();
    return length;
}

void ChunkReader::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_turn.notify_all();
}

}  // namespace detagger
