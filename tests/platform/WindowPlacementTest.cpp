// Where windows go: the placement rule, the title bar in reach, the cascade, the score box kept uncovered, the designed
// place, a player's move kept, and nothing started while closing.
#include "TestSupport.h"

#include "platform/windowing/WindowPlacement.h"

#include "platform/skin/SkinnedLabel.h"
#include "platform/windowing/BackgroundDrag.h"
#include "platform/windowing/Closing.h"
#include "platform/windowing/Stacking.h"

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
    void titleBarGrabbable_data();
    void titleBarGrabbable();
    void cascade_data();
    void cascade();
    void scoreBoxUncovered_data();
    void scoreBoxUncovered();

    void designedPlaceWhenItFits_data();
    void designedPlaceWhenItFits();
    void playerMoveKept();
    void cascadeOfWindows();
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
    QTest::newRow("fits exactly at the corner")
        << QRect(1360, 580, 240, 420) << false << one << kScreen << QPoint(1360, 580);
    QTest::newRow("past the bottom: up by the overlap")
        << QRect(409, 850, 1262, 539) << false << one << kScreen << QPoint(338, 461);
    QTest::newRow("past the right: left by the overlap")
        << QRect(1500, 100, 300, 200) << false << one << kScreen << QPoint(1300, 100);
    QTest::newRow("above and left: down and right")
        << QRect(-50, -10, 300, 200) << false << one << kScreen << QPoint(0, 0);
    // Wider: the right edge on the area's, so the close button is on the screen.
    QTest::newRow("wider than the area: its right edge")
        << QRect(482, 674, 1684, 734) << false << one << kScreen << QPoint(-84, 266);
    QTest::newRow("larger than the area: its top right corner")
        << QRect(300, 300, 1700, 1100) << false << one << kScreen << QPoint(-100, 0);
    QTest::newRow("wider than the second screen: its right edge there")
        << QRect(1700, 100, 1100, 300) << false << two << kScreen << QPoint(1524, 100);
    QTest::newRow("wholly off every screen: onto the pointer's")
        << QRect(3000, 150, 240, 420) << false << two << kRightScreen << QPoint(2384, 150);
    QTest::newRow("mostly on the second screen: kept inside it")
        << QRect(1500, 700, 400, 200) << false << two << kScreen << QPoint(1600, 568);
    QTest::newRow("panel at the top of the area")
        << QRect(1700, 0, 300, 200) << false << two << kScreen << QPoint(1700, 32);
    // Moved by the player: kept while 40 px of the title bar can be held on a screen.
    QTest::newRow("player: partly off, close button on screen")
        << QRect(-200, 900, 400, 300) << true << one << kScreen << QPoint(-200, 900);
    QTest::newRow("player: across two screens")
        << QRect(1400, 100, 400, 300) << true << two << kScreen << QPoint(1400, 100);
    QTest::newRow("player: close button past the right edge, title bar held")
        << QRect(1400, 100, 400, 300) << true << one << kScreen << QPoint(1400, 100);
    QTest::newRow("player: a hardware window pushed right, 82 px of it left")
        << QRect(1518, 340, 842, 367) << true << one << kScreen << QPoint(1518, 340);
    QTest::newRow("player: 30 px of the title bar, too little to hold")
        << QRect(1570, 100, 400, 300) << true << one << kScreen << QPoint(1200, 100);
    QTest::newRow("player: 40 px past the left edge")
        << QRect(-360, 500, 400, 300) << true << one << kScreen << QPoint(-360, 500);
    QTest::newRow("player: in the second screen's panel")
        << QRect(2000, 20, 400, 300) << true << two << kRightScreen << QPoint(2000, 32);
    QTest::newRow("player: title bar above the screen")
        << QRect(100, -5, 400, 300) << true << one << kScreen << QPoint(100, 0);
    QTest::newRow("player: off every screen, to the pointer's")
        << QRect(5000, 5000, 400, 300) << true << two << kRightScreen << QPoint(2224, 468);
    QTest::newRow("no screens: left alone") << QRect(10, 10, 100, 100) << false << Areas{} << QRect() << QPoint(10, 10);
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

void WindowPlacementTest::titleBarGrabbable_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<int>("titleBar");
    QTest::addColumn<bool>("grabbable");
    QTest::newRow("inside") << QRect(100, 100, 300, 200) << kTitle << true;
    QTest::newRow("the left of the title bar on screen, close button off")
        << QRect(1400, 100, 300, 200) << kTitle << true;
    QTest::newRow("40 px at the right edge") << QRect(1560, 100, 300, 200) << kTitle << true;
    QTest::newRow("39 px at the right edge") << QRect(1561, 100, 300, 200) << kTitle << false;
    QTest::newRow("only the close button on screen") << QRect(-280, 100, 300, 200) << kTitle << false;
    QTest::newRow("title bar half above") << QRect(100, -10, 300, 200) << kTitle << false;
    QTest::newRow("title bar below the bottom") << QRect(100, 990, 300, 200) << kTitle << false;
    QTest::newRow("a narrow window, all of it") << QRect(0, 0, 30, 30) << kTitle << true;
    QTest::newRow("no frame: a nominal strip") << QRect(1590, 0, 300, 200) << 0 << false;
    QTest::newRow("no frame, inside") << QRect(1300, 980, 300, 200) << 0 << true;
}

