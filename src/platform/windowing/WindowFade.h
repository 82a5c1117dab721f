#pragma once

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

namespace vornal::platform {

class Translucency;

// A window's fades: in from its starting level, and out to 0 before it
// closes. The fade-in adds 5 to the level every 5 ms, in 8-bit arithmetic,
// until the level lands exactly on kFadedInLevel; it runs once. The
// fade-out ends the fade-in, steps from kFadedInLevel down to 0, one level a
// millisecond, and processes the program's events until each next step, so
// the other windows and the tray stay alive meanwhile and the levels reach
// the screen; at 0 it hides the window and waits until the window manager
// has let go of it (windowSystem::withdraw). From its start the window takes
// no input, refuses a second close, and no drag may start anywhere in the
// program.
class WindowFade : public QObject {
    Q_OBJECT
public:
    // Fades the window of this translucency; a child of that window.
    explicit WindowFade(Translucency *translucency);
    ~WindowFade() override;

    void fadeIn();
    // Ends a fade-in under way at the level it has reached.
    void stopFadeIn();
    bool isFadingIn() const { return !m_timer.isNull(); }
    // One tick of the fade-in; the one that lands on kFadedInLevel ends it.
    void fadeInStep();

    // Runs the whole fade-out for a close of the window, which may go on
    // once this returns true. A close that comes while the fade-out runs,
    // or after it, gets false: it must be refused, since the window closes
    // once.
    bool fadeOutBeforeClose();
    bool isClosing() const { return m_closing; }
    // The fade-out is over: the window has closed.
    bool isClosed() const { return m_closed; }

signals:
    // A fade-in tick that did not end it, the new level already set.
    void fadeInStepped();
    // The fade-in has ended, on its last level or stopped.
    void fadeInEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Translucency *m_translucency;
    QPointer<QWidget> m_window;
    // Exists only while the fade-in runs.
    QPointer<QTimer> m_timer;
    bool m_closing = false;
    bool m_closed = false;
};

} // namespace vornal::platform
