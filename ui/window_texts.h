// The texts the main window tells the user, composed from the window's
// description and what the model did, with no toolkit in it: every front
// end shows exactly these texts. Texts are UTF-8; paths go in as the
// front end shows them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion_model.h"

namespace ui {

struct MessageBoxText {
    std::string text;
    int style = 0;
    std::string title;
};

// What the window shows besides the model's outcome: the captions of the
// two path labels.
struct ShownPaths {
    std::string input;
    std::string output;
};

// The message for `outcome`, none for a choice that went as asked.
// `choosing` names the role when the outcome is that of a file choice.
// Paths are shown as the dialogs gave them; one holding a control
// character is quoted, so that a message never breaks where its text does
// not.
std::optional<MessageBoxText> messageFor(const detagger::Outcome& outcome, std::optional<detagger::FileRole> choosing,
                                         const ShownPaths& shown);

// A run that stopped for a reason no rule names.
MessageBoxText stoppedMessage(std::string_view reason);

// The quit question.
MessageBoxText quitQuestion();

// A chosen path as the window shows it, in its labels, its Convert caption
// and its messages alike: as it is, or quoted when it holds a control
// character (io/quoted_name.h), so that a line feed in a name neither
// splits a line nor vanishes. An empty path stays empty.
std::string shownPath(std::string_view path);

// The caption of Command3 for the two chosen paths as shown (shownPath;
// either may be empty).
std::string convertCaption(std::string_view input, std::string_view output);

// `text` with every "&" doubled, so that a caption shows it instead of
// taking it for an access-key marker.
std::string literalCaption(std::string_view text);

}  // namespace ui
