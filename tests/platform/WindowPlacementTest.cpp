#include "TestSupport.h"

#include "WindowPlacement.h"

#include "BackgroundDrag.h"
#include "SkinnedLabel.h"
#include "WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace vornal::platform;

using Areas = QList<QRect>;
Q_DECLARE_METATYPE(Areas)

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void closeButtonReachable_data();
    void closeButtonReachable();

    void designedPlaceWhenItFits_data();
    void designedPlaceWhenItFits();
    void playerMoveKept();
    void nothingStartsWhileClosing();
};

namespace {

const QRect kScreen(0, 0, 1600, 1000);
// A second screen to the right, with a panel along its top.
const QRect kRightScreen(1600, 32, 1024, 736);
constexpr int kTitle = 20;

} // namespace

void WindowPlacementTest::rule_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<bool>("movedByPlayer");
    QTest::addColumn<Areas>("areas");
    QTest::addColumn<QRect>("underPointer");
    QTest::addColumn<QPoint>("expected");

    const Areas one{kScreen};
    const Areas two{kScreen, kRightScreen};
    // Placed by the program: the designed place when the whole frame fits.
    QTest::newRow("fits: designed place") << QRect(488, 150, 240, 420) << false << one << kScreen << QPoint(488, 150);
    QTest::newRow("fits exactly at the corner") << QRect(1360, 580, 240, 420) << false << one << kScreen
                                                 << QPoint(1360, 580);
    QTest::newRow("past the bottom: up by the overlap") << QRect(409, 850, 1262, 539) << false << one << kScreen
                                                        << QPoint(338, 461);
    QTest::newRow("past the right: left by the overlap") << QRect(1500, 100, 300, 200) << false << one << kScreen
                                                         << QPoint(1300, 100);
    QTest::newRow("above and left: down and right") << QRect(-50, -10, 300, 200) << false << one << kScreen
                                                    << QPoint(0, 0);
    QTest::newRow("wider than the area: its left edge") << QRect(482, 674, 1684, 734) << false << one << kScreen
                                                        << QPoint(0, 266);
    QTest::newRow("larger than the area: its top-left corner")
        << QRect(300, 300, 1700, 1100) << false << one << kScreen << QPoint(0, 0);
    QTest::newRow("wholly off every screen: onto the pointer's")
        << QRect(3000, 150, 240, 420) << false << two << kRightScreen << QPoint(2384, 150);
    QTest::newRow("mostly on the second screen: kept inside it")
        << QRect(1500, 700, 400, 200) << false << two << kScreen << QPoint(1600, 568);
    QTest::newRow("panel at the top of the area") << QRect(1700, 0, 300, 200) << false << two << kScreen
                                                  << QPoint(1700, 32);
    // Moved by the player: kept while the close button is on a screen.
    QTest::newRow("player: partly off, close button on screen") << QRect(-200, 900, 400, 300) << true << one
                                                                << kScreen << QPoint(-200, 900);
    QTest::newRow("player: across two screens") << QRect(1400, 100, 400, 300) << true << two << kScreen
                                                << QPoint(1400, 100);
    QTest::newRow("player: close button past the right edge")
        << QRect(1400, 100, 400, 300) << true << one << kScreen << QPoint(1200, 100);
    QTest::newRow("player: title bar above the screen") << QRect(100, -5, 400, 300) << true << one << kScreen
                                                        << QPoint(100, 0);
    QTest::newRow("player: off every screen, to the pointer's")
        << QRect(5000, 5000, 400, 300) << true << two << kRightScreen << QPoint(2224, 468);
    QTest::newRow("no screens: left alone") << QRect(10, 10, 100, 100) << false << Areas{} << QRect()
                                            << QPoint(10, 10);
}

void WindowPlacementTest::rule()
{
    QFETCH(QRect, frame);
    QFETCH(bool, movedByPlayer);
    QFETCH(Areas, areas);
    QFETCH(QRect, underPointer);
    QFETCH(QPoint, expected);
    const QPoint placed = placement::place(frame, kTitle, movedByPlayer, {areas, underPointer});
    QCOMPARE(placed, expected);
    // Moved, never resized; and placing twice changes nothing more.
    QCOMPARE(placement::place(QRect(placed, frame.size()), kTitle, movedByPlayer, {areas, underPointer}), placed);
}

