/*
 * Resolves the options into a run plan and, for a batch, turns its threads into files at a time.
 */
#include "plan.h"

namespace cli {

Plan planFor(const CommandLine& line, detagger::Kernel kernel, unsigned processors) {
    const Options& options = line.options;
    const detagger::RunRequest request{{options.includeLinks, options.encoding}, options.threads};
    Plan plan;
    plan.document = detagger::planRun(request, kernel, processors);
    if (line.action == Action::ConvertBatch) {
        // Read before the reset below: 4 threads become 4 files on 1 thread each.
        plan.filesAtOnce = plan.document.threads;
        plan.document.threads = 1;
    }
    return plan;
}

}  // namespace cli
