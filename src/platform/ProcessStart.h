#pragma once

#include <QString>

#include <functional>

// What main() checks and mends before Qt starts: the standard descriptors,
// the scale factor from the environment, and whether there is any desktop to
// show the windows on. Qt answers each of these badly on its own (a write
// into the X connection, a crash or a hang, an abort with wrong advice).
namespace vornal::platform::startup {

// Reopens on /dev/null whichever of descriptors 0, 1 and 2 is closed. Call it
// before anything opens a descriptor: the next file or connection opened would
// otherwise take the closed number, and whatever writes to stderr would write
// into it.
void reopenClosedStandardStreams();

// Whether a QT_SCALE_FACTOR value is one the game can be drawn at: a positive
// number of at most 8, read the way Qt reads it.
bool isUsableScaleFactor(const QString &value);

// Drops an unusable QT_SCALE_FACTOR before Qt reads it, so the game starts at
// scale 1, and says so in one line on stderr. An empty one counts as unset.
void dropUnusableScaleFactor();

// Where the windows can go, as far as the environment tells.
struct DisplayEnvironment {
    QString qpaPlatform; // QT_QPA_PLATFORM
    QString display;     // DISPLAY
    bool waylandDisplaySet = false;
    QString waylandDisplay;        // WAYLAND_DISPLAY
    bool waylandSocketSet = false; // WAYLAND_SOCKET, a connection handed over
    QString sessionType;           // XDG_SESSION_TYPE
    QString runtimeDir;            // XDG_RUNTIME_DIR
    // Whether Qt's platform plugins for the two are installed.
    bool xcbPlugin = true;
    bool waylandPlugin = true;

    static DisplayEnvironment fromProcess();
};

struct DisplayChoice {
    // False when nothing the program could show its windows on is reachable.
    bool usable = true;
    // The platform plugin to ask Qt for; empty leaves the choice to Qt.
    QString platform;
    // When not usable: the one line to print, in Russian and English.
    QString problem;
};

// Whether an X display (the DISPLAY value) or a Wayland socket (its path) answers.
using Probe = std::function<bool(const QString &)>;

// Tries what Qt would try, in its order, and decides before Qt does. A
// platform the user asked for other than X11 or Wayland is left to Qt.
// Unasked, a Wayland session that answers gets the game natively on
// Wayland when Qt's plugin for it is there, and X11 otherwise.
DisplayChoice chooseDisplay(const DisplayEnvironment &environment, const Probe &reachX, const Probe &reachWayland);
// The same for this process, with real connection attempts.
DisplayChoice chooseDisplay();

} // namespace vornal::platform::startup
