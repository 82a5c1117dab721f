// Stacking and activation of the program's windows: kept reachable, raised,
// presented at the player's request, brought back with the main window, and
// the stacking order as the window system has it.
#pragma once

#include <QList>

class QWidget;

namespace vornal::platform::windowSystem {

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

// The shown ones of these windows from the bottom to the top, as the
// window system stacks them now (X11: the order of their frames in the
// server's tree, which every window manager keeps, unlike
// _NET_CLIENT_LIST_STACKING). Where it cannot tell, in the order given.
QList<QWidget *> stackingOrder(const QList<QWidget *> &windows);

// Hides a window a window manager manages and waits, a second at most,
// until the manager has let go of it (ICCCM: WM_STATE Withdrawn or gone),
// and so has dealt with all the window did before. A window destroyed
// while its manager is still behind can no longer be read: openbox then
// takes the window's translucency off its frame, which the compositor
// shows opaque until openbox gets to the window's end.
void withdraw(QWidget *window);

// Call once the application exists. Qt follows the focus window's focus
// object through a connection it makes on each activation and drops on
// the next; a popup menu closed while it is the focus window loses its
// native window without that drop, so every popup left one connection
// behind on the menu for good. This drops it as the native window goes.
void dropFocusConnectionsOfClosedWindows();

} // namespace vornal::platform::windowSystem
