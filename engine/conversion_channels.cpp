// The buffers of the byte-by-byte use, and the input as the runs read it on.
#include "conversion_channels.h"

namespace detagger {

namespace {
const std::string kNoFile = "(no file)";
}

// A size of zero becomes 1, because writeSlow needs room for a byte after each flush to get
// anywhere.
ConversionChannels::ConversionChannels(std::size_t bufferSize)
    : m_bufferSize(bufferSize == 0 ? 1 : bufferSize), m_output(m_bufferSize) {}

// Output still buffered is dropped here, not written: closeOutput can throw, which a destructor
// must not. Callers who want the bytes call closeOutput first.
ConversionChannels::~ConversionChannels() {
    closeInput();
    discardOutput();
}

void ConversionChannels::openInput(const std::string& path) {
    // Closing comes before opening, so when the new file cannot be opened the channel is left
    // closed, not on the old input.
    closeInput();
    attachInput(openFileSource(path));
}

void ConversionChannels::openOutput(const std::string& path, Durability durability) {
    closeOutput();
    attachOutput(openFileSink(path, durability));
}

void ConversionChannels::attachInput(std::unique_ptr<ByteSource> source) {
    closeInput();
    m_source = std::move(source);
}

void ConversionChannels::attachOutput(std::unique_ptr<ByteSink> sink) {
    closeOutput();
    m_sink = std::move(sink);
}

void ConversionChannels::closeInput() noexcept {
    m_source.reset();
    m_inputStarted = false;
    // The view points into the source's own storage, so it must go when the source does.
    m_buffered = {};
    m_readPos = 0;
}

void ConversionChannels::closeOutput() {
    m_written = 0;
    if (!m_sink) {
        m_writePos = 0;
        return;
    }
    // Whatever happens below, the channel is closed afterwards: a failed
    // flush must not leave a half-open channel behind for the next run.
    std::unique_ptr<ByteSink> sink = std::move(m_sink);
    const std::size_t pending = m_writePos;
    m_writePos = 0;
    if (pending > 0) {
        sink->write(m_output.data(), pending);
    }
    sink->close();
}

void ConversionChannels::discardOutput() noexcept {
    m_sink.reset();
    m_writePos = 0;
    m_written = 0;
}

void ConversionChannels::writeLine(std::string_view text) {
    write(text);
    write("\r\n");
}

ByteSink& ConversionChannels::output() {
    // Pending bytes go out first, so that whatever the caller writes straight to the sink lands
    // after them.
    flush();
    if (!m_sink) {
        throw ChannelError(kNoFile, FileOperation::Writing, "the output is not open");
    }
    return *m_sink;
}

std::string_view ConversionChannels::Rest::next(std::size_t maxSize) {
    ConversionChannels& c = m_channels;
    // Bytes that refill already took from the source come first, or they would be lost. With 10
    // buffered and 4 read, next(100) returns the remaining 6, and the following call goes to the
    // source.
    if (c.m_readPos < c.m_buffered.size()) {
        const std::string_view rest = c.m_buffered.substr(c.m_readPos, maxSize);
        c.m_readPos += rest.size();
        return rest;
    }
    // From here on canReadAt and sizeAtOpen decline, since part of the input may be gone and the
    // source's offsets and size would no longer describe what is left.
    c.m_inputStarted = true;
    return c.m_source ? c.m_source->next(maxSize) : std::string_view();
}

std::size_t ConversionChannels::Rest::read(char* data, std::size_t size) {
    ConversionChannels& c = m_channels;
    const std::size_t buffered = std::min(size, c.m_buffered.size() - c.m_readPos);
    if (buffered > 0) {
        std::memcpy(data, c.m_buffered.data() + c.m_readPos, buffered);
        c.m_readPos += buffered;
    }
    c.m_inputStarted = true;
    // The source is asked only for what the buffer could not fill: for a size of 100 with 30
    // buffered, up to 70 bytes are read behind those 30.
    return buffered + (c.m_source && buffered < size ? c.m_source->read(data + buffered, size - buffered) : 0);
}

bool ConversionChannels::Rest::canReadAt() const {
    const ConversionChannels& c = m_channels;
    return !c.m_inputStarted && c.m_source && c.m_source->canReadAt();
}

std::size_t ConversionChannels::Rest::readAt(std::uint64_t offset, char* data, std::size_t size) {
    // Called from several threads at once: it changes nothing here.
    return m_channels.m_source ? m_channels.m_source->readAt(offset, data, size) : 0;
}

std::optional<std::uint64_t> ConversionChannels::Rest::sizeAtOpen() const {
    const ConversionChannels& c = m_channels;
    return !c.m_inputStarted && c.m_source ? c.m_source->sizeAtOpen() : std::nullopt;
}

const std::string& ConversionChannels::Rest::name() const {
    return m_channels.m_source ? m_channels.m_source->name() : kNoFile;
}

bool ConversionChannels::refill() {
    m_inputStarted = true;
    m_readPos = 0;
    m_buffered = m_source ? m_source->next(m_bufferSize) : std::string_view();
    return !m_buffered.empty();
}

void ConversionChannels::makeRoom(std::size_t size) {
    // Whole pages go out and the rest moves to the front, so that every
    // write starts on a page boundary in memory and in the file alike.
    // Buffers of less than a few pages (the tests' tiny ones) go out whole.
    const std::size_t page = AlignedBuffer::kAlignment;
    // If a page is 4096 bytes and 10000 are pending, 8192 go out and 1808 move to the front.
    const std::size_t whole = m_bufferSize < 2 * page ? m_writePos : m_writePos - m_writePos % page;
    if (whole > 0) {
        const std::size_t rest = m_writePos - whole;
        // The position is cleared before anything can throw, so after a failed write the buffer
        // counts as empty and a later close does not send the same bytes again. It is set to the
        // rest only once the write has succeeded.
        m_writePos = 0;
        if (!m_sink) {
            throw ChannelError(kNoFile, FileOperation::Writing, "the output is not open");
        }
        m_sink->write(m_output.data(), whole);
        m_written += whole;
        std::memmove(m_output.data(), m_output.data() + whole, rest);
        m_writePos = rest;
    }
    m_output.grow(m_writePos + size, m_writePos);
}

void ConversionChannels::flush() {
    if (m_writePos > 0) {
        const std::size_t pending = m_writePos;
        m_writePos = 0;
        if (!m_sink) {
            throw ChannelError(kNoFile, FileOperation::Writing, "the output is not open");
        }
        m_sink->write(m_output.data(), pending);
        // Counted only after the write returns, so a failed write adds nothing to the total.
        m_written += pending;
    }
}

void ConversionChannels::writeSlow(std::string_view text) {
    while (!text.empty()) {
        // The flush waits until another byte needs the room, so a buffer filled exactly stays
        // pending. With 5 bytes free in a buffer of 16, a text of 12 is copied as 5, then a flush,
        // then 7.
        if (m_writePos == m_output.size()) {
            flush();
        }
        const std::size_t n = std::min(text.size(), m_output.size() - m_writePos);
        std::memcpy(m_output.data() + m_writePos, text.data(), n);
        m_writePos += n;
        text.remove_prefix(n);
    }
}

}  // namespace detagger
