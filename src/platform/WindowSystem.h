#pragma once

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

// Moves a window whose title bar would lie off every screen (a stored
// position from a larger screen) to the nearest place on the primary one.
void keepReachable(QWidget *window);

// Visible and in front where the system allows it.
void raise(QWidget *window);

} // namespace vornal::platform::windowSystem
