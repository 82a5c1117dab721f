// The window system's capabilities, and the few requests a program makes of
// it directly about its own windows: flush, translucency, exact frame moves.
// Its other jobs have headers of their own in this folder: Stacking.h (raise,
// present, the stacking order), DesktopHints.h (virtual desktops and the
// taskbar) and Closing.h (the program-wide closing state).
#pragma once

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

// Writes a shown window's translucency to the window system once more.
// Some window managers (icewm) copy it to their frame only the first time
// they manage the window, not when it is mapped again.
void renewOpacity(QWidget *window);

// The frame's top-left corner in device pixels, and a move of it there, for
// moves that must come out exact at a fractional scale, where Qt's logical
// positions round. Only under an X11 window manager; none elsewhere.
std::optional<QPoint> deviceFramePosition(const QWidget *window);
void moveFrameInDevicePixels(QWidget *window, QPoint topLeft);
// The pointer on the screen in device pixels, where Qt's mouse events carry
// it in logical pixels rounded to whole ones: at the mouse event of this
// timestamp (QInputEvent::timestamp(), the X server's time), if it came
// from the X server lately; none for any other (a synthetic one, another
// platform).
std::optional<QPoint> devicePointerPosition(quint64 eventTimestamp);
// Starts keeping the device position of every mouse event from the X
// server, for devicePointerPosition; once will do.
void keepDevicePointerPositions();

} // namespace vornal::platform::windowSystem
