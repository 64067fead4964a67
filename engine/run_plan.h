// The plan of one run: every choice the conversion depends on, made once
// by the front end before the run and handed to it whole. Nothing in a
// plan means "default": the engine runs what the plan says.
#pragma once

#include <cstddef>
#include <optional>

#include "kernels/kernel.h"
#include "rules/conversion_state.h"

namespace detagger {

// The most threads a caller may ask for, for one document or for a batch:
// past it memory grows for no gain.
inline constexpr unsigned kMaxThreadCount = 64;
// Unasked, a run takes one thread per processor up to this many: past it
// the single writer, not the conversion, sets the pace.
inline constexpr unsigned kMaxDefaultThreadCount = 16;

// The piece of input one thread converts at a time.
inline constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;

struct RunPlan {
    ConversionRules rules;
    Kernel kernel = Kernel::Portable;
    // Converting threads for the document; 1 converts on the calling thread.
    unsigned threads = 1;
    std::size_t chunkSize = kDefaultChunkSize;
};

// What a front end asks of a run, before anything is resolved.
struct RunRequest {
    ConversionRules rules;
    // None: one per processor this process may run on.
    std::optional<unsigned> threads;
};

// The threads a run gets: as many as asked, at most kMaxThreadCount; unasked,
// one per usable processor, at most kMaxDefaultThreadCount; at least 1.
unsigned resolveThreads(std::optional<unsigned> asked, unsigned processors);

// The plan for `request` on a machine with `processors` usable processors,
// converting with `kernel`.
RunPlan planRun(const RunRequest& request, Kernel kernel, unsigned processors);

// What a run did, as opposed to what it was asked: the kernel that
// converted and the threads that converted the document (1 for the
// sequential run, or a parallel run that started no worker).
struct RunReport {
    Kernel kernel = Kernel::Portable;
    unsigned threads = 1;
};

}  // namespace detagger
