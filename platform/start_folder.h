// Where the open dialog starts: a folder of the system's own, the root of
// drive C where there is one, the user's home folder elsewhere.
#pragma once

#include <string>

namespace platform {

// UTF-8, as the dialogs take every text.
std::string openDialogStartFolder();

}  // namespace platform
