// The input of the parallel run, cut into chunks of one size. A source that
// can read anywhere is read by position, each chunk on the thread that asks
// for it, all at once; any other is read in order, each chunk waiting its
// turn, so that the threads still read while others convert.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace detagger {

class ByteSource;

class ChunkReader {
public:
    ChunkReader(ByteSource& source, std::size_t chunkSize);
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    std::size_t chunkSize() const noexcept { return m_chunkSize; }
    // Whether the chunks are read by position.
    bool positioned() const noexcept { return m_positioned; }

    // Reads chunk `number` (each one once) into `data`, which has room for
    // a chunk; returns its length, less than a chunk only where the input
    // ends. In order, a chunk is read once the one before it has been; past
    // the end of the input, and after stop(), it is empty. Throws
    // ChannelError when the read fails; the chunks after it are then empty.
    std::size_t read(std::uint64_t number, char* data);

    // Every read still waiting for its turn returns at once, empty.
    void stop();

private:
    ByteSource& m_source;
    const std::size_t m_chunkSize;
    const bool m_positioned;

    // Reading in order.
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::uint64_t m_nextToRead = 0;
    bool m_ended = false;
    bool m_stopping = false;
};

}  // namespace detagger
