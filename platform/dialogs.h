// The one way the program reaches the screen's modal dialogs: the file
// dialogs and the message box. The program uses the Qt implementation;
// tests script the answers and record what was shown.
#pragma once

#include <QString>

class QWidget;

namespace platform {

struct CommonDialog;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows `dialog` as an open or a save dialog. On a choice, stores the
    // full path in dialog.fileName and the entry used in dialog.filterIndex,
    // and returns true; a cancel returns false and changes nothing.
    virtual bool showOpen(CommonDialog& dialog, QWidget* parent) = 0;
    virtual bool showSave(CommonDialog& dialog, QWidget* parent) = 0;

    // Shows a message box; `style` is a sum of message_box flags; an empty
    // title stands for the application title. Returns the answer.
    virtual int messageBox(const QString& prompt, int style, const QString& title, QWidget* parent) = 0;
};

}  // namespace platform
