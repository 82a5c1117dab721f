#pragma once

#include <QObject>

class QSocketNotifier;

namespace vornal::platform {

// Call first thing in main(): from then on SIGTERM, SIGINT and SIGHUP are
// only noted, for the event loop to answer through TerminationSignals. A
// signal the program was started with ignored (nohup, a script's `cmd &`)
// stays ignored. The handlers stay until the process ends, so a request
// that comes late, while the program is already ending, cannot kill it
// either. Later calls do nothing.
void catchTerminationSignals();

// Whether one of the caught signals has arrived since.
bool terminationSignalReceived();

// Turns the caught signals into a Qt signal on the GUI thread, so the
// program can close the way a player would close it instead of dying in the
// middle of whatever it was doing. Signals that arrived before it was
// created are delivered too, once the event loop runs.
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
