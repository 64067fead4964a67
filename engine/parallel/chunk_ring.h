// The chunks in flight between the reader and the output: a ring of
// threads + 2 slots, each with room for one chunk and its output. Workers
// take the next chunk whose slot is free, read it and convert it on its
// guess (chunk_guess.h); the calling thread takes the chunks in order,
// resolves each from the state the one before it ended in, writes it and
// frees its slot, its writes cut on page boundaries of the file
// (page_writer.h). The output is written while later chunks are converted,
// and the memory is the same whatever the input's size. Where no worker
// runs (a stream that ends within its first chunk needs none), the calling
// thread converts the chunks itself.
//
// The ring's chunks are sized by the input where its size is known
// (ringChunkSize, which planning applies): a slot's pages cost a fault each
// when first written, so a ring as large as a small input would cost more
// than converting it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "io/aligned_buffer.h"
#include "kernels/kernel.h"
#include "parallel/chunk_guess.h"
#include "parallel/page_writer.h"
#include "rules/conversion_state.h"

namespace detagger {

class ByteSink;
class ChunkReader;

// The ring never takes less: below it the cost of each chunk (its guess,
// its hand-over, its write) shows. Measured on a 16 MiB document at 4 threads:
// 64 KiB chunks fault the fewest pages but their wall time varies most.
inline constexpr std::size_t kSmallestRingChunk = std::size_t{256} << 10;

// The chunk of a ring of `threads` + 2 slots for an input of `inputSize`
// bytes (none: not known, as for a stream): `planned`, halved while the
// whole ring would take more than an eighth of the input and the half is
// no less than kSmallestRingChunk. A 16 MiB document on 4
// threads then takes chunks of 256 KiB, and one of 64 MiB or more the
// planned ones.
std::size_t ringChunkSize(std::size_t planned, std::optional<std::uint64_t> inputSize, unsigned threads);

class ChunkRing {
public:
    ChunkRing(ChunkReader& reader, KernelFunction convert, const ConversionRules& rules, unsigned threads);
    // Stops the workers and waits for them.
    ~ChunkRing();
    ChunkRing(const ChunkRing&) = delete;
    ChunkRing& operator=(const ChunkRing&) = delete;

    // Converts the whole input into `output`, which holds `position` bytes
    // already; returns the state at its end, with every byte written.
    // Throws the first error of a chunk, in the order of the chunks.
    ConversionState run(ByteSink& output, std::uint64_t position);

    // The workers the last run started: fewer than asked where the system
    // refused a thread, none where the calling thread converted alone.
    unsigned workersStarted() const { return m_workersStarted; }

private:
    // Page-aligned storage left uninitialised (io/aligned_buffer.h).
    using Buffer = AlignedBuffer;

    struct Slot {
        enum class Status { Free, Claimed, Done };

        Buffer input;
        Buffer output;
        std::uint64_t number = 0;
        Status status = Status::Free;
        std::size_t length = 0;
        ChunkGuess guess;
        std::exception_ptr error;
    };

    Slot& slot(std::uint64_t number) { return m_slots[number % m_slots.size()]; }
    // Called with the lock held and the next chunk's slot free: claims it,
    // reads the chunk and converts it on its guess with the lock released,
    // then marks it done (the last one, when no chunk follows it).
    void convertNext(std::unique_lock<std::mutex>& lock);
    void work();
    ConversionState writeInOrder(PageWriter& output);
    void stop();

    ChunkReader& m_reader;
    const KernelFunction m_convert;
    const ConversionRules m_rules;
    const unsigned m_threads;
    std::vector<Slot> m_slots;
    Buffer m_resolved;
    std::vector<std::thread> m_workers;
    unsigned m_workersStarted = 0;

    std::mutex m_mutex;
    // The writer waits for the chunk it writes next; workers wait for a slot.
    std::condition_variable m_chunkDone;
    std::condition_variable m_slotFree;
    std::uint64_t m_nextChunk = 0;
    std::uint64_t m_lastChunk = std::numeric_limits<std::uint64_t>::max();
    bool m_stopping = false;
};

}  // namespace detagger
