// The file dialogs as every window starts with them: the stored settings of
// the description copied into the dialog objects that the commands change.
#pragma once

#include <string>

#include "common_dialog.h"
#include "window_description.h"

namespace ui {

inline void loadStoredSettings(platform::CommonDialog& dialog, const window::FileDialog& stored) {
    dialog.dialogTitle = std::string(stored.title);
    dialog.filter = std::string(stored.filter);
    dialog.filterIndex = stored.filterIndex;
    dialog.defaultExt = std::string(stored.defaultExt);
    dialog.flags = stored.flags;
    dialog.maxFileSize = stored.maxFileSize;
}

}  // namespace ui
