#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

// A write into a pipe whose reader has gone (`vornal 2>&1 | true`) then
// only fails, instead of ending the program with SIGPIPE. Programs it starts
// get the default back, since exec resets a caught signal.
void surviveBrokenPipes();

// The least the game needs of each resource limit, found by running it:
// about a dozen descriptors open, 105 MiB of address space with 8 MiB
// thread stacks, FontConfig's parser on a thread of its own, and up to six
// threads at once (Qt's X event reader among them, without which no window
// ever comes). Each with room to spare.
inline constexpr unsigned long kFewestDescriptors = 32;
inline constexpr unsigned long kLeastAddressSpace = 256UL << 20;
inline constexpr unsigned long kLeastStack = 512UL << 10;
inline constexpr unsigned long kLeastThreadStack = 2UL << 20;
inline constexpr unsigned long kThreadsAtOnce = 6;

// A soft limit below what the game needs, raised as far as the hard limit
// allows; threads get a stack of their own size whatever RLIMIT_STACK says
// (glibc otherwise gives each the main thread's limit). Call before the
// first thread starts. Returns the one line to print, naming the limit,
// when one cannot be raised far enough: the start would otherwise end in
// a crash or with no window, blamed on something else.
std::optional<QString> makeRoomToRun();

// One malloc arena for every thread: the few threads the program starts
// (the font configuration, Qt's own) allocate little and seldom, and an
// arena of their own keeps its pages resident for good.
void shareOneHeap();

// The scale the game can be drawn at. Below a half the windows and their
// text are too small to use, and the style's arithmetic on one-pixel sizes
// breaks; above 8 a window no longer fits any screen and its pixmaps take
// gigabytes.
inline constexpr double kSmallestScale = 0.5;
inline constexpr double kLargestScale = 8;
// The logical DPI Qt takes as scale 1 on X11.
inline constexpr int kBaseDpi = 96;

// Whether a QT_SCALE_FACTOR value is one the game can be drawn at: a number
// from 0.5 to 8, read the way Qt reads it.
bool isUsableScaleFactor(const QString &value);

// Where Qt takes the scale from, as this process finds them; an unset one is empty.
struct ScaleSources {
    QString scaleFactor;        // QT_SCALE_FACTOR, multiplies the rest
    QString screenScaleFactors; // QT_SCREEN_SCALE_FACTORS: "2;1.5" or "HDMI-1=2;DP-1=1"
    QString fontDpi;            // QT_FONT_DPI, the logical DPI; Xft.dpi does not count then
    QString xftDpi;             // Xft.dpi in the X server's resources, on X11
    // Xft/DPI of the desktop's XSETTINGS manager, as the DPI Qt makes of it
    // (the setting / 1024); where it is set Xft.dpi does not count.
    QString xsettingsDpi;

    // xDisplay: the X display Qt will use, or empty when it will use none.
    static ScaleSources fromProcess(const QString &xDisplay);
};

// What to mend before Qt starts, so the scale Qt will use (the product of
// the three) lies from 0.5 to 8.
struct ScaleRepair {
    QStringList unset;           // variables to drop
    bool overrideXftDpi = false; // the X server's DPI cannot be dropped: QT_FONT_DPI=96 overrules it
    QStringList lines;           // one for each, for stderr
};

// Each source must be usable on its own; if their product still is not,
// the extra factor QT_SCALE_FACTOR goes first, then the per-screen factors,
// and the DPI, which describes the screen itself, last. A blank variable is
// dropped without a word, as nothing was asked for.
ScaleRepair repairScale(const ScaleSources &sources);

// The XSETTINGS setting that carries the DPI.
inline constexpr char kXSettingsDpi[] = "Xft/DPI";

// The DPI an XSETTINGS manager's settings (the _XSETTINGS_SETTINGS
// property's bytes) give, as Qt reads it; nullopt where they have none.
std::optional<int> xsettingsDpiOf(QByteArrayView settings);

// While the program runs: the line to print when the windows cannot be
// drawn at a new XSETTINGS DPI (now.xsettingsDpi) with the other sources as
// they are now, which the start has left usable; nullopt when they can.
std::optional<QString> refusedDesktopDpi(const ScaleSources &now);

// Applies repairScale() to this process before Qt reads the environment.
void dropUnusableScale(const QString &xDisplay);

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
    // The other platforms QT_QPA_PLATFORM names that no plugin provides, and
    // when there are any, the platforms the plugins there do provide.
    QStringList missingPlatforms;
    QStringList availablePlatforms;

    static DisplayEnvironment fromProcess();
};

struct DisplayChoice {
    // False when nothing the program could show its windows on is reachable.
    bool usable = true;
    // The platform plugin to ask Qt for; empty leaves the choice to Qt.
    QString platform;
    // When not usable: the one line to print, in Russian and English.
    QString problem;
    // The X display Qt will use, when it will use X11.
    QString xDisplay;
};

// Whether one of these folders holds a platform plugin whose file name starts
// with prefix ("libqxcb"), as Qt's own search would find it.
bool hasPlatformPluginIn(const QStringList &folders, const QString &prefix);

// Whether an X display (the DISPLAY value) or a Wayland socket (its path) answers.
using Probe = std::function<bool(const QString &)>;

// Tries what Qt would try, in its order, and decides before Qt does. A
// platform the user asked for other than X11 or Wayland is left to Qt when
// its plugin is there; one that names only missing plugins is refused. A
// QT_QPA_PLATFORM that names no platform at all counts as unset.
// Unasked, a Wayland session that answers gets the game natively on
// Wayland when Qt's plugin for it is there, and X11 otherwise.
DisplayChoice chooseDisplay(const DisplayEnvironment &environment, const Probe &reachX, const Probe &reachWayland);
// The same for this process, with real connection attempts.
DisplayChoice chooseDisplay();

} // namespace vornal::platform::startup
