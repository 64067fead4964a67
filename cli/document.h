// One document converted from INPUT into OUTPUT: the step that both forms
// of detagger-cli take for each of their files.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "io/byte_stream.h"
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

// The same with the input and the output opened by the caller's own
// means (the batch opens both relative to folders it holds), input first;
// `input` names the input for --verbose.
using OpenSource = std::function<std::unique_ptr<detagger::ByteSource>()>;
using OpenSink = std::function<std::unique_ptr<detagger::ByteSink>()>;
void convertDocument(const std::string& input, const OpenSource& openInput, const OpenSink& openOutput,
                     const detagger::RunPlan& plan, const Options& options, Reporter& reporter);

}  // namespace cli
