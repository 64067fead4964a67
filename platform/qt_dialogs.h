// The dialogs and message box on the screen, through Qt Widgets.
#pragma once

#include "dialogs.h"

namespace platform {

class QtDialogs final : public Dialogs {
public:
    bool showOpen(CommonDialog& dialog, QWidget* parent) override;
    bool showSave(CommonDialog& dialog, QWidget* parent) override;
    int messageBox(const QString& prompt, int style, const QString& title, QWidget* parent) override;
};

// What a stored pattern matches on the screen. The native dialogs the
// settings were written for match "*.htm" against long extensions too
// (".html", through the file's short name), "*.*" against every file, and
// ignore letter case; Qt's own dialog is told the same.
QString matchingPatterns(const QString& storedPattern);

}  // namespace platform
