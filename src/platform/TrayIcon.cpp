#include "TrayIcon.h"

#include "WaylandWindows.h"
#include "WindowGroup.h"
#include "WindowSystem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace vornal::platform {

TrayIcon::TrayIcon(QWidget *mainWindow, WindowList ownedWindows, QObject *parent)
    : QObject(parent)
    , m_mainWindow(mainWindow)
    , m_tray(new QSystemTrayIcon(this))
{
    setObjectName(QStringLiteral("CoolTrayIcon1"));
    connect(m_tray, &QSystemTrayIcon::activated, this, &TrayIcon::handleActivation);
    if (m_mainWindow) {
        m_group = new WindowGroup(m_mainWindow, std::move(ownedWindows));
        m_mainWindow->installEventFilter(this);
        // Wayland tells no window of its minimise: the request is all there is.
        wayland::onMinimiseRequested(m_mainWindow, this, [this] {
            if (m_minimizeToTray && hostAvailable())
                sendToTray();
        });
    }
    watchHost();
}

void TrayIcon::watchHost()
{
    // X11: Qt tracks the tray selection owner and says when it changes.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The native interface is a QObject; its class is not public API.
        if (auto *native = reinterpret_cast<QObject *>(QGuiApplication::platformNativeInterface())) // NOLINT
            connect(native, SIGNAL(systemTrayWindowChanged(QScreen *)), this, SLOT(hostChanged()));
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto *watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayIcon::hostChanged);
    }
}

void TrayIcon::hostChanged()
{
    // Asked after the change has settled, so availability is current.
    QTimer::singleShot(0, this, [this] {
        if (m_inTray && !hostAvailable())
            showMainWindow();
    });
}

void TrayIcon::setIcon(const QIcon &icon)
{
    m_tray->setIcon(icon);
}
void TrayIcon::setHint(const QString &hint)
{
    m_tray->setToolTip(hint);
}
QString TrayIcon::hint() const
{
    return m_tray->toolTip();
}

void TrayIcon::setPopupMenu(QMenu *menu)
{
    m_menu = menu;
    m_tray->setContextMenu(menu);
}

void TrayIcon::setIconVisible(bool visible)
{
    m_visible = visible;
    // Qt's fallback icon works only on X11; elsewhere it would just warn.
    if (!visible || QGuiApplication::platformName() == QLatin1String("xcb") || hostSendsActivations())
        m_tray->setVisible(visible);
}

bool TrayIcon::hostAvailable() const
{
    return m_visible && QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::hostSendsActivations() const
{
    // Qt speaks the status-notifier protocol whenever a watcher is on the bus.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

void TrayIcon::handleActivation(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        emit activated();
        break;
    case QSystemTrayIcon::Trigger:
        // A single click does nothing, except where it is the only thing the
        // host can send: there it must bring the window back.
        if (hostSendsActivations())
            emit activated();
        break;
    default:
        break;
    }
}

void TrayIcon::sendToTray()
{
    // The window system may report the minimise more than once; the windows
    // hidden the first time must not be forgotten.
    if (!m_mainWindow || !m_group || m_inTray)
        return;
    m_inTray = true;
    m_group->hideAll();
}

void TrayIcon::showMainWindow()
{
    if (!m_mainWindow)
        return;
    m_inTray = false;
    if (m_group && m_group->isAway())
        m_group->restore();
    else
        windowSystem::present(m_mainWindow);
}

void TrayIcon::mainWindowMinimized()
{
    if (!m_mainWindow || !m_mainWindow->isMinimized())
        return;
    const bool toTray = m_minimizeToTray && hostAvailable();
    // Once the window system has finished minimising.
    QTimer::singleShot(0, this, [this, toTray] {
        if (!m_mainWindow || !m_mainWindow->isMinimized())
            return;
        if (toTray)
            sendToTray();
        else if (m_group)
            m_group->minimiseWithMain();
    });
}

bool TrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::WindowStateChange)
        mainWindowMinimized();
    return QObject::eventFilter(watched, event);
}

} // namespace vornal::platform
