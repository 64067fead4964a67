// The dialogs and message box on the screen, through Qt Widgets.
#pragma once

#include <QString>

#include "dialogs.h"

class QWidget;

namespace platform {

class QtDialogs final : public Dialogs {
public:
    // `owner` is the QWidget the dialog belongs to.
    bool showOpen(CommonDialog& dialog, Owner owner) override;
    bool showSave(CommonDialog& dialog, Owner owner) override;
    int messageBox(const std::string& prompt, int style, const std::string& title, Owner owner) override;
};

// What a stored pattern matches on the screen. The native dialogs the
// settings were written for match "*.htm" against long extensions too
// (".html", through the file's short name), "*.*" against every file, and
// ignore letter case; Qt's own dialog is told the same.
QString matchingPatterns(const QString& storedPattern);

// A widget as the owner of a dialog, and back.
inline Owner ownerOf(QWidget* widget) { return widget; }
inline QWidget* widgetOf(Owner owner) { return static_cast<QWidget*>(owner); }

}  // namespace platform
