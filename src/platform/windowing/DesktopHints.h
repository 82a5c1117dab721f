// What the window manager is told of a window's place among the virtual
// desktops and in the taskbar (EWMH).
#pragma once

class QWidget;

namespace vornal::platform::windowSystem {

// Puts a window on the virtual desktop the player is on, where a window
// manager keeps several (EWMH). A hidden window goes there when it is next
// shown. Without a window manager nothing happens.
void toCurrentDesktop(QWidget *window);

// An ordinary window that takes no taskbar or pager entry of its own,
// across hides, shows and minimising (X11: _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER), so the program keeps one taskbar button.
void keepOutOfTaskbar(QWidget *window);

} // namespace vornal::platform::windowSystem
