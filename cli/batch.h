// detagger-cli's batch form: many documents into one folder of texts.
//
//   detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [--verbose] [-r] -d DIR INPUT...
//
// Each INPUT becomes DIR/NAME.txt, NAME being its file name without its
// last extension; with -r a folder among the INPUTs gives every *.htm and
// *.html below it, its subfolders mirrored under DIR.
#pragma once

#include "options.h"
#include "plan.h"

namespace cli {

class Reporter;

// Plans every output before anything is written: two inputs that would
// write one output, or an output that is one of the inputs, stop the batch
// there. Then converts the files concurrently; one file's failure does not
// stop the others; `plan` says how many at a time, and how each runs.
// Every failure goes to `reporter` with its path, what was being done and
// why; its exit status says whether every file was converted.
void convertBatch(const Options& options, const Plan& plan, Reporter& reporter);

}  // namespace cli
