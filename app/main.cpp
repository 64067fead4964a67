// Start and end of the desktop program.
#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QTemporaryDir>

#include "detagger_version.h"
#include "main_window.h"
#include "qt_dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Detagger"));
    QApplication::setApplicationVersion(QString::fromLatin1(detagger::kVersion));
    // An empty display name keeps Qt from appending it to window titles.
    QApplication::setApplicationDisplayName(QString());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/detagger/detagger.xpm")));

    // Qt's own file dialog keeps a history in a settings file; point every
    // settings file at a folder that is removed when the program ends, so the
    // program leaves nothing behind but the file it converts into.
    QTemporaryDir throwawaySettings;
    if (throwawaySettings.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, throwawaySettings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, throwawaySettings.path());
    }

    platform::QtDialogs dialogs;
    ui::MainWindow form1(dialogs);
    QObject::connect(&form1, &ui::MainWindow::programEnded, &app, &QApplication::quit, Qt::QueuedConnection);
    form1.show();
    return QApplication::exec();
}
