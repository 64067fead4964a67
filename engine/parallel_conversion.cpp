#include "parallel_conversion.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "io/byte_stream.h"
#include "conversion_channels.h"
#include "rules/conversion_state.h"
#include "kernels/kernel.h"
#include "rules/markup_bytes.h"

namespace detagger {

namespace {

constexpr unsigned kMaxThreads = 16;

// Storage left uninitialised: its pages cost nothing until they are written,
// so room for the worst case of output is free where it goes unused.
class Buffer {
public:
    void allocate(std::size_t size) { m_bytes.reset(new char[size]); }
    char* data() const { return m_bytes.get(); }

private:
    std::unique_ptr<char[]> m_bytes;
};

struct Chunk {
    enum class Status { Free, Claimed, Done };

    Buffer input;
    Buffer output;
    std::uint64_t number = 0;
    Status status = Status::Free;
    std::size_t length = 0;
    // Bytes up to and including the first ">", converted in order; all of
    // the chunk when it has none. Nothing for the first chunk.
    std::size_t head = 0;
    // What the rest gave when converted from the text state.
    std::size_t outputLength = 0;
    ConversionState endState;
    std::exception_ptr error;
};

class Pipeline {
public:
    Pipeline(ByteSource& source, bool positioned, const ConversionRules& rules, Kernel kernel, unsigned threads,
             std::size_t chunkSize)
        : m_source(source), m_positioned(positioned), m_rules(rules),
          m_convert(kernelFunction(kernel)), m_chunkSize(chunkSize), m_chunks(threads + 2) {
        for (Chunk& chunk : m_chunks) {
            chunk.input.allocate(chunkSize);
            chunk.output.allocate(kernelOutputBound(chunkSize));
        }
        // A chunk whose guess was wrong is converted in two calls, head and
        // rest, each with an overshoot of its own.
        m_headOutput.allocate(kernelOutputBound(chunkSize) + kKernelOvershoot);
    }
    ~Pipeline() { stop(); }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Reads the first chunk on the calling thread; false when the input
    // ends within it (its bytes are then all there is).
    bool readFirstChunk() {
        Chunk& first = m_chunks[0];
        first.length = m_source.read(first.input.data(), m_chunkSize);
        first.status = Chunk::Status::Claimed;
        m_nextChunk = 1;
        m_nextToRead = 1;
        if (first.length < m_chunkSize) {
            m_inputEnded = true;
            return false;
        }
        return true;
    }
    const Chunk& firstChunk() const { return m_chunks[0]; }

    void start(unsigned threads, bool firstChunkRead) {
        if (firstChunkRead) {
            convertGuessing(m_chunks[0]);
            m_chunks[0].status = Chunk::Status::Done;
        }
        m_workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            m_workers.emplace_back([this] { work(); });
        }
    }

    // Writes the chunks' output in order, converting heads and redoing
    // wrong guesses on the way; returns the state at the end of the input.
    ConversionState writeInOrder(ByteSink& sink) {
        ConversionState state;
        for (std::uint64_t number = 0;; ++number) {
            Chunk& chunk = slot(number);
            {
                std::unique_lock lock(m_mutex);
                m_chunkDone.wait(lock, [&] { return chunk.status == Chunk::Status::Done; });
            }
            if (chunk.error) {
                std::rethrow_exception(chunk.error);
            }
            const char* data = chunk.input.data();
            if (number == 0) {
                sink.write(chunk.output.data(), chunk.outputLength);
                state = chunk.endState;
            } else {
                char* out = m_convert(data, data + chunk.head, m_headOutput.data(), state, m_rules);
                if (state.inText()) {
                    sink.write(m_headOutput.data(), static_cast<std::size_t>(out - m_headOutput.data()));
                    sink.write(chunk.output.data(), chunk.outputLength);
                    state = chunk.endState;
                } else {
                    out = m_convert(data + chunk.head, data + chunk.length, out, state, m_rules);
                    sink.write(m_headOutput.data(), static_cast<std::size_t>(out - m_headOutput.data()));
                }
            }
            const bool last = chunk.length < m_chunkSize;
            {
                const std::lock_guard lock(m_mutex);
                chunk.status = Chunk::Status::Free;
            }
            m_slotFree.notify_one();
            if (last) {
                return state;
            }
        }
    }

private:
    Chunk& slot(std::uint64_t number) { return m_chunks[number % m_chunks.size()]; }

    void work() {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_slotFree.wait(lock, [&] {
                return m_stopping || m_nextChunk > m_lastChunk || slot(m_nextChunk).status == Chunk::Status::Free;
            });
            if (m_stopping || m_nextChunk > m_lastChunk) {
                return;
            }
            const std::uint64_t number = m_nextChunk++;
            Chunk& chunk = slot(number);
            chunk.number = number;
            chunk.status = Chunk::Status::Claimed;
            chunk.error = nullptr;
            lock.unlock();

            try {
                fill(chunk);
                convertGuessing(chunk);
            } catch (...) {
                chunk.error = std::current_exception();
            }

            lock.lock();
            const bool ends = (chunk.error || chunk.length < m_chunkSize) && number < m_lastChunk;
            if (ends) {
                m_lastChunk = number;
            }
            chunk.status = Chunk::Status::Done;
            lock.unlock();
            m_chunkDone.notify_one();
            if (ends) {
                m_slotFree.notify_all();  // no more chunks to claim
            }
        }
    }

