// detagger-cli's batch form: many documents into one folder of texts.
//
//   detagger-cli [--no-links] [--utf8] [--sync] [--threads N] [-r] -d DIR INPUT...
//
// Each INPUT becomes DIR/NAME.txt, NAME being its file name without its
// last extension; with -r a folder among the INPUTs gives every *.htm and
// *.html below it, its subfolders mirrored under DIR.
#pragma once

#include <string>
#include <vector>

#include "conversion.h"
#include "io/file_stream.h"

namespace cli {

struct BatchOptions {
    bool includeLinks = true;
    detagger::OutputEncoding encoding = detagger::OutputEncoding::Windows1252;
    detagger::Durability durability = detagger::Durability::Buffered;
    bool recursive = false;
    unsigned threads = 0;  // files converted at once; 0: one per processor
    std::string folder;
    std::vector<std::string> inputs;
};

// Plans every output before anything is written: two inputs that would
// write one output, or an output that is one of the inputs, stop the batch
// there. Then converts the files concurrently; one file's failure does not
// stop the others. Every failure is reported on standard error with its
// path, what was being done and why. Returns the exit status: 0 when every
// file was converted, 1 otherwise.
int runBatch(const BatchOptions& options);

}  // namespace cli
