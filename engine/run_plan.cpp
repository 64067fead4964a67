#include "run_plan.h"

#include <algorithm>

#include "parallel/chunk_ring.h"

namespace detagger {

unsigned resolveThreads(std::optional<unsigned> asked, unsigned processors) {
    if (asked) {
        return std::max(*asked, 1u);
    }
    return std::clamp(processors, 1u, kMaxDefaultThreadCount);
}

RunPlan planRun(const RunRequest& request, Kernel kernel, unsigned processors) {
    return {request.rules, kernel, resolveThreads(request.threads, processors), kDefaultChunkSize,
            request.durability};
}

RunPlan planDocument(RunPlan plan, std::optional<std::uint64_t> inputSize) {
    if (!inputSize) {
        return plan;
    }
    if (*inputSize < 2 * std::uint64_t{plan.chunkSize}) {
        plan.threads = 1;
    } else if (plan.threads > 1) {
        plan.chunkSize = ringChunkSize(plan.chunkSize, inputSize, plan.threads);
    }
    return plan;
}

}  // namespace detagger