    void fill(Chunk& chunk) {
        if (m_positioned) {
            chunk.length = m_source.readAt(chunk.number * m_chunkSize, chunk.input.data(), m_chunkSize);
            return;
        }
        // A stream is read in order: each chunk waits for its turn.
        std::unique_lock lock(m_readMutex);
        m_readTurn.wait(lock, [&] { return m_stopping || m_nextToRead == chunk.number; });
        chunk.length = 0;
        try {
            if (!m_stopping && !m_inputEnded) {
                chunk.length = m_source.read(chunk.input.data(), m_chunkSize);
            }
        } catch (...) {
            m_inputEnded = true;
            ++m_nextToRead;
            m_readTurn.notify_all();
            throw;
        }
        m_inputEnded = m_inputEnded || chunk.length < m_chunkSize;
        ++m_nextToRead;
        m_readTurn.notify_all();
    }

    void convertGuessing(Chunk& chunk) {
        const char* data = chunk.input.data();
        chunk.head = 0;
        if (chunk.number > 0) {
            const void* close = std::memchr(data, kTagClose, chunk.length);
            chunk.head = close == nullptr ? chunk.length : static_cast<std::size_t>(static_cast<const char*>(close) - data) + 1;
        }
        ConversionState guess;
        char* out = m_convert(data + chunk.head, data + chunk.length, chunk.output.data(), guess, m_rules);
        chunk.outputLength = static_cast<std::size_t>(out - chunk.output.data());
        chunk.endState = guess;
    }

    void stop() {
        {
            const std::lock_guard lock(m_mutex);
            const std::lock_guard readLock(m_readMutex);
            m_stopping = true;
        }
        m_slotFree.notify_all();
        m_chunkDone.notify_all();
        m_readTurn.notify_all();
        for (std::thread& worker : m_workers) {
            worker.join();
        }
        m_workers.clear();
    }

    ByteSource& m_source;
    const bool m_positioned;
    const ConversionRules m_rules;
    const KernelFunction m_convert;
    const std::size_t m_chunkSize;
    std::vector<Chunk> m_chunks;
    Buffer m_headOutput;
    std::vector<std::thread> m_workers;

    std::mutex m_mutex;
    // The writer waits for the chunk it writes next; workers wait for a slot.
    std::condition_variable m_chunkDone;
    std::condition_variable m_slotFree;
    std::uint64_t m_nextChunk = 0;
    std::uint64_t m_lastChunk = std::numeric_limits<std::uint64_t>::max();
    // Read under either mutex, so atomic; set under both.
    std::atomic<bool> m_stopping{false};

    std::mutex m_readMutex;
    std::condition_variable m_readTurn;
    std::uint64_t m_nextToRead = 0;
    bool m_inputEnded = false;
};

unsigned threadsFor(const EngineOptions& options) {
    return options.threads == 0 ? defaultThreadCount() : std::min(options.threads, kMaxThreadCount);
}

}  // namespace

unsigned defaultThreadCount() {
    unsigned count = 0;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        count = static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    if (count == 0) {
        count = std::thread::hardware_concurrency();
    }
    return std::clamp(count, 1u, kMaxThreads);
}

bool convertTextInParallel(ConversionChannels& channels, bool includeLinks, const EngineOptions& options) {
    const unsigned threads = threadsFor(options);
    ByteSource* source = channels.untouchedInput();
    if (threads <= 1 || source == nullptr) {
        return false;
    }
    const std::size_t chunkSize = options.chunkSize == 0 ? kDefaultChunkSize : options.chunkSize;
    const bool positioned = source->canReadAt();
    if (positioned && source->sizeAtOpen().value_or(0) < 2 * chunkSize) {
        return false;
    }

    const ConversionRules rules{includeLinks, options.encoding};
    Pipeline pipeline(*source, positioned, rules, options.kernel, threads, chunkSize);
    ByteSink& sink = channels.flushedOutput();
    if (!positioned && !pipeline.readFirstChunk()) {
        // A stream that ends within one chunk: nothing to share out.
        const Chunk& only = pipeline.firstChunk();
        ConversionState state;
        std::vector<char> output(kernelOutputBound(only.length));
        char* out = kernelFunction(options.kernel)(only.input.data(), only.input.data() + only.length,
                                                   output.data(), state, rules);
        out = finishAtEnd(state, out, options.encoding);
        sink.write(output.data(), static_cast<std::size_t>(out - output.data()));
        return true;
    }
    pipeline.start(threads, !positioned);
    const ConversionState end = pipeline.writeInOrder(sink);
    char last[kernelOutputBound(0)];
    sink.write(last, static_cast<std::size_t>(finishAtEnd(end, last, options.encoding) - last));
    return true;
}

}  // namespace detagger
