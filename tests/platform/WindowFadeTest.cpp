// The window fades: a fade-in lands on the level, a stopped one stays where it is, and a fade-out runs once, with the
// program marked as closing.
#include "TestSupport.h"

#include "platform/windowing/Closing.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WindowFade.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

using namespace vornal::platform;

class WindowFadeTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fadeInLandsOnTheLevel_data();
    void fadeInLandsOnTheLevel();
    void stoppedFadeInStaysWhereItIs();
    void fadeOutOnceWithTheProgramClosing();
    void fadeOutEndsTheFadeInAndTakesItsTime();

private:
    std::unique_ptr<QWidget> m_window;
    // Neither pointer is deleted here, and both are valid only as long as the window they were
    // made for: makeWindow() sets all three together.
    Translucency *m_level = nullptr;
    WindowFade *m_fade = nullptr;

    void makeWindow(quint8 level)
    {
        m_window = std::make_unique<QWidget>();
        m_level = new Translucency(m_window.get(), level);
        m_fade = new WindowFade(m_level);
    }
    // The slot writes into a local list, so it must be disconnected before the function returns.
    // Only changes made during run() are recorded.
    QList<int> levelsWhile(const std::function<void()> &run)
    {
        QList<int> levels;
        const QMetaObject::Connection c =
            connect(m_level, &Translucency::alphaBlendValueChanged, this, [&levels](quint8 v) { levels << v; });
        run();
        disconnect(c);
        return levels;
    }
};

void WindowFadeTest::init()
{
    makeWindow(0);
}

void WindowFadeTest::cleanup()
{
    m_window.reset();
}

void WindowFadeTest::fadeInLandsOnTheLevel_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("levels");
    QList<int> fromZero;
    // 5, 10 and so on up to 240 gives 48 levels; the starting 0 is not among them, since only
    // changes are recorded.
    for (int v = 5; v <= 240; v += 5)
        fromZero << v;
    QTest::newRow("from invisible: 48 ticks") << 0 << fromZero;
    QTest::newRow("one tick short") << 235 << QList<int>{240};
    // The level wraps like a byte and the fade goes on until it lands exactly.
    QTest::newRow("past the level: once around") << 241 << (QList<int>{246, 251, 0} + fromZero);
}

void WindowFadeTest::fadeInLandsOnTheLevel()
{
    QFETCH(int, start);
    QFETCH(QList<int>, levels);
    // Replaces the window from init(), so the spies must come after it: they attach to the new
    // fade.
    makeWindow(static_cast<quint8>(start));
    QSignalSpy stepped(m_fade, &WindowFade::fadeInStepped);
    QSignalSpy ended(m_fade, &WindowFade::fadeInEnded);
    m_fade->fadeIn();
    QVERIFY(m_fade->isFadingIn());
    auto *timer = m_window->findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 5);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);

    // Tick by tick, here, so no timer of the test machine decides the count.
    const QList<int> seen = levelsWhile([this] {
        // The longest row takes 51 ticks (246, 251, 0, then 48 more). The bound of 100 only keeps
        // a fade that never lands from hanging the test.
        for (int i = 0; i < 100 && m_fade->isFadingIn(); ++i)
            m_fade->fadeInStep();
    });
    QCOMPARE(seen, levels);
    QCOMPARE(m_level->alphaBlendValue(), kFadedInLevel);
    // The tick that lands reports the end instead of a step: 48 levels give 47 steps and one end,
    // and the start at 235 gives no step at all.
    QCOMPARE(stepped.size(), levels.size() - 1);
    QCOMPARE(ended.size(), 1);
    QVERIFY(!m_window->findChild<QTimer *>(QStringLiteral("Timer1")));
}

void WindowFadeTest::stoppedFadeInStaysWhereItIs()
{
    QSignalSpy ended(m_fade, &WindowFade::fadeInEnded);
    m_fade->fadeIn();
    m_fade->fadeInStep();
    m_fade->stopFadeIn();
    QVERIFY(!m_fade->isFadingIn());
    QCOMPARE(ended.size(), 1);
    // The first stop reported the end; stopping a fade that no longer runs must not report it
    // again.
    m_fade->stopFadeIn();
    QCOMPARE(ended.size(), 1);
    // Six timer intervals of 5 ms: a timer still running would carry the level past the 5 that the
    // single step reached.
    QTest::qWait(30);
    QCOMPARE(m_level->alphaBlendValue(), quint8(5));
}

