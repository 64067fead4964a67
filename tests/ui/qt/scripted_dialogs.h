// The scripted dialogs (tests/support/scripted_dialogs.h) read and written
// in Qt's text.
#pragma once

#include <QString>

#include <string>

#include "../../support/scripted_dialogs.h"

namespace testing_ui {

struct QtTexts {
    using Text = QString;
    static Text from(const std::string& utf8) { return QString::fromStdString(utf8); }
    static std::string utf8(const Text& text) { return text.toStdString(); }
};

using ScriptedDialogs = detagger::testing::ScriptedDialogsOf<QtTexts>;
using Shown = ScriptedDialogs::Shown;

}  // namespace testing_ui
