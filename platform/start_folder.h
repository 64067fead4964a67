// Where the open dialog starts: a folder of the system's own.
#pragma once

#include <QString>

namespace platform {

// The root of drive C where there is one, the user's home folder elsewhere.
QString openDialogStartFolder();

}  // namespace platform