void WindowPlacementTest::closeButtonReachable_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<int>("titleBar");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("inside") << QRect(100, 100, 300, 200) << kTitle << true;
    QTest::newRow("only the left of the title bar on screen") << QRect(1400, 100, 300, 200) << kTitle << false;
    QTest::newRow("only the close button on screen") << QRect(-280, 100, 300, 200) << kTitle << true;
    QTest::newRow("title bar half above") << QRect(100, -10, 300, 200) << kTitle << false;
    QTest::newRow("no frame: a nominal corner") << QRect(1590, 0, 300, 200) << 0 << false;
    QTest::newRow("no frame, inside") << QRect(1300, 980, 300, 200) << 0 << true;
}

void WindowPlacementTest::closeButtonReachable()
{
    QFETCH(QRect, frame);
    QFETCH(int, titleBar);
    QFETCH(bool, reachable);
    QCOMPARE(placement::reachable(frame, titleBar, {kScreen}), reachable);
}

void WindowPlacementTest::designedPlaceWhenItFits_data()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QPoint>("designed");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("fits") << QPoint(241, 337) << QSize(400, 300) << QPoint(241, 337);
    // y -1: the frame's bottom on the area's (this platform draws a frame of its own).
    QTest::newRow("past the bottom") << QPoint(273, area.bottom() - 100) << QSize(400, 300) << QPoint(273, -1);
    QTest::newRow("wider") << QPoint(241, 337) << QSize(area.width() + 50, 300) << QPoint(area.left(), 337);
}

void WindowPlacementTest::designedPlaceWhenItFits()
{
    QFETCH(QPoint, designed);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QWidget window;
    window.resize(size);
    auto *placement = new WindowPlacement(&window, designed);
    QCOMPARE(WindowPlacement::of(&window), placement);
    windowSystem::present(&window);
    if (expected.y() == -1)
        expected.setY(QGuiApplication::primaryScreen()->availableGeometry().bottom() + 1 -
                      window.frameGeometry().height());
    // Once the frame is known, the window is placed again with it.
    QTRY_COMPARE(window.frameGeometry().topLeft(), expected);
    QVERIFY(!placement->movedByPlayer());
    // The next show starts from the designed place again.
    window.hide();
    windowSystem::present(&window);
    QCOMPARE(window.frameGeometry().topLeft(), expected);
}

void WindowPlacementTest::playerMoveKept()
{
    QWidget window;
    window.resize(300, 200);
    auto *placement = new WindowPlacement(&window, {100, 100});
    windowSystem::present(&window);
    QCOMPARE(window.pos(), QPoint(100, 100));
    // A drag by the background is the player's move.
    BackgroundDrag drag(&window, &window);
    drag.mouseDown({10, 10}, {110, 110});
    drag.mouseMove({510, 310});
    drag.mouseUp();
    QCOMPARE(window.pos(), QPoint(500, 300));
    window.hide();
    windowSystem::present(&window);
    QVERIFY(placement->movedByPlayer());
    QCOMPARE(window.pos(), QPoint(500, 300));
    // A new designed place does not undo it either.
    placement->setDesignedPosition({20, 20});
    QCOMPARE(window.pos(), QPoint(500, 300));
}

void WindowPlacementTest::nothingStartsWhileClosing()
{
    QWidget window;
    window.resize(300, 200);
    auto *label = new SkinnedLabel(QStringLiteral("status"), &window);
    label->setGeometry(0, 150, 300, 25);
    label->setDragMode(SkinnedLabel::DragMode::Automatic);
    int drags = 0;
    label->setDragRunner([&](SkinnedLabel *) { ++drags; });
    BackgroundDrag drag(&window, &window);
    window.show();

    windowSystem::setClosing(true);
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(100, 12));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(100, 12));
    drag.mouseDown({10, 10}, {10, 10});
    const bool draggingWhileClosing = drag.dragging();
    windowSystem::setClosing(false);
    QCOMPARE(drags, 0);
    QVERIFY(!draggingWhileClosing);

    // And both work again once that is over.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(100, 12));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(100, 12));
    drag.mouseDown({10, 10}, {10, 10});
    QCOMPARE(drags, 1);
    QVERIFY(drag.dragging());
}

VORNAL_TEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
