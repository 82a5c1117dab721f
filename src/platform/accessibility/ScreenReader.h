#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace vornal::platform {

// Whether a screen reader runs, as the accessibility bus tells it: the
// ScreenReaderEnabled property of org.a11y.Status on the session bus, which
// the desktop sets when the player turns a reader on, followed as it
// changes. A client that merely reads the widgets (IsEnabled) is no screen
// reader. Every question to the bus is asynchronous; until the first answer,
// and without a session bus, no reader runs.
class ScreenReaderWatch : public QObject {
    Q_OBJECT
public:
    explicit ScreenReaderWatch(QObject *parent = nullptr);

    bool isRunning() const { return m_running; }

signals:
    void runningChanged(bool running);

private slots:
    void onPropertiesChanged(const QString &interfaceName, const QVariantMap &changed, const QStringList &invalidated);
    void onBusOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);

private:
    void ask();
    void setRunning(bool running);

    bool m_running = false;
};

} // namespace vornal::platform
