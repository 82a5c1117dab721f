#pragma once

#include <QList>
#include <QPoint>

#include <optional>

class QWidget;

// What the windowing system under us lets a program do with its own
// windows. X11 allows everything; Wayland and the offscreen platform do not,
// and Qt prints a warning on every attempt there.
namespace vornal::platform::windowSystem {

bool canBlendWindows();
bool canPlaceWindows();
bool canRaiseWindows();

// Sends pending requests to the window system now. Qt leaves a property
// change alone in its X11 buffer until something else needs the server,
// so a fade of an otherwise idle window would never be seen.
void flush();

// Whether a native window of ours still exists and lives inside another
// program's window, as a docked X11 tray icon does; false once another
// client has destroyed it or it is back on the root, and on other platforms.
bool isEmbedded(unsigned long long windowId);

// Moves a window whose title bar could no longer be taken hold of on any
// screen (a stored position from a larger screen) onto the screen under
// the pointer, by the least move.
void keepReachable(QWidget *window);

// Visible and in front where the system allows it.
void raise(QWidget *window);

// Shows a window at the player's request: no longer minimised, placed
// (WindowPlacement), on the virtual desktop the player is on, visible and
// in front.
void present(QWidget *window);
// Shows a window that returns with the main window, as it was left, but
// placed and on the player's virtual desktop.
void bringBack(QWidget *window);

// Puts a window on the virtual desktop the player is on, where a window
// manager keeps several (EWMH). A hidden window goes there when it is next
// shown. Without a window manager nothing happens.
void toCurrentDesktop(QWidget *window);

// An ordinary window that takes no taskbar or pager entry of its own,
// across hides, shows and minimising (X11: _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER), so the program keeps one taskbar button.
void keepOutOfTaskbar(QWidget *window);

// The shown ones of these windows from the bottom to the top, as the
// window system stacks them now (X11: the order of their frames in the
// server's tree, which every window manager keeps, unlike
// _NET_CLIENT_LIST_STACKING). Where it cannot tell, in the order given.
QList<QWidget *> stackingOrder(const QList<QWidget *> &windows);

// Writes a shown window's translucency to the window system once more.
// Some window managers (icewm) copy it to their frame only the first time
// they manage the window, not when it is mapped again.
void renewOpacity(QWidget *window);

// The frame's top-left corner in device pixels, and a move of it there, for
// moves that must come out exact at a fractional scale, where Qt's logical
// positions round. Only under an X11 window manager; none elsewhere.
std::optional<QPoint> deviceFramePosition(const QWidget *window);
void moveFrameInDevicePixels(QWidget *window, QPoint topLeft);

// Call once the application exists. Qt follows the focus window's focus
// object through a connection it makes on each activation and drops on
// the next; a popup menu closed while it is the focus window loses its
// native window without that drop, so every popup left one connection
// behind on the menu for good. This drops it as the native window goes.
void dropFocusConnectionsOfClosedWindows();

// From the start of the program's close on, no drag and no other nested
// event loop may start: the fade-out would wait in it until the mouse
// button is released. Setting it cancels a drag under way. The main
// window's WindowFade sets it when its fade-out begins.
void setClosing(bool closing);
bool isClosing();

// Held while the program's own drag runs its loop, so the close can end it.
class RunningDrag {
public:
    RunningDrag();
    ~RunningDrag();
    RunningDrag(const RunningDrag &) = delete;
    RunningDrag &operator=(const RunningDrag &) = delete;
};

} // namespace vornal::platform::windowSystem
