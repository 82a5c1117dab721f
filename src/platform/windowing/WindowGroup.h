#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace vornal::platform {

// The main window and the windows that go and come back with it: to the
// tray and back, or, without a tray host, minimised with it and restored
// from the taskbar with it. What was shown, where each frame was and how
// the windows were stacked is recorded while they are still mapped, since
// a window manager may move a hidden window's client to its frame's corner,
// iconify windows of the group on its own, or forget the frame's
// translucency; the return then restores it all from the record.
class WindowGroup : public QObject {
    Q_OBJECT
public:
    using WindowList = std::function<QList<QWidget *>()>;

    // companions lists the windows that go with the main window; a child of it.
    WindowGroup(QWidget *mainWindow, WindowList companions);

    // Records the shown windows, then hides them all, the main window too.
    // After minimiseWithMain() it keeps that record and hides the main window.
    void hideAll();
    // Records the shown companions and hides them; the main window stays
    // minimised on the taskbar, and when it is restored from there they
    // come back with it.
    void minimiseWithMain();
    // Brings back what was recorded, each in the Normal state at its frame's
    // place: the main window first, then the others from the bottom of the
    // stack up, and then the main window to the front.
    void restore();
    // Whether a record waits to be restored.
    bool isAway() const { return m_away; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Shown {
        QPointer<QWidget> window;
        QPoint frame;
    };
    void record();
    static void bringBack(const Shown &shown);
    static void bringBackBehind(const Shown &shown);

    QPointer<QWidget> m_main;
    WindowList m_companions;
    QPoint m_mainFrame;
    // Bottom to top.
    QList<Shown> m_others;
    bool m_away = false;
    bool m_withMainOnTaskbar = false;
    // The last window brought back, until it is on screen.
    QPointer<QWindow> m_lastBack;
};

} // namespace vornal::platform
