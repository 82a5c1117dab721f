// The hints under a real pointer, on a private desktop with a window manager: ours shows, Qt's tooltip never does.
#include "TestSupport.h"

#include "platform/hints/HintManager.h"

#include "platform/hints/HintWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

using vornal::platform::HintManager;

// The hint manager with a real pointer on an X desktop with a window manager.
class HintDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void realPointerShowsOurHintOnly_data();
    void realPointerShowsOurHintOnly();

private:
    // Moves the real pointer, so the manager learns of it through the window system's events and
    // not through a direct call.
    static void pointTo(QWidget *widget) { QCursor::setPos(widget->mapToGlobal(widget->rect().center())); }

    // Owns both check boxes through its layout; the raw pointers below are valid only until
    // cleanup() resets it.
    std::unique_ptr<QWidget> m_window;
    QCheckBox *m_first = nullptr;
    QCheckBox *m_second = nullptr;
    std::unique_ptr<HintManager> m_hints;
};

void HintDesktopTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X desktop with a pointer");
}

void HintDesktopTest::init()
{
    // Start with the pointer away from any window.
    QCursor::setPos(1, 1);
    m_window = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(m_window.get());
    m_first = new QCheckBox(QStringLiteral("Первый"));
    m_first->setToolTip(QStringLiteral("Intel Core i7-950 3.06GHz & кулер"));
    m_second = new QCheckBox(QStringLiteral("Второй"));
    m_second->setToolTip(QStringLiteral("Вторая подсказка"));
    layout->addWidget(m_first);
    layout->addSpacing(40);
    layout->addWidget(m_second);
    m_hints = std::make_unique<HintManager>();
}

void HintDesktopTest::cleanup()
{
    // The manager goes first, while the widgets it may be showing a hint for still exist. Hiding
    // Qt's tooltip last keeps one from leaking into the next row.
    m_hints.reset();
    m_window.reset();
    QToolTip::hideText();
}

void HintDesktopTest::realPointerShowsOurHintOnly_data()
{
    QTest::addColumn<bool>("nearBottomRight");

    QTest::newRow("room below") << false;
    QTest::newRow("at the bottom-right corner of the screen") << true;
}

void HintDesktopTest::realPointerShowsOurHintOnly()
{
    QFETCH(bool, nearBottomRight);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // An offset of 200 px leaves space below and to the right of the boxes for the first row, and
    // keeps the screen's corner clear of the window for the last step.
    m_window->move(screen.topLeft() + QPoint(200, 200));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    if (nearBottomRight) {
        // The second box's centre 20 px from the screen's right and bottom edges.
        const QPoint target = screen.bottomRight() - QPoint(20, 20);
        // Works out how far the box is from its target and moves the window by that much, so
        // neither the layout nor the size of the window frame has to be known.
        const QPoint shift = target - m_second->mapToGlobal(m_second->rect().center());
        m_window->move(m_window->pos() + shift);
        // The window manager carries out the move in its own time, so the position is polled.
        QTRY_COMPARE(m_second->mapToGlobal(m_second->rect().center()), target);
    }
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    QSignalSpy shown(m_hints.get(), &HintManager::hintShown);
    QSignalSpy hidden(m_hints.get(), &HintManager::hintHidden);
    QElapsedTimer clock;
    // Started before the pointer moves, so the measured time covers the whole pause. The manager
    // keeps its default of 500 ms here, and 450 leaves some slack for timer accuracy.
    clock.start();
    pointTo(m_first);
    QVERIFY(shown.wait(3000));
    QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_hints->currentText(), m_first->toolTip());

    const vornal::platform::HintWindow *hint = m_hints->hintWindow();
    const QPoint pointer = QCursor::pos();
    QVERIFY(hint->isVisible());
    QVERIFY(screen.contains(hint->geometry()));
    if (nearBottomRight) {
        // Above and left of the pointer, the hint ends one pixel short of it, because QRect's
        // bottom and right are inclusive: a hint 40 high for a pointer at y 990 covers 950 to 989.
        QCOMPARE(hint->geometry().bottom(), pointer.y() - 1);
        QCOMPARE(hint->geometry().right(), pointer.x() - 1);
    } else {
        QCOMPARE(hint->pos(), pointer + QPoint(0, 32));
    }
    QTRY_VERIFY(!hint->isFading());
    // Compared on the 0 to 255 scale and rounded, since the opacity is a fraction: 230 is about
    // 0.9. Waiting for the fade first matters, as the value is still changing until then.
    QCOMPARE(qRound(hint->windowOpacity() * 255), 230);
    // The hint never takes the activation from the window under it.
    QVERIFY(m_window->isActiveWindow());

    // Qt's own tooltip would have come after 700 ms.
    QTest::qWait(800);
    QVERIFY(!QToolTip::isVisible());
    QCOMPARE(shown.count(), 1);

    clock.restart();
    pointTo(m_second);
    // A hint was showing a moment ago, so the short pause applies. Staying under 450 ms tells it
    // apart from the full 500 ms pause.
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 2000);
    QVERIFY2(clock.elapsed() < 450, qPrintable(QString::number(clock.elapsed())));
    // Switching hides the first hint exactly once, before the second one appears.
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(m_hints->currentText(), m_second->toolTip());

    // Just inside the screen's top-left corner, which lies outside the test window.
    QCursor::setPos(screen.topLeft() + QPoint(1, 1));
    QTRY_COMPARE_WITH_TIMEOUT(hidden.count(), 2, 1000);
    QVERIFY(!hint->isVisible());
}

VORNAL_TEST_MAIN(HintDesktopTest)
#include "HintDesktopTest.moc"
