// The one way the program reaches the screen's modal dialogs: the file
// dialogs and the message box, in no toolkit's terms: texts are UTF-8, the
// window that owns a dialog is the toolkit's own handle. The Qt window uses
// the Qt implementation, the Win32 window the Win32 one; tests script the
// answers and record what was shown.
#pragma once

#include <string>

namespace platform {

struct CommonDialog;

// The window a dialog belongs to, as its toolkit knows it: a QWidget* for
// Qt, an HWND for Win32; null for none. Each implementation reads only its
// own kind.
using Owner = void*;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows `dialog` as an open or a save dialog. On a choice, stores the
    // full path in dialog.fileName and the entry used in dialog.filterIndex,
    // and returns true; a cancel returns false and changes nothing.
    virtual bool showOpen(CommonDialog& dialog, Owner owner) = 0;
    virtual bool showSave(CommonDialog& dialog, Owner owner) = 0;

    // Shows a message box; `style` is a sum of message_box flags; an empty
    // title stands for the application title. Returns the answer.
    virtual int messageBox(const std::string& prompt, int style, const std::string& title, Owner owner) = 0;
};

}  // namespace platform
