#pragma once

#include <QObject>

class QSocketNotifier;

namespace vornal::platform {

// Call first thing in main(): from then on SIGTERM, SIGINT and SIGHUP are
// only noted, for the event loop to answer through TerminationSignals. A
// signal the program was started with ignored (nohup, a script's `cmd &`)
// stays ignored. The handlers stay until the process ends, so a burst of
// requests while the program is already ending is answered once.
//
// The loop must answer a request (see TerminationSignals::Answer) within 3 s, and a further
// request that comes a second or more after the first while it is still
// unanswered ends the program at once: in both cases with the signal's
// default action, as if nothing had been caught, so a program whose loop
// is stuck (a window system or a bus that does not answer) still ends.
// The deadline uses alarm() and SIGALRM. Later calls do nothing.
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
    // What answers a request, and so lifts its deadline.
    enum class Answer {
        // The connected slots have returned: the program may go on.
        SlotsReturn,
        // Only the end of the process: the deadline holds through whatever
        // follows the slots (a close already under way, the end of the event
        // loop, the teardown), so a window system or bus that stops answering
        // at any point still cannot keep the program alive.
        ProgramEnds,
    };

    explicit TerminationSignals(Answer answer = Answer::SlotsReturn, QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void takeUpRequests();

    QSocketNotifier *m_notifier = nullptr;
    Answer m_answer;
    int m_depth = 0;
};

} // namespace vornal::platform
