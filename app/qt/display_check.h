// Whether the window has a display to go on, asked before Qt is started:
// Qt ends a program that finds none with an abort and advice to reinstall,
// where a person needs one line that says what is missing.
#pragma once

#include <optional>
#include <string>

namespace app {

// Why no display can be reached, or nothing when there may be one. Only
// the platforms that show windows on a display server (X11 and Wayland)
// are judged; any other (offscreen, a frame buffer) is taken to work. The
// platform comes from a "-platform" argument, else QT_QPA_PLATFORM, else
// Qt's default (X11 on Linux).
std::optional<std::string> missingDisplay(int argc, char** argv);

// The one line said when the window cannot be shown.
std::string noDisplayLine(const std::string& reason);

// While Qt starts: a failure to reach the display server becomes that one
// line and exit status 1; every other message passes on unchanged.
void catchDisplayFailure();
void releaseDisplayFailure();

}  // namespace app
