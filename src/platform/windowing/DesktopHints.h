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

// The buttons and functions a window's frame offers, as far as the window
// manager reads them. Qt's flags say the same to Qt's own title bars
// (Wayland); on X11 the window manager reads the window type
// (_NET_WM_WINDOW_TYPE) and the Motif hints (_MOTIF_WM_HINTS), written here
// before every map since Qt writes its own when it creates the window.
enum class CaptionButtons {
    // The main window: minimise and close; neither resizable nor maximisable.
    MinimiseAndClose,
    // A tool window: a close button only, not resizable. A utility window to
    // the window manager, which then offers neither minimise nor fullscreen;
    // it stays an ordinary window of its own, no window's transient, so the
    // tool windows come to the front of each other and of the main window.
    CloseOnly,
    // An ordinary resizable window: minimise, maximise and close.
    All,
};
void setCaptionButtons(QWidget *window, CaptionButtons buttons);

} // namespace vornal::platform::windowSystem
