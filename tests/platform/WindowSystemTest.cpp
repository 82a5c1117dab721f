// Windows stored off the screen come back into its available area, title bar in reach (keepReachable).
#include "TestSupport.h"

#include "platform/windowing/Stacking.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace vornal::platform;

// Each data row pairs a stored rectangle with the frame expected after one keepReachable call on a
// fresh, unshown QWidget, with edges taken from the primary screen's available area so the rows
// follow its size.
class WindowSystemTest : public QObject {
    Q_OBJECT

private slots:
    void keepReachable_data();
    void keepReachable();
};

void WindowSystemTest::keepReachable_data()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("inside stays") << QRect(40, 50, 200, 100) << QRect(40, 50, 200, 100);
    // The top 61 rows remain inside the area, so the window must not be pulled up to fit whole.
    QTest::newRow("lower part off screen stays")
        << QRect(40, area.bottom() - 60, 200, 300) << QRect(40, area.bottom() - 60, 200, 300);
    // QRect::bottom() is the last row inside, hence the + 1: with bottom() at 999, a stored top of
    // 1049 becomes 900, and the window's last row is 999.
    QTest::newRow("below the screen comes up")
        << QRect(100, area.bottom() + 50, 200, 100) << QRect(100, area.bottom() + 1 - 100, 200, 100);
    QTest::newRow("right of the screen comes left")
        << QRect(area.right() + 10, 20, 300, 100) << QRect(area.right() + 1 - 300, 20, 300, 100);
    QTest::newRow("title bar above the screen comes down")
        << QRect(30, area.top() - 10, 200, 100) << QRect(30, area.top(), 200, 100);
    // Its right edge on the screen's, so its close button is on the screen.
    QTest::newRow("wider than the screen sits at its right") << QRect(area.right() - 5, 10, area.width() + 100, 100)
                                                             << QRect(area.left() - 100, 10, area.width() + 100, 100);
}

void WindowSystemTest::keepReachable()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    QWidget window;
    window.setGeometry(stored);
    windowSystem::keepReachable(&window);
    // Comparing whole rectangles also catches a change of size.
    QCOMPARE(window.frameGeometry(), expected);
}

VORNAL_TEST_MAIN(WindowSystemTest)
#include "WindowSystemTest.moc"
