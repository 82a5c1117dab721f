#pragma once

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>

class QMenu;
class QTimer;
class QWidget;

namespace vornal::platform {

class WindowGroup;

// The program's icon in the notification area. It can send the main window
// to the tray when it is minimised and bring it back (showMainWindow).
// Without a notification-area host the main window minimises normally, so
// it can never be stranded, and takes the other shown windows with it; when
// a host appears the tray behaviour returns.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using WindowList = std::function<QList<QWidget *>()>;

    // ownedWindows lists the secondary windows that hide and return with the main window.
    TrayIcon(QWidget *mainWindow, WindowList ownedWindows, QObject *parent = nullptr);

    void setIcon(const QIcon &icon);
    void setHint(const QString &hint);
    QString hint() const;
    void setPopupMenu(QMenu *menu);
    QMenu *popupMenu() const { return m_menu.data(); }

    void setIconVisible(bool visible);
    bool iconVisible() const { return m_visible; }

    void setMinimizeToTray(bool on) { m_minimizeToTray = on; }
    bool minimizeToTray() const { return m_minimizeToTray; }

    // Whether a notification-area host is there now, with our icon really
    // in it (iconReallyThere): only then may the windows hide in the tray.
    virtual bool hostAvailable() const;
    // The icon the player would click to come back: an X11 icon window still
    // docked in its host, or a status-notifier item while a watcher is on a
    // bus that is still connected.
    bool iconReallyThere() const;
    // Status-notifier hosts (D-Bus) deliver one activation per click and no
    // double-click; X11 tray hosts deliver both.
    virtual bool hostSendsActivations() const;

    bool isInTray() const { return m_inTray; }

    // Restore from the tray: secondary windows back, main window normal,
    // visible and in front.
    void showMainWindow();

    // The main window was minimised before this icon was watching it (the
    // icon is created after the window): treated as if it had seen it.
    void mainWindowMinimized();

    // What a click on the icon means, as the host reports it.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon *systemTrayIcon() const { return m_tray; }

signals:
    // A left double-click, or one activation on hosts that send only those.
    void activated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // A host came or went: a window hidden in a tray that is gone comes back.
    void hostChanged();

private:
    void watchHost();
    void sendToTray();
    // While hidden: back as soon as the icon is gone, however it went.
    void watchIconWhileHidden();
    // Minimised while the icon is not docked yet: to the tray once it is.
    void awaitDock();

    QPointer<QWidget> m_mainWindow;
    // The windows that go and come back with the main window.
    QPointer<WindowGroup> m_group;
    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QMenu> m_menu;
    bool m_visible = false;
    bool m_minimizeToTray = true;
    bool m_inTray = false;
    // A minimise is being handled on the next turn of the event loop.
    bool m_minimisePending = false;
    // A status-notifier watcher on the session bus, as its signals tell.
    bool m_statusNotifierWatcher = false;
    bool m_statusNotifierWatcherKnown = false;
    QTimer *m_iconWatch = nullptr;
    QTimer *m_dockWait = nullptr;
    int m_dockLooks = 0;
};

} // namespace vornal::platform
