// The tray icon: docking, its menu, the double-click, and a tray host that comes or goes.
#include "platform/tray/TrayIcon.h"

#include "platform/windowing/Stacking.h"
#include "platform/windowing/WaylandWindows.h"
#include "platform/windowing/WindowGroup.h"
#include "platform/windowing/WindowSystem.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
    // Status notifiers: the watcher's comings and goings are remembered
    // here, so a click never has to ask a bus that may not answer.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return;
    const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
    auto *watcher = new QDBusServiceWatcher(watcherName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                m_statusNotifierWatcherKnown = true;
                m_statusNotifierWatcher = !newOwner.isEmpty();
                setIconVisible(m_visible);
                hostChanged();
            });
    // Where it stands now, asked without waiting; a change seen meanwhile is newer.
    auto *pending =
        new QDBusPendingCallWatcher(bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), watcherName), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<bool> reply = *call;
        if (!m_statusNotifierWatcherKnown && reply.isValid()) {
            m_statusNotifierWatcherKnown = true;
            m_statusNotifierWatcher = reply.value();
            setIconVisible(m_visible);
        }
        call->deleteLater();
    });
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
    m_tray->setVisible(visible && (QGuiApplication::platformName() == QLatin1String("xcb") || hostSendsActivations()));
}

bool TrayIcon::hostAvailable() const
{
    // Not QSystemTrayIcon::isSystemTrayAvailable(): where Qt speaks the
    // status-notifier protocol, each call opens a bus connection and waits
    // on it, and a host is there whenever our icon is.
    return m_visible && iconReallyThere();
}

bool TrayIcon::iconReallyThere() const
{
    // Qt's own X11 icon is a top-level widget of this class, docked by
    // reparenting into the host; another client may destroy it unseen.
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (const QWidget *w : topLevels) {
        if (w->inherits("QSystemTrayIconSys"))
            return w->testAttribute(Qt::WA_WState_Created) && windowSystem::isEmbedded(w->winId());
    }
    return hostSendsActivations() && QDBusConnection::sessionBus().isConnected();
}

void TrayIcon::watchIconWhileHidden()
{
    // Neither the host's end nor a bus that drops tells the icon itself, and
    // a destroyed window tells only the X server: a look each half second
    // while hidden, one round trip, brings the windows back.
    constexpr int kLookIntervalMs = 500;
    if (!m_iconWatch) {
        m_iconWatch = new QTimer(this);
        m_iconWatch->setInterval(kLookIntervalMs);
        connect(m_iconWatch, &QTimer::timeout, this, [this] {
            if (!m_inTray)
                m_iconWatch->stop();
            else if (!hostAvailable())
                showMainWindow();
        });
    }
    m_iconWatch->start();
}

bool TrayIcon::hostSendsActivations() const
{
    // Qt speaks the status-notifier protocol whenever a watcher is on the bus.
    return m_statusNotifierWatcher;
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
    watchIconWhileHidden();
}

void TrayIcon::showMainWindow()
{
    if (!m_mainWindow)
        return;
    m_inTray = false;
    if (m_iconWatch)
        m_iconWatch->stop();
    if (m_dockWait)
        m_dockWait->stop();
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
    // An icon made a moment ago is docked by its host a moment later.
    if (m_minimizeToTray && !toTray && m_visible)
        awaitDock();
    // Once the window system has finished minimising. A screen reader
    // turned on meanwhile has already found the window outside the tray
    // and left it there: it must not go to the tray after all.
    QTimer::singleShot(0, this, [this, toTray] {
        if (!m_mainWindow || !m_mainWindow->isMinimized())
            return;
        if (toTray && m_minimizeToTray)
            sendToTray();
        else if (m_group)
            m_group->minimiseWithMain();
    });
}

void TrayIcon::awaitDock()
{
    constexpr int kLookIntervalMs = 50;
    constexpr int kLooks = 60;
    if (!m_dockWait) {
        m_dockWait = new QTimer(this);
        m_dockWait->setInterval(kLookIntervalMs);
        connect(m_dockWait, &QTimer::timeout, this, [this] {
            // Still wanted: minimised, not in the tray yet, and minimising to it still on.
            const bool minimised = m_minimizeToTray && m_mainWindow && m_mainWindow->isMinimized() && !m_inTray;
            if (minimised && hostAvailable()) {
                m_dockWait->stop();
                sendToTray();
            } else if (!minimised || ++m_dockLooks >= kLooks) {
                // The window stays minimised the ordinary way.
                m_dockWait->stop();
            }
        });
    }
    m_dockLooks = 0;
    m_dockWait->start();
}

bool TrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::WindowStateChange)
        mainWindowMinimized();
    return QObject::eventFilter(watched, event);
}

} // namespace vornal::platform
