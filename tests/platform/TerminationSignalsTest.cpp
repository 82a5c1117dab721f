#include "TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>

using vornal::platform::TerminationSignals;

namespace {

void setDisposition(int number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

void (*disposition(int number))(int)
{
    struct sigaction action {};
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

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
