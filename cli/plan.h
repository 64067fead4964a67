// What detagger-cli will do, derived once from its command line and the
// machine: each document's run plan and, for a batch, how many files are
// converted side by side. Nothing past this point resolves a default.
#pragma once

#include <cstddef>

#include "kernels/kernel.h"
#include "options.h"
#include "run_plan.h"

namespace cli {

struct Plan {
    // Every document's run. A batch converts each file on one thread: the
    // files themselves keep the processors busy.
    detagger::RunPlan document;
    // ConvertBatch: files converted at a time (never more than there are).
    unsigned filesAtOnce = 1;
};

// For `line` (Convert or ConvertBatch), converting with `kernel` on a
// machine with `processors` usable processors.
Plan planFor(const CommandLine& line, detagger::Kernel kernel, unsigned processors);

// A batch's plan once its `files` are listed: no more files at once than
// there are.
Plan planBatch(Plan plan, std::size_t files);

}  // namespace cli
