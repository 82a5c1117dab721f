// Termination signals as requests to the event loop: ignored ones stay ignored, early ones arrive once the receiver
// exists, in order, and a request left unanswered ends the program.
#include "platform/process/TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <csignal>
#include <ctime>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using vornal::platform::TerminationSignals;

namespace {

void setDisposition(int number, void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

void (*disposition(int number))(int)
{
    struct sigaction action { };
    ::sigaction(number, nullptr, &action);
    return action.sa_handler;
}

QList<int> numbers(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &arguments : spy)
        result << arguments.at(0).toInt();
    return result;
}

} // namespace

// One process, one start: the cases build on each other in this order.
class TerminationSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ignoredAtStartStaysIgnored();
    void laterCallsChangeNothing();
    void signalBeforeTheObjectArrivesOnceItExists();
    void everySignalArrivesInOrder();
    void ignoredSignalIsDropped();
    void handlersOutliveTheObject();
    void unansweredRequestEndsTheProgram_data();
    void unansweredRequestEndsTheProgram();
};

void TerminationSignalsTest::initTestCase()
{
    // As `nohup` starts a program: SIGHUP ignored. The others at their
    // default, whatever started this test.
    setDisposition(SIGHUP, SIG_IGN);
    setDisposition(SIGINT, SIG_DFL);
    setDisposition(SIGTERM, SIG_DFL);
    QVERIFY(!vornal::platform::terminationSignalReceived());
    vornal::platform::catchTerminationSignals();
}

void TerminationSignalsTest::ignoredAtStartStaysIgnored()
{
    QVERIFY(disposition(SIGHUP) == SIG_IGN);
    QVERIFY(disposition(SIGTERM) != SIG_DFL && disposition(SIGTERM) != SIG_IGN);
    QVERIFY(disposition(SIGINT) != SIG_DFL && disposition(SIGINT) != SIG_IGN);
}

void TerminationSignalsTest::laterCallsChangeNothing()
{
    auto *const installed = disposition(SIGTERM);
    setDisposition(SIGHUP, SIG_DFL);
    vornal::platform::catchTerminationSignals();
    const TerminationSignals termination;
    QVERIFY(disposition(SIGHUP) == SIG_DFL);
    QVERIFY(disposition(SIGTERM) == installed);
    setDisposition(SIGHUP, SIG_IGN);
}

void TerminationSignalsTest::signalBeforeTheObjectArrivesOnceItExists()
{
    QVERIFY(!vornal::platform::terminationSignalReceived());
    ::raise(SIGTERM);
    QVERIFY(vornal::platform::terminationSignalReceived());
    const TerminationSignals termination;
    QSignalSpy spy(&termination, &TerminationSignals::terminationRequested);
    QTRY_COMPARE(numbers(spy), QList<int>{SIGTERM});
}

void TerminationSignalsTest::everySignalArrivesInOrder()
{
    const TerminationSignals termination;
    QSignalSpy spy(&termination, &TerminationSignals::terminationRequested);
    ::raise(SIGINT);
    ::raise(SIGTERM);
    ::raise(SIGINT);
    const QList<int> expected{SIGINT, SIGTERM, SIGINT};
    QTRY_COMPARE(numbers(spy), expected);
}

void TerminationSignalsTest::ignoredSignalIsDropped()
{
    const TerminationSignals termination;
    QSignalSpy spy(&termination, &TerminationSignals::terminationRequested);
    // Had the first one been caught, it would arrive before the second.
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    QTRY_COMPARE(numbers(spy), QList<int>{SIGTERM});
}

void TerminationSignalsTest::handlersOutliveTheObject()
{
    auto first = std::make_unique<TerminationSignals>();
    first.reset();
    // Still caught, not fatal: the process goes on, and the next object hears of it.
    ::raise(SIGTERM);
    const TerminationSignals second;
    QSignalSpy spy(&second, &TerminationSignals::terminationRequested);
    QTRY_COMPARE(numbers(spy), QList<int>{SIGTERM});
}

void TerminationSignalsTest::unansweredRequestEndsTheProgram_data()
{
    // A child whose loop never answers: it raises the signals at the given
    // milliseconds, then waits at most until `lives` and exits with 0.
    QTest::addColumn<QList<int>>("raisedAtMs");
    QTest::addColumn<int>("livesMs");
    QTest::addColumn<int>("endsBy"); // the signal, or 0 for its own exit
    QTest::addColumn<int>("earliestMs");
    QTest::addColumn<int>("latestMs");
    QTest::newRow("one request: the deadline") << QList<int>{0} << 6000 << SIGTERM << 2800 << 4500;
    QTest::newRow("SIGINT: its own status") << QList<int>{0} << 6000 << SIGINT << 2800 << 4500;
    QTest::newRow("a second request after a second") << QList<int>{0, 1200} << 6000 << SIGTERM << 1100 << 2000;
    QTest::newRow("a burst is one request") << QList<int>(50, 0) << 1500 << 0 << 1400 << 2500;
    QTest::newRow("answered in time") << QList<int>{0} << 500 << 0 << 400 << 1500;
}

void TerminationSignalsTest::unansweredRequestEndsTheProgram()
{
    QFETCH(QList<int>, raisedAtMs);
    QFETCH(int, livesMs);
    QFETCH(int, endsBy);
    QFETCH(int, earliestMs);
    QFETCH(int, latestMs);
    const int number = endsBy ? endsBy : SIGTERM;
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    QVERIFY(child != -1);
    if (child == 0) {
        // Only async-signal-safe calls from here: the parent may have threads.
        const auto sleepMs = [](int ms) {
            timespec pause{ms / 1000, (ms % 1000) * 1'000'000L};
            while (::nanosleep(&pause, &pause) != 0) { }
        };
        int at = 0;
        for (const int ms : std::as_const(raisedAtMs)) {
            sleepMs(ms - at);
            at = ms;
            ::raise(number);
        }
        sleepMs(livesMs - at);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    if (endsBy) {
        QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("status %1").arg(status)));
        QCOMPARE(WTERMSIG(status), endsBy);
    } else {
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QStringLiteral("status %1").arg(status)));
    }
    QVERIFY2(tookMs >= earliestMs && tookMs <= latestMs, qPrintable(QStringLiteral("%1 ms").arg(tookMs)));
}

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