void WindowPlacementTest::titleBarGrabbable()
{
    QFETCH(QRect, frame);
    QFETCH(int, titleBar);
    QFETCH(bool, grabbable);
    QCOMPARE(placement::grabbable(frame, titleBar, {kScreen}), grabbable);
}

void WindowPlacementTest::cascade_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("band");
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("second");
    QTest::addColumn<QRect>("clear");
    // The hardware windows' frames at each scale, on a 1600x1000 screen,
    // in logical pixels; the band is the title bar and the first row.
    const QSize frame(842, 367);
    QTest::newRow("1: the designed places")
        << kScreen << frame << 95 << QPoint(241, 337) << QPoint(273, 567) << QRect();
    QTest::newRow("1.25: up together") << QRect(0, 0, 1280, 800) << frame << 95 << QPoint(241, 203) << QPoint(273, 433)
                                       << QRect();
    QTest::newRow("1.5: up and left together")
        << QRect(0, 0, 1065, 665) << frame << 95 << QPoint(191, 68) << QPoint(223, 298) << QRect();
    // Wider than the area: each its right end on its right edge, hiding no
    // more than it must; too tall to cascade down, the second as low as it
    // fits and the first just so far above it that its band shows.
    QTest::newRow("2: wider and too tall")
        << QRect(0, 0, 799, 499) << QSize(841, 356) << 85 << QPoint(-42, 58) << QPoint(-42, 143) << QRect();
    QTest::newRow("800x600: wider and too tall")
        << QRect(0, 0, 800, 600) << frame << 95 << QPoint(-42, 3) << QPoint(-42, 233) << QRect();
    QTest::newRow("too narrow for the pair, wide enough for each")
        << QRect(0, 0, 860, 1000) << frame << 95 << QPoint(0, 337) << QPoint(18, 567) << QRect();
    // The second covers the first's rows, never its title bar.
    QTest::newRow("too short even for the band: the first at the top")
        << QRect(0, 0, 1600, 400) << frame << 95 << QPoint(241, 0) << QPoint(273, 33) << QRect();
    QTest::newRow("on a screen with a panel at its top")
        << kRightScreen.translated(-1600, 0) << frame << 95 << QPoint(150, 171) << QPoint(182, 401) << QRect();
    // The main window's score box: the pair would cover it, each on its own does not.
    const QRect scoreBox(537, 220, 137, 89);
    QTest::newRow("1.25, the score box in sight: each on its own")
        << QRect(0, 0, 1280, 800) << frame << 95 << QPoint(241, 337) << QPoint(273, 433) << scoreBox;
    QTest::newRow("1.25, the score box away: together")
        << QRect(0, 0, 1280, 800) << frame << 95 << QPoint(241, 203) << QPoint(273, 433) << QRect(0, 0, 50, 50);
    // On their own they would stack: the pair stays together over it.
    QTest::newRow("1.5, no room for the score box")
        << QRect(0, 0, 1065, 665) << frame << 95 << QPoint(191, 68) << QPoint(223, 298) << scoreBox;
    QTest::newRow("2, no room for the score box")
        << QRect(0, 0, 799, 499) << QSize(841, 356) << 85 << QPoint(-42, 58) << QPoint(-42, 143) << scoreBox;
    // 1.5 on 1920x1080: each on its own would put the second 35 px below
    // the first, over its first row; the pair stays together instead.
    QTest::newRow("1.5 on 1920x1080, the score box in the way")
        << QRect(0, 0, 1279, 719) << frame << 95 << QPoint(241, 122) << QPoint(273, 352) << QRect(537, 220, 137, 89);
    QTest::newRow("room below the score box: the pair moves down")
        << QRect(0, 0, 1920, 1000) << frame << 95 << QPoint(241, 389) << QPoint(273, 619) << QRect(537, 300, 137, 89);
}

