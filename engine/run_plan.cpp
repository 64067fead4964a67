/*
 * Settles the thread count of a run and packs it with the rules, kernel and default chunk size.
 */
#include "run_plan.h"

#include <algorithm>

namespace detagger {

unsigned resolveThreads(std::optional<unsigned> asked, unsigned processors) {
    // Asking for 0 gives 1, and 100 gives 64.
    if (asked) {
        return std::clamp(*asked, 1u, kMaxThreadCount);
    }
    return std::clamp(processors, 1u, kMaxDefaultThreadCount);
}

RunPlan planRun(const RunRequest& request, Kernel kernel, unsigned processors) {
    return {request.rules, kernel, resolveThreads(request.threads, processors), kDefaultChunkSize};
}

}  // namespace detagger
