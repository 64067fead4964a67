/*
 * Resolves the thread count once through planRun, then for a batch moves it from the document to
 * the files.
 */
#include "plan.h"

#include <algorithm>

namespace cli {

Plan planFor(const CommandLine& line, detagger::Kernel kernel, unsigned processors) {
    const Options& options = line.options;
    const detagger::RunRequest request{{options.includeLinks, options.encoding}, options.threads, options.durability};
    Plan plan;
    plan.document = detagger::planRun(request, kernel, processors);
    if (line.action == Action::ConvertBatch) {
        plan.filesAtOnce = plan.document.threads;
        plan.document.threads = 1;
    }
    return plan;
}

Plan planBatch(Plan plan, std::size_t files) {
    // Eight at once becomes 3 for three files and 1 for none; filesAtOnce must be at least 1 here.
    plan.filesAtOnce = static_cast<unsigned>(std::clamp<std::size_t>(files, 1, plan.filesAtOnce));
    return plan;
}

}  // namespace cli
