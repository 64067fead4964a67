/*
 * Picks the open dialog's start folder by platform at compile time.
 */
#include "start_folder.h"

#include <QDir>

namespace platform {

QString openDialogStartFolder() {
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\");
#else
    return QDir::homePath();
#endif
}

}  // namespace platform
