// Start and end of the desktop program.
#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

#include "detagger_version.h"
#include "display_check.h"
#include "io/processor_count.h"
#include "kernels/kernel.h"
#include "main_window.h"
#include "qt_dialogs.h"

int main(int argc, char** argv) {
    // Qt's file dialog keeps a history in a settings file of its own. The
    // program keeps no settings, so that file is pointed at a place where
    // none can be created.
#ifndef Q_OS_WIN
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
#endif

    if (const auto reason = app::missingDisplay(argc, argv)) {
        std::fprintf(stderr, "%s\n", app::noDisplayLine(*reason).c_str());
        return 1;
    }
    app::catchDisplayFailure();
    QApplication app(argc, argv);
    app::releaseDisplayFailure();
    QApplication::setApplicationName(QStringLiteral("Detagger"));
    QApplication::setApplicationVersion(QString::fromLatin1(detagger::kVersion));
    // An empty display name keeps Qt from appending it to window titles.
    QApplication::setApplicationDisplayName(QString());
    // Ties the window to its desktop entry, so that docks and task bars
    // group it with the entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.detagger.Detagger"));
    // The drawing at 32 pixels, and the icon theme's other sizes beside it,
    // so that no title bar or task bar scales the one image.
    QIcon icon(QStringLiteral(":/detagger/detagger.xpm"));
    for (QDirIterator size(QStringLiteral(":/detagger/sizes")); size.hasNext();) {
        icon.addFile(size.next());
    }
    QApplication::setWindowIcon(icon);

    // What every run of this program converts with, read once: the kernel
    // DETAGGER_KERNEL names (a name that cannot run is said on standard
    // error) and the processors this process may use.
    const detagger::KernelChoice kernel = detagger::chooseKernel(std::getenv(detagger::kKernelVariable));
    if (!kernel.message.empty()) {
        std::fprintf(stderr, "detagger: %s\n", kernel.message.c_str());
    }
    platform::QtDialogs dialogs;
    ui::MainWindow form1(dialogs, kernel.kernel, detagger::usableProcessorCount());
    QObject::connect(&form1, &ui::MainWindow::programEnded, &app, &QApplication::quit, Qt::QueuedConnection);
    form1.show();
    return QApplication::exec();
}
