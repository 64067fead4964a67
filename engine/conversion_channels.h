// The two channels of a conversion.
//
// Bytes in, bytes out: the input is read as it is stored and the output is
// written exactly as passed in; line ends appear only where writeLine puts
// them or where the input has them. Both channels are buffered; the sources
// and sinks behind them are called only to refill or flush a whole buffer,
// and every failure there surfaces as a ChannelError naming the file.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_stream.h"
#include "io/channel_error.h"
#include "io/file_stream.h"

namespace detagger {

class ConversionChannels {
public:
    // Large buffers halve the system time of small ones; tests pass tiny
    // sizes so that every construct gets split across a refill.
    static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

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

    // For an engine that reads and writes whole pieces itself: the source,
    // while nothing of it has been read through the channel yet (null
    // otherwise), and the sink, after everything buffered has gone to it.
    ByteSource* untouchedInput() noexcept { return m_inputStarted ? nullptr : m_source.get(); }
    ByteSink& flushedOutput();

    // True when no byte remains to be read. May refill the buffer, so it can
    // throw a read error.
    bool atEnd() {
        return m_readPos == m_window.size() && !refill();
    }
    // Reads the next byte. Callers test atEnd first.
    char readChar() { return m_window[m_readPos++]; }

    void write(char c) {
        if (m_writePos == m_output.size()) {
            flush();
        }
        m_output[m_writePos++] = c;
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

    // Bulk access for the fast conversion path. unread() is the rest of the
    // current input window (the next window when it is used up; empty only
    // at the end of the input); consume() marks bytes of it as read.
    std::string_view unread() {
        if (m_readPos == m_window.size()) {
            refill();
        }
        return m_window.substr(m_readPos);
    }
    void consume(std::size_t count) { m_readPos += count; }
    // Room for `size` more output bytes at the returned cursor; the caller
    // writes there directly and hands the advanced cursor to commitOutput.
    char* reserveOutput(std::size_t size) {
        if (m_output.size() - m_writePos < size) {
            makeRoom(size);
        }
        return m_output.data() + m_writePos;
    }
    void commitOutput(const char* cursor) {
        m_writePos = static_cast<std::size_t>(cursor - m_output.data());
    }

private:
    bool refill();
    void flush();
    void writeSlow(std::string_view text);
    void makeRoom(std::size_t size);

    std::size_t m_bufferSize;
    std::string_view m_window;
    std::size_t m_readPos = 0;
    std::vector<char> m_output;
    std::size_t m_writePos = 0;
    std::unique_ptr<ByteSource> m_source;
    std::unique_ptr<ByteSink> m_sink;
    bool m_inputStarted = false;
};

}  // namespace detagger
