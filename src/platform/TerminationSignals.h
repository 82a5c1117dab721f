#pragma once

#include <QObject>

class QSocketNotifier;

namespace vornal::platform {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread, so
// the program can close the way a player would close it instead of dying
// in the middle of whatever it was doing.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace vornal::platform
