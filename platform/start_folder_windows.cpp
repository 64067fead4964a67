/*
 * Answers with a constant path; no environment or account is consulted.
 */
#include "start_folder.h"

namespace platform {

std::string openDialogStartFolder() { return "c:\\"; }

}  // namespace platform
