// The two channels of a conversion.
//
// Bytes in, bytes out: the input is read as it is stored and the output is
// written exactly as passed in; line ends appear only where writeLine puts
// them or where the input has them. Byte by byte (the header, the
// reference), both go through a buffer; the conversion runs then take whole
// chunks, reading on where the byte reads stopped and writing into the same
// output buffer, or, for output made on other threads, to the sink after
// it. Every failure surfaces as a ChannelError naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/aligned_buffer.h"
#include "io/byte_stream.h"
#include "io/channel_error.h"
#include "io/file_stream.h"
#include "run_plan.h"

namespace detagger {

class ConversionChannels {
public:
    // The byte-by-byte reads and writes go through buffers of this size; a
    // run's chunk of the same size then fits the output buffer without
    // growing it. Tests pass tiny sizes so that every construct gets split
    // across a refill.
    static constexpr std::size_t kDefaultBufferSize = kDefaultChunkSize;

    explicit ConversionChannels(std::size_t bufferSize = kDefaultBufferSize);
    // Discards an output that is still open: one that was never closed
    // belongs to a run that did not complete.
    ~ConversionChannels();
    ConversionChannels(const ConversionChannels&) = delete;
    ConversionChannels& operator=(const ConversionChannels&) = delete;

    // Opens the file for reading, positioned at its first byte. An input that
    // is already open is closed first.
    void openInput(const std::string& path);
    // Creates the file, or truncates it to empty, for writing. An output that
    // is already open is closed first (and flushed).
    void openOutput(const std::string& path, Durability durability = Durability::Buffered);
    // The same for any source or sink: standard streams, memory.
    void attachInput(std::unique_ptr<ByteSource> source);
    void attachOutput(std::unique_ptr<ByteSink> sink);

    // Closing a channel that is not open does nothing.
    void closeInput() noexcept;
    // Flushes and closes; throws when the output may not all have arrived.
    // The channel counts as closed afterwards either way.
    void closeOutput();
    // Drops what is still buffered and releases the sink without closing it
    // properly, for a run that failed: a sink that writes under a temporary
    // name then removes its file instead of putting it in place.
    void discardOutput() noexcept;

    bool inputOpen() const noexcept { return m_source != nullptr; }
    bool outputOpen() const noexcept { return m_sink != nullptr; }

    // Byte by byte. atEnd is true when no byte remains to be read; it may
    // refill the buffer, so it can throw a read error.
    bool atEnd() {
        return m_readPos == m_buffered.size() && !refill();
    }
    // Reads the next byte. Callers test atEnd first.
    char readChar() { return m_buffered[m_readPos++]; }

    void write(char c) {
        if (m_writePos == m_output.size()) {
            flush();
        }
        m_output.data()[m_writePos++] = c;
    }
    void write(std::string_view text) {
        if (text.empty()) {
            return;  // an empty view may carry no address to copy from
        }
        if (text.size() <= m_output.size() - m_writePos) {
            std::memcpy(m_output.data() + m_writePos, text.data(), text.size());
            m_writePos += text.size();
        } else {
            writeSlow(text);
        }
    }
    // The text, then CR LF.
    void writeLine(std::string_view text = {});

    // Whole chunks, for the conversion runs. input() reads on from where
    // the reads above stopped (the rest of what they buffered, then the
    // source), and by position only while nothing has been read. Output is written
    // in place: reserveOutput gives room for `size` more bytes at the
    // returned cursor, commitOutput moves past what was written there. A
    // run whose chunks are made elsewhere, too large to copy, writes them
    // to output(): the sink itself, once the buffer has gone to it (throws
    // when no output is open); it never closes it.
    ByteSource& input() noexcept { return m_rest; }
    std::size_t bufferSize() const noexcept { return m_bufferSize; }
    char* reserveOutput(std::size_t size) {
        if (m_output.size() - m_writePos < size) {
            makeRoom(size);
        }
        return m_output.data() + m_writePos;
    }
    void commitOutput(const char* cursor) {
        m_writePos = static_cast<std::size_t>(cursor - m_output.data());
    }
    ByteSink& output();
    // How many bytes have gone to the output so far, where a run that
    // writes to output() starts.
    std::uint64_t outputWritten() const noexcept { return m_written; }

private:
    // The input as a source of its own: what is left of the buffer first.
    class Rest final : public ByteSource {
    public:
        explicit Rest(ConversionChannels& channels) : m_channels(channels) {}
        std::string_view next(std::size_t maxSize) override;
        std::size_t read(char* data, std::size_t size) override;
        bool canReadAt() const override;
        std::size_t readAt(std::uint64_t offset, char* data, std::size_t size) override;
        std::optional<std::uint64_t> sizeAtOpen() const override;
        const std::string& name() const override;

    private:
        ConversionChannels& m_channels;
    };

    bool refill();
    void flush();
    void writeSlow(std::string_view text);
    void makeRoom(std::size_t size);

    std::size_t m_bufferSize;
    std::string_view m_buffered;
    std::size_t m_readPos = 0;
    AlignedBuffer m_output;
    std::size_t m_writePos = 0;
    std::uint64_t m_written = 0;
    std::unique_ptr<ByteSource> m_source;
    std::unique_ptr<ByteSink> m_sink;
    bool m_inputStarted = false;
    Rest m_rest{*this};
};

}  // namespace detagger
