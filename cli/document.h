// One document converted from INPUT into OUTPUT: the step that both forms
// of detagger-cli take for each of their files.
#pragma once

#include <string>

#include "options.h"
#include "run_plan.h"

namespace cli {

class Reporter;

// Converts `input` into `output` ("-" for a standard stream) as `plan`
// says, writing with the durability `options` ask for, and with --verbose
// says how. A file OUTPUT appears only once it is complete; a failure to
// open, read or write goes to `reporter`, and the unfinished temporary file
// is removed. Running out of memory is left to the caller, whose words for
// it differ.
void convertDocument(const std::string& input, const std::string& output, const detagger::RunPlan& plan,
                     const Options& options, Reporter& reporter);

}  // namespace cli
