// The in-order output of the parallel run, written so that every write but
// the first and the last starts and ends on a page boundary of the file.
//
// A chunk's output has whatever length its bytes give, so writing each as
// it comes leaves every write starting and ending inside a page, and the
// system pays for those part-pages on every write. Here the bytes up to
// the next page boundary and the tail past the last one are carried in a
// small buffer of our own; the whole pages between go straight from the
// caller's memory. Small writes (a chunk's resolved head) only join the
// carried bytes, so a chunk costs no more writes than before. The bytes
// reach the sink in the order given, unchanged; only the cuts move.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/aligned_buffer.h"

namespace detagger {

class ByteSink;

class PageWriter {
public:
    // A page of the file, and the room for the bytes carried between writes.
    static constexpr std::size_t kPage = AlignedBuffer::kAlignment;
    static constexpr std::size_t kCarryRoom = 16 * kPage;

    // `position`: how many bytes the sink holds already, so that the first
    // write ends on a page boundary of the file.
    PageWriter(ByteSink& sink, std::uint64_t position);
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Throws ChannelError when a write fails.
    void write(const char* data, std::size_t size);
    // Writes what is carried; the sink then holds every byte given.
    void flush();

private:
    void writeCarried();

    ByteSink& m_sink;
    // Where the first carried byte goes in the file.
    std::uint64_t m_position;
    AlignedBuffer m_carry;
    std::size_t m_carried = 0;
};

}  // namespace detagger
