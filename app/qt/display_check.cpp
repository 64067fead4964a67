/*
 * Works out from the arguments and the environment whether a display server is within reach, then
 * filters Qt's messages while the application object is built. missingDisplay needs no
 * QApplication, so it can answer before one exists. catchDisplayFailure and releaseDisplayFailure
 * bracket the construction and share their state through g_caught, which is non-null only between
 * the two calls.
 */
#include "display_check.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace app {

namespace {

QString envText(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

bool isSet(const char* name) { return !qgetenv(name).isEmpty(); }

// A Wayland client with no WAYLAND_DISPLAY tries the socket wayland-0.
bool waylandSocketExists() {
    const QString runtime = envText("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0"));
}

// The platform names Qt will try, in order, without their options.
QStringList platformsToTry(int argc, char** argv) {
    QString list;
    // Stops one short of the end because the option needs a value after it; when the option is
    // repeated, the last one wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            list = QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    if (list.isEmpty()) {
        list = envText("QT_QPA_PLATFORM");
    }
    if (list.isEmpty()) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        list = QStringLiteral("xcb");
#else
        return {};  // the platform's own window system, always there
#endif
        // A Wayland session tries Wayland first and X11 second: "xcb" becomes "wayland;xcb".
        if (envText("XDG_SESSION_TYPE") == QLatin1String("wayland")) {
            list.prepend(QStringLiteral("wayland;"));
        }
    }
    QStringList names;
    for (const QString& entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Cuts options off at the first colon, so "xcb:a=1" gives "xcb".
        names << entry.section(QLatin1Char(':'), 0, 0);
    }
    return names;
}

struct Caught {
    QtMessageHandler previous = nullptr;
    bool displayUnreachable = false;
    // Text only: the pointers in a message context need not outlive the handler call, so the
    // category is folded into the text instead.
    std::vector<std::pair<QtMsgType, QString>> held;
};
Caught* g_caught = nullptr;

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_caught->previous != nullptr) {
        g_caught->previous(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

void flushHeld() {
    for (const auto& [type, text] : g_caught->held) {
        passOn(type, QMessageLogContext(), text);
    }
    g_caught->held.clear();
}

void handleStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool platformCategory = context.category != nullptr && std::strncmp(context.category, "qt.qpa.", 7) == 0;
    // Fatal messages are never held, since Qt aborts once the handler returns from one.
    if (platformCategory && type != QtFatalMsg) {
        if (text.startsWith(QLatin1String("could not connect to display"))) {
            g_caught->displayUnreachable = true;
        }
        // Held back: they only matter if the start fails for another reason.
        g_caught->held.emplace_back(type, QString::fromLatin1(context.category) + QStringLiteral(": ") + text);
        return;
    }
    if (type == QtFatalMsg && g_caught->displayUnreachable) {
        const QString display = envText("DISPLAY");
        const std::string reason = display.isEmpty() ? std::string("cannot connect to the display server")
                                                     : "cannot connect to DISPLAY " + display.toStdString();
        std::fprintf(stderr, "%s\n", noDisplayLine(reason).c_str());
        std::fflush(stderr);
        // Exits before Qt can abort; _Exit runs no destructors or exit handlers, hence the
        // explicit flush above.
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        flushHeld();
    }
    passOn(type, context, text);
}

}  // namespace

std::optional<std::string> missingDisplay(int argc, char** argv) {
    bool needsX11 = false;
    bool needsWayland = false;
    // One usable platform is enough. For "wayland;xcb" with only DISPLAY set and no wayland-0
    // socket, the first name sets needsWayland and the second returns nothing missing.
    for (const QString& name : platformsToTry(argc, argv)) {
        if (name == QLatin1String("xcb")) {
            if (isSet("DISPLAY")) {
                return std::nullopt;
            }
            needsX11 = true;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            if (isSet("WAYLAND_DISPLAY") || waylandSocketExists()) {
                return std::nullopt;
            }
            needsWayland = true;
        } else {
            return std::nullopt;
        }
    }
    if (needsX11 && needsWayland) {
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    if (needsWayland) {
        return "WAYLAND_DISPLAY is not set";
    }
    if (needsX11) {
        return "DISPLAY is not set";
    }
    return std::nullopt;
}

std::string noDisplayLine(const std::string& reason) {
    return "detagger: no display to show the window on (" + reason + "); detagger-cli converts without one";
}

void catchDisplayFailure() {
    // Allocated before the handler is installed, because the handler dereferences g_caught without
    // a check.
    g_caught = new Caught;
    g_caught->previous = qInstallMessageHandler(handleStartMessage);
}

void releaseDisplayFailure() {
    // The handler comes off first, so no later message reaches it after g_caught is gone; flushing
    // still needs g_caught for the previous handler. Requires an earlier catchDisplayFailure.
    qInstallMessageHandler(g_caught->previous);
    flushHeld();
    delete g_caught;
    g_caught = nullptr;
}

}  // namespace app
