/*
 * Converts an input chunk by chunk on worker threads and writes the results in input order.
 * Workers claim chunk numbers in turn, each filling a slot with the bytes read and their guessed
 * conversion; the thread that calls run takes the slots in the same order, resolves each guess
 * against the state the chunk before left, and frees the slot. A slot goes from Free to Claimed to
 * Done and back, its status changing under m_mutex while its bytes are handled outside the lock.
 */
#include "parallel/chunk_ring.h"

#include <string_view>
#include <system_error>

#include "io/byte_stream.h"
#include "parallel/chunk_reader.h"

namespace detagger {

// Halves the planned size until the input gives each of the threads + 2 slots about eight chunks,
// or until another halving would fall below kSmallestRingChunk. With 4 threads and 48 MiB, fits is
// 1 MiB, so a planned 4 MiB goes to 2 and then 1, if the floor allows.
std::size_t ringChunkSize(std::size_t planned, std::optional<std::uint64_t> inputSize, unsigned threads) {
    if (!inputSize) {
        return planned;
    }
    const std::uint64_t fits = *inputSize / (8 * (std::uint64_t{threads} + 2));
    std::size_t chunk = planned;
    while (chunk / 2 >= kSmallestRingChunk && chunk > fits) {
        chunk /= 2;
    }
    return chunk;
}

ChunkRing::ChunkRing(ChunkReader& reader, KernelFunction convert, const ConversionRules& rules, unsigned threads)
    : m_reader(reader), m_convert(convert), m_rules(rules), m_threads(threads), m_slots(threads + 2) {
    const std::size_t chunkSize = reader.chunkSize();
    for (Slot& slot : m_slots) {
        slot.input.allocate(chunkSize);
        slot.output.allocate(kernelOutputBound(chunkSize));
    }
    m_resolved.allocate(kernelOutputBound(chunkSize) + kKernelOvershoot);
}

ChunkRing::~ChunkRing() { stop(); }

ConversionState ChunkRing::run(ByteSink& output, std::uint64_t position) {
    unsigned workers = m_threads;
    if (!m_reader.positioned()) {
        // A stream shows its size only as it is read: its first chunk is
        // read here, and one that ends within it starts no thread.
        std::unique_lock lock(m_mutex);
        convertNext(lock);
        if (m_lastChunk == 0) {
            workers = 0;
        }
    }
    // Reserved outside the try, so that emplace_back need not grow the vector and a system_error
    // comes from starting a thread.
    m_workers.reserve(workers);
    // A thread the system cannot start means one thread fewer; with none,
    // the calling thread reads and converts each chunk itself.
    try {
        for (unsigned i = 0; i < workers; ++i) {
            m_workers.emplace_back([this] { work(); });
        }
    } catch (const std::system_error&) {
    }
    m_workersStarted = static_cast<unsigned>(m_workers.size());
    PageWriter pages(output, position);
    const ConversionState end = writeInOrder(pages);
    pages.flush();
    return end;
}

// Needs the lock held, and returns with it held; between the two, the Claimed status keeps other
// threads off the slot.
void ChunkRing::convertNext(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t number = m_nextChunk++;
    Slot& claimed = slot(number);
    claimed.number = number;
    claimed.status = Slot::Status::Claimed;
    claimed.error = nullptr;
    lock.unlock();

    try {
        claimed.length = m_reader.read(number, claimed.input.data());
        const ChunkStart start = number == 0 ? ChunkStart::OfInput : ChunkStart::Guessed;
        claimed.guess = guessChunk({claimed.input.data(), claimed.length}, start, claimed.output.data(), m_convert,
                                   m_rules);
    } catch (...) {
        // Kept for writeInOrder to rethrow at this chunk's turn, since an exception leaving a
        // worker would end the process.
        claimed.error = std::current_exception();
    }

    lock.lock();
    // Chunks finish in any order, so only a lower number replaces m_lastChunk: if 7 and then 5
    // come back short, it ends at 5.
    const bool ends = (claimed.error || claimed.length < m_reader.chunkSize()) && number < m_lastChunk;
    if (ends) {
        m_lastChunk = number;
    }
    claimed.status = Slot::Status::Done;
    m_chunkDone.notify_one();
    if (ends) {
        m_slotFree.notify_all();  // no more chunks to claim
    }
}

void ChunkRing::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_slotFree.wait(lock, [&] {
            return m_stopping || m_nextChunk > m_lastChunk || slot(m_nextChunk).status == Slot::Status::Free;
        });
        if (m_stopping || m_nextChunk > m_lastChunk) {
            return;
        }
        convertNext(lock);
    }
}

ConversionState ChunkRing::writeInOrder(PageWriter& output) {
    ConversionState state;
    for (std::uint64_t number = 0;; ++number) {
        Slot& next = slot(number);
        {
            std::unique_lock lock(m_mutex);
            if (m_workers.empty() && next.status == Slot::Status::Free) {
                convertNext(lock);  // no worker runs: the chunks are converted here
            }
            m_chunkDone.wait(lock, [&] { return next.status == Slot::Status::Done; });
        }
        if (next.error) {
            std::rethrow_exception(next.error);
        }
        const std::string_view chunk(next.input.data(), next.length);
        const ChunkResolution resolved = resolveChunk(chunk, next.guess, state, m_resolved.data(), m_convert, m_rules);
        output.write(m_resolved.data(), resolved.length);
        if (resolved.guessStands) {
            output.write(next.output.data(), next.guess.outputLength);
        }
        // Read before the slot is freed, as a worker may then refill it. An input of exactly two
        // chunks ends with chunk 2, which is empty.
        const bool last = next.length < m_reader.chunkSize();
        {
            const std::lock_guard lock(m_mutex);
            next.status = Slot::Status::Free;
        }
        m_slotFree.notify_one();
        if (last) {
            return state;
        }
    }
}

void ChunkRing::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_slotFree.notify_all();
    m_chunkDone.notify_all();
    // Must precede the joins: a worker waiting its turn inside the reader does not wake on this
    // ring's conditions.
    m_reader.stop();
    for (std::thread& worker : m_workers) {
        worker.join();
    }
    m_workers.clear();
}

}  // namespace detagger
