#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QMenu;
class QMenuBar;

namespace vornal::platform {

// Opens a window's menu bar from the keyboard: Alt pressed and released on
// its own, or F10, highlights the first menu; the same key again leaves the
// menu bar. From there the arrow keys, Return and Escape work as Qt's menu
// bar has them; Right also enters a submenu the pointer opened, as it does
// one opened from the keyboard.
//
// Qt's own Alt handling is kept out of the window: while a screen reader
// listens, the accessibility bridge holds every key back and sends it again
// once the reader has seen it, so Qt takes one Alt for two and leaves the
// menu bar right after entering it. Here a key counts once: only where it
// reaches a widget, which every key does exactly once. Leaving the menu bar
// (the key again, Escape, or a command chosen) gives the focus back to the
// control that had it.
class MenuBarKeys : public QObject {
    Q_OBJECT
public:
    explicit MenuBarKeys(QMenuBar *menuBar);
    ~MenuBarKeys() override;

    // Enters the menu bar with its first menu highlighted, or leaves it.
    void toggle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inMenuBarWindow(QObject *watched) const;
    bool enterOpenSubmenu(QMenu *menu, const QKeyEvent *key) const;
    void enter();
    void leave();
    void restoreFocus();

    QPointer<QMenuBar> m_menuBar;
    QPointer<QWidget> m_focusBefore;
    bool m_altAlone = false;
    bool m_toggling = false;
};

} // namespace vornal::platform
