#pragma once

#include <QList>
#include <QSize>
#include <QtGlobal>

#include <functional>

class QObject;
class QWidget;

// What the program does differently on a Wayland compositor, which keeps
// positions, stacking, minimising and blending to itself and ends a client
// that breaks its rules. Each function does nothing on any other platform,
// so the callers need not ask.
namespace vornal::platform::wayland {

// Whether the program runs on Qt's Wayland plugin.
bool isActive();

// A window laid out for one size. Elsewhere it is fixed at that size; on
// Wayland it is only at least that size, since a compositor may still
// maximise it, and a window that cannot grow then breaks the protocol. The
// layout keeps to the top left of a larger window.
void setDesignedSize(QWidget *window, QSize size);

// Calls back when the player minimises the window from its title bar. Qt
// sends the request and reports no change of state, and the compositor
// never says whether the window is minimised; the callback runs once the
// request is on its way. The connection ends with context.
void onMinimiseRequested(QWidget *window, QObject *context, std::function<void()> minimised);

// Shows a window the compositor may have hidden (minimised) and asks for it
// to be activated. A window already shown is mapped anew, since nothing
// tells whether the compositor hides it; activation goes through
// xdg-activation where the compositor has it.
void remapAndActivate(QWidget *window);

// Waits until the compositor has taken the last frame of each of these
// windows that is shown, with nothing drawn since: half a second at most.
// Qt's Wayland plugin (6.4) hears of a taken frame on a thread of its own
// and destroys the object that told it there, unguarded; a window hidden
// or destroyed in that instant destroys the same object, and the program
// aborts. Call before hiding or destroying windows that may have drawn a
// moment ago.
void settleFrames(const QList<QWidget *> &windows);
// Then hides those shown, one after the other with nothing drawn between.
// Qt's quit would close every window itself, each as it stands.
void hideSettled(const QList<QWidget *> &windows);

// On Wayland, ends the program here with code, without taking the
// application down: Qt's Wayland plugin (6.4) then stops its two reading
// threads one after the other, and the second can be left waiting for a
// read the first gave up, for ever. Output is flushed first, and in the
// sanitizer build leaks are looked for as at an ordinary end. Elsewhere it
// returns, and the program ends the ordinary way.
void endHere(int code);

// A pop-up positioned relative to the owner's window, whichever window has
// the keyboard focus. Call before each show.
void setPopupOwner(QWidget *popup, QWidget *owner);

// Translucency drawn by the program: the window gets an alpha channel
// (call before its native window exists) and then paints its content at
// the level given. False elsewhere, where the window system blends.
bool paintsTranslucency();
void prepareTranslucency(QWidget *window);
void paintAtLevel(QWidget *window, quint8 level);

} // namespace vornal::platform::wayland
