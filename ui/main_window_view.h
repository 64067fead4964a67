// What the main window's commands ask of a window on the screen, in no
// toolkit's terms: each front end implements it over its own controls.
// Controls and windows go by their names in the description
// (window_description.h); texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "dialogs.h"

namespace ui {

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // The caption of a label or a button of the main window. A button's
    // caption keeps its access-key marker; a label shows its text as it is.
    virtual void setCaption(std::string_view control, const std::string& caption) = 0;
    // Whether the check box `control` is ticked.
    virtual bool isTicked(std::string_view control) const = 0;
    // While busy, the main window takes no input and shows the wait cursor;
    // afterwards the focus is back on the control that had it.
    virtual void setBusy(bool busy) = 0;
    // Shows or hides the window `form` ("Form1", "Form3"); the About window
    // is made at its first showing.
    virtual void setShown(std::string_view form, bool shown) = 0;
    // Every window goes and the program ends.
    virtual void endProgram() = 0;
    // The main window, as the dialogs' owner.
    virtual platform::Owner owner() = 0;
};

}  // namespace ui
