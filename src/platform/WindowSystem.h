#pragma once

class QWidget;

// What the windowing system under us lets a program do with its own
// windows. X11 allows everything; Wayland and the offscreen platform do not,
// and Qt prints a warning on every attempt there.
namespace vornal::platform::windowSystem {

bool canBlendWindows();
bool canPlaceWindows();
bool canRaiseWindows();

// Visible and in front where the system allows it.
void raise(QWidget *window);

} // namespace vornal::platform::windowSystem