void WindowFadeTest::fadeOutOnceWithTheProgramClosing()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_level->setAlphaBlendValue(100); // the player's level: the fade-out starts at its own
    // Each flag starts at the opposite of what is expected, so the checks fail if the slot never
    // sees level 120.
    bool enabledDuring = true;
    bool closingDuring = false;
    bool secondDuring = true;
    bool ok = false;
    const QList<int> levels = levelsWhile([&] {
        const QMetaObject::Connection c = connect(m_level, &Translucency::alphaBlendValueChanged, this, [&](quint8 v) {
            if (v == 120) {
                enabledDuring = m_window->isEnabled();
                closingDuring = windowSystem::isClosing() && m_fade->isClosing();
                // A second close request in the middle of the fade must be refused. It must not
                // disturb the running fade either, as the exact list of levels below shows.
                secondDuring = m_fade->fadeOutBeforeClose();
            }
        });
        ok = m_fade->fadeOutBeforeClose();
        disconnect(c);
    });
    QVERIFY(ok);
    QVERIFY(!enabledDuring);
    QVERIFY(closingDuring);
    QVERIFY(!secondDuring);
    // From 240 down to 0, both included, makes 241 levels. The first is 240 although the window
    // stood at 100.
    QCOMPARE(levels.size(), 241);
    for (int i = 0; i < levels.size(); ++i)
        QCOMPARE(levels[i], kFadedInLevel - i);
    QVERIFY(m_fade->isClosed());
    QVERIFY(!m_fade->isClosing());
    // The fade itself is no longer closing but closed, while the program-wide flag stays set until
    // the window is destroyed below.
    QVERIFY(windowSystem::isClosing());

    // After it, too, a close gets no second fade.
    bool again = true;
    QVERIFY(levelsWhile([&] { again = m_fade->fadeOutBeforeClose(); }).isEmpty());
    QVERIFY(!again);
    // The flag goes with the fade.
    m_window.reset();
    QVERIFY(!windowSystem::isClosing());
}

void WindowFadeTest::fadeOutEndsTheFadeInAndTakesItsTime()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QSignalSpy ended(m_fade, &WindowFade::fadeInEnded);
    m_fade->fadeIn();
    m_fade->fadeInStep();
    m_fade->fadeInStep();
    QVERIFY(m_fade->isFadingIn());
    bool fadingInDuring = true;
    QElapsedTimer clock;
    qint64 took = 0;
    const QList<int> levels = levelsWhile([&] {
        const QMetaObject::Connection c = connect(m_level, &Translucency::alphaBlendValueChanged, this, [&](quint8 v) {
            if (v == 239)
                fadingInDuring = m_fade->isFadingIn();
            if (v == 0)
                took = clock.elapsed();
        });
        clock.start();
        QVERIFY(m_fade->fadeOutBeforeClose());
        disconnect(c);
    });
    // Its first step ends the fade-in: no tick of it lands between the
    // levels, nor after the 0.
    QVERIFY(!fadingInDuring);
    QVERIFY(!m_window->findChild<QTimer *>(QStringLiteral("Timer1")));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(levels.size(), 241);
    for (int i = 0; i < levels.size(); ++i)
        QCOMPARE(levels[i], kFadedInLevel - i);
    QTest::qWait(30);
    QCOMPARE(m_level->alphaBlendValue(), quint8(0));
    // Paced so that the levels reach the screen: never quicker than a
    // millisecond a step (how much slower a loaded machine makes it is the
    // benchmark's to say).
    QVERIFY2(took >= 240, qPrintable(QStringLiteral("%1 ms").arg(took)));
}

VORNAL_TEST_MAIN(WindowFadeTest)
#include "WindowFadeTest.moc"