void WindowPlacementTest::cascade()
{
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(int, band);
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    QFETCH(QRect, clear);
    const placement::Cascade placed =
        placement::placeCascade(QRect({241, 337}, size), QRect({273, 567}, size), band, area, clear, kTitle);
    QCOMPARE(placed.first, first);
    QCOMPARE(placed.second, second);
    const QRect firstFrame(placed.first, size);
    const QRect secondFrame(placed.second, size);
    // Both close buttons on the screen.
    QVERIFY(area.contains(placement::closeButton(firstFrame, kTitle)));
    QVERIFY(area.contains(placement::closeButton(secondFrame, kTitle)));
    // The first readable behind the second: its title bar and first row in
    // sight where the two fit one above the other, its title bar always.
    const QPoint offset = placed.second - placed.first;
    const int shown = band + size.height() <= area.height() ? band : kTitle;
    QVERIFY2(!secondFrame.intersects(QRect(placed.first, QSize(size.width(), shown))),
             qPrintable(QStringLiteral("offset %1,%2").arg(offset.x()).arg(offset.y())));
}

void WindowPlacementTest::scoreBoxUncovered_data()
{
    QTest::addColumn<QList<QRect>>("frames");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("shift");
    // The main window's score box at its designed place.
    const QRect wide(0, 0, 1920, 1200);
    QTest::newRow("not covered") << QList<QRect>{{241, 337, 842, 367}} << kScreen << QPoint();
    QTest::newRow("room below it") << QList<QRect>{{241, 200, 842, 367}} << wide << QPoint(0, 109);
    QTest::newRow("room only to its right")
        << QList<QRect>{{241, 100, 842, 367}} << QRect(0, 0, 1600, 520) << QPoint(433, 0);
    QTest::newRow("no room") << QList<QRect>{{191, 68, 842, 367}} << QRect(0, 0, 1065, 665) << QPoint();
    QTest::newRow("a cascade moves as one")
        << QList<QRect>{{241, 200, 842, 367}, {273, 430, 842, 366}} << wide << QPoint(0, 109);
    QTest::newRow("a frame already past the area: left alone")
        << QList<QRect>{{-74, 143, 841, 356}} << QRect(0, 0, 799, 499) << QPoint();
}

void WindowPlacementTest::scoreBoxUncovered()
{
    QFETCH(QList<QRect>, frames);
    QFETCH(QRect, area);
    QFETCH(QPoint, shift);
    QCOMPARE(placement::uncover(frames, QRect(537, 220, 137, 89), area), shift);
}

void WindowPlacementTest::designedPlaceWhenItFits_data()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QPoint>("designed");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("fits") << QPoint(241, 337) << QSize(400, 300) << QPoint(241, 337);
    // -1: the frame's bottom or right edge on the area's (this platform draws a frame of its own).
    QTest::newRow("past the bottom") << QPoint(273, area.bottom() - 100) << QSize(400, 300) << QPoint(273, -1);
    QTest::newRow("wider") << QPoint(241, 337) << QSize(area.width() + 50, 300) << QPoint(-1, 337);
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
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (expected.y() == -1)
        expected.setY(area.bottom() + 1 - window.frameGeometry().height());
    // This platform puts a window that starts left of the screen up to its
    // frame's width off.
    int slack = 0;
    if (expected.x() == -1) {
        expected.setX(area.right() + 1 - window.frameGeometry().width());
        slack = window.frameGeometry().width() - window.width();
    }
    const auto near = [&] {
        const QPoint off = window.frameGeometry().topLeft() - expected;
        return std::abs(off.x()) <= slack && off.y() == 0;
    };
    // Once the frame is known, the window is placed again with it.
    QTRY_VERIFY2(near(), qPrintable(QStringLiteral("at %1,%2").arg(window.x()).arg(window.y())));
    QVERIFY(!placement->movedByPlayer());
    // The next show starts from the designed place again.
    window.hide();
    windowSystem::present(&window);
    QVERIFY(near());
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

void WindowPlacementTest::cascadeOfWindows()
{
    // Two windows too tall for the screen one below the other at their offset.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget first;
    QWidget second;
    first.resize(600, area.height() - 200);
    second.resize(600, area.height() - 200);
    auto *firstPlacement = new WindowPlacement(&first, {241, 337});
    auto *secondPlacement = new WindowPlacement(&second, {273, 567});
    secondPlacement->cascadeFrom(firstPlacement, 80);
    windowSystem::present(&first);
    windowSystem::present(&second);
    // The second, in front, at the bottom; the first's title bar and first
    // row in sight above it.
    QTRY_COMPARE(second.frameGeometry().bottom(), area.bottom());
    QTRY_VERIFY(!second.frameGeometry().intersects(
        QRect(first.frameGeometry().topLeft(),
              QSize(first.frameGeometry().width(), first.y() - first.frameGeometry().y() + 80))));
    // The offset across is kept; both wholly on the screen.
    QCOMPARE(second.frameGeometry().left() - first.frameGeometry().left(), 32);
    QVERIFY(area.contains(first.frameGeometry()));
    QVERIFY(area.contains(second.frameGeometry()));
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
