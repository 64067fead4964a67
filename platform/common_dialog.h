// The settings of one open or save file dialog, in the form the window
// definitions store them: a title, the filter list as one text of
// "Name|pattern|Name|pattern", the selected entry counted from 1, a default
// extension, flags, an initial folder and file name. The object keeps the
// last chosen full path in fileName.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

struct FilterEntry {
    QString name;     // shown to the user, exactly as stored
    QString pattern;  // e.g. "*.htm"
};

// Splits "Name|pattern|Name|pattern" into its entries; a trailing name with
// no pattern is dropped.
std::vector<FilterEntry> parseFilter(const QString& filter);

struct CommonDialog {
    // Flag value: ask before replacing an existing file.
    static constexpr int kOverwritePrompt = 2;
    // The size of the name buffer, in characters, path included.
    static constexpr int kDefaultMaxFileSize = 260;

    QString dialogTitle;
    QString filter;
    int filterIndex = 1;
    QString defaultExt;
    int flags = 0;
    QString initDir;
    QString fileName;
    int maxFileSize = kDefaultMaxFileSize;
};

}  // namespace platform
