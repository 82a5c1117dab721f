// Whether a screen reader runs, from the accessibility bus, never blocking.
#include "platform/accessibility/ScreenReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace vornal::platform {

namespace {

const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kStatusInterface = QStringLiteral("org.a11y.Status");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kScreenReaderEnabled = QStringLiteral("ScreenReaderEnabled");

} // namespace

ScreenReaderWatch::ScreenReaderWatch(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus nothing is subscribed or asked, so m_running keeps its initial false for
    // the object's whole life.
    if (!bus.isConnected())
        return;
    // The slot is matched by its signature text at run time, so renaming it or changing its
    // parameters still compiles but ends the updates.
    bus.connect(kBusService, kBusPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // The bus's launcher may start after the program, or start again.
    auto *watcher = new QDBusServiceWatcher(kBusService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &ScreenReaderWatch::onBusOwnerChanged);
    // Asked only after both subscriptions are in place, so a change made while the answer is on
    // its way is still heard.
    ask();
}

void ScreenReaderWatch::ask()
{
    QDBusMessage get = QDBusMessage::createMethodCall(kBusService, kBusPath, kProperties, QStringLiteral("Get"));
    get << kStatusInterface << kScreenReaderEnabled;
    // Owned by this object: if it is destroyed before the answer comes, the pending call's watcher
    // goes too and the lambda never runs.
    auto *pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        // The watcher is still emitting finished here, so its deletion waits for the event loop.
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // No launcher, or one without the property: no reader to tell of.
        setRunning(!reply.isError() && reply.value().variant().toBool());
    });
}

void ScreenReaderWatch::onPropertiesChanged(const QString &interfaceName, const QVariantMap &changed,
                                            const QStringList &invalidated)
{
    // PropertiesChanged carries the changes of whichever interface on that path it names.
    if (interfaceName != kStatusInterface)
        return;
    // The signal may list a property as invalidated without its new value, which then has to be
    // fetched.
    if (changed.contains(kScreenReaderEnabled))
        setRunning(changed.value(kScreenReaderEnabled).toBool());
    else if (invalidated.contains(kScreenReaderEnabled))
        ask();
}

void ScreenReaderWatch::onBusOwnerChanged(const QString & /*service*/, const QString & /*oldOwner*/,
                                          const QString &newOwner)
{
    // An empty new owner means the name has left the bus. A direct handover from one owner to
    // another asks again, since the new one may hold a different value.
    if (newOwner.isEmpty())
        setRunning(false);
    else
        ask();
}

void ScreenReaderWatch::setRunning(bool running)
{
    // A signal and a reply may both report true; only the first emits.
    if (running == m_running)
        return;
    // Stored before the signal, so a slot that calls isRunning() sees the new state.
    m_running = running;
    emit runningChanged(running);
}

} // namespace vornal::platform
