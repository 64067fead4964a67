// The plan of one run: every choice the conversion depends on, made once
// by the front end before the run and handed to it whole. Nothing in a
// plan means "default": the engine runs what the plan says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "io/file_stream.h"
#include "kernels/kernel.h"
#include "rules/conversion_state.h"

namespace detagger {

// The most threads a caller may ask for, for one document or for a batch:
// past it memory grows for no gain. The front end refuses more.
inline constexpr unsigned kMaxThreadCount = 64;
// Unasked, a run takes one thread per processor up to this many: past it
// the single writer, not the conversion, sets the pace.
inline constexpr unsigned kMaxDefaultThreadCount = 16;

// The chunk of input a kernel converts at a time, on the calling thread or
// on each converting thread: large chunks halve the system time of small
// ones.
inline constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;

struct RunPlan {
    ConversionRules rules;
    Kernel kernel = Kernel::Portable;
    // Converting threads for the document; 1 converts on the calling thread.
    unsigned threads = 1;
    std::size_t chunkSize = kDefaultChunkSize;
    // Whether the output's close waits until its text is on the device.
    Durability durability = Durability::Buffered;
};

// What a front end asks of a run, before anything is resolved.
struct RunRequest {
    ConversionRules rules;
    // None: one per processor this process may run on. Asked: 1 to
    // kMaxThreadCount, which the front end has checked.
    std::optional<unsigned> threads;
    Durability durability = Durability::Buffered;
};

// The threads a run gets: as many as asked; unasked, one per usable
// processor, at most kMaxDefaultThreadCount; at least 1.
unsigned resolveThreads(std::optional<unsigned> asked, unsigned processors);

// The plan for `request` on a machine with `processors` usable processors,
// converting with `kernel`.
RunPlan planRun(const RunRequest& request, Kernel kernel, unsigned processors);

// The plan for one document whose input is open: `plan` with its threads
// and chunks fitted to the input's size. Threads pay from two chunks on, so
// a shorter input converts on the calling thread; a longer one with threads
// takes the ring's chunk for its size (ringChunkSize). A stream (no size) keeps the
// plan's threads: its size shows only as it is read, and the parallel run
// converts one that ends within its first chunk without starting a thread.
RunPlan planDocument(RunPlan plan, std::optional<std::uint64_t> inputSize);

// What a run did, as opposed to what it was asked: the kernel that
// converted and the threads that converted the document (1 for the
// sequential run, or a parallel run that started no worker).
struct RunReport {
    Kernel kernel = Kernel::Portable;
    unsigned threads = 1;
};

}  // namespace detagger
