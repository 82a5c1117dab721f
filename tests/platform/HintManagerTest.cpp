// When and where hints show, on Qt's offscreen platform: the defaults, which manager is in charge, placement, which
// control's hint shows, the pauses, what hides a hint, and the game's own windows.
#include "platform/hints/HintManager.h"

#include "TestSupport.h"
#include "core/Catalog.h"
#include "forms/AdditionalHardwareWindow.h"
#include "forms/BasicHardwareWindow.h"
#include "forms/WindowSet.h"
#include "platform/hints/HintWindow.h"
#include "platform/skin/Strings.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

using vornal::platform::HintManager;
using vornal::platform::HintSettings;
using vornal::platform::setWindowShowsHints;

namespace {

// How a test moves the pointer: through the manager's entry point, or with
// a mouse-move event as the window system would deliver it.
enum class Route { Direct, MouseEvent };

// What ends a showing hint at once.
enum class Interruption { PointerToUnhinted, Leave, MousePress, KeyPress, WindowHides, WindowDeactivates };

// Reads the expected text from the catalogue, so the rows that use it follow the data instead of
// repeating it.
QString hintOf(vornal::HardwareSet set, int n)
{
    return vornal::platform::qs(vornal::catalog::item(set, n).hint);
}

} // namespace

// Lets the test tables carry both enums as column values. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(Interruption)

class HintManagerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaults();
    void lastCreatedIsInCharge();
    void placement_data();
    void placement();
    void whichHintShows_data();
    void whichHintShows();
    void showsAfterRest_data();
    void showsAfterRest();
    void switchesQuickly_data();
    void switchesQuickly();
    void hidesAfterHidePauseAndStaysHidden();
    void hides_data();
    void hides();
    void qtToolTipNeverShows();
    void gameWindows_data();
    void gameWindows();

private:
    void hover(QWidget *widget, Route route = Route::Direct);
    // Time from hovering the widget until its hint shows, or -1 if none shows in time.
    qint64 timeToHint(QWidget *widget, int timeoutMs);

    // Owns all the widgets below through its layouts, so those pointers dangle once cleanup()
    // resets it and are set anew by the next init().
    std::unique_ptr<QWidget> m_window;
    QGroupBox *m_box = nullptr;
    QCheckBox *m_first = nullptr;
    QCheckBox *m_second = nullptr;
    QCheckBox *m_disabled = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_inner = nullptr;
    QLabel *m_disabledInner = nullptr;
    QLabel *m_plain = nullptr;
    std::unique_ptr<HintManager> m_hints;
};

void HintManagerTest::init()
{
    // A window laid out like a hardware window: check boxes in a group box
    // without a hint, and a hinted panel whose children have none.
    m_window = std::make_unique<QWidget>();
    m_window->setObjectName(QStringLiteral("window"));
    auto *layout = new QVBoxLayout(m_window.get());
    m_box = new QGroupBox(QStringLiteral("Процессоры"));
    auto *boxLayout = new QVBoxLayout(m_box);
    m_first = new QCheckBox(QStringLiteral("Первый"));
    m_first->setToolTip(QStringLiteral("Первая подсказка"));
    m_second = new QCheckBox(QStringLiteral("Второй"));
    m_second->setToolTip(QStringLiteral("Вторая & третья"));
    m_disabled = new QCheckBox(QStringLiteral("Выключен"));
    m_disabled->setToolTip(QStringLiteral("Не видна"));
    // Has a hint of its own but is disabled, and its group box has none, so nothing should show
    // for it.
    m_disabled->setEnabled(false);
    for (QWidget *w : {m_first, m_second, m_disabled})
        boxLayout->addWidget(w);
    m_panel = new QWidget;
    m_panel->setToolTip(QStringLiteral("Панель"));
    auto *panelLayout = new QVBoxLayout(m_panel);
    m_inner = new QLabel(QStringLiteral("внутри"));
    m_disabledInner = new QLabel(QStringLiteral("выключено внутри"));
    // Disabled inside a hinted panel, the counterpart of the disabled check box: here an ancestor
    // does have a hint to offer.
    m_disabledInner->setEnabled(false);
    panelLayout->addWidget(m_inner);
    panelLayout->addWidget(m_disabledInner);
    m_plain = new QLabel(QStringLiteral("без подсказки"));
    layout->addWidget(m_box);
    layout->addWidget(m_panel);
    layout->addWidget(m_plain);
    m_window->move(100, 100);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // Created last, so the manager has seen none of the events from building and showing the
    // window.
    m_hints = std::make_unique<HintManager>();
}

void HintManagerTest::cleanup()
{
    // The manager is destroyed while the widgets it may still refer to are alive.
    m_hints.reset();
    m_window.reset();
}

void HintManagerTest::hover(QWidget *widget, Route route)
{
    // A point of the widget itself, not of one of its children.
    QPoint local = widget->rect().center();
    // If a child covers the centre, scans down from the top edge in the centre column until a row
    // is free. For the group box or the panel this finds the margin around the children. If every
    // row were covered, the last one tried would be used.
    for (int y = 0; y < widget->height() && widget->childAt(local); ++y)
        local.setY(y);
    const QPoint global = widget->mapToGlobal(local);
    if (route == Route::Direct) {
        // Names the widget outright, so this route tests what the manager does with a control and
        // not how it finds one.
        m_hints->pointerMoved(widget, global);
        return;
    }
    // Sent to the window, as for a widget without mouse tracking.
    QMouseEvent move(QEvent::MouseMove, m_window->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The event names only the window and a position, so the manager has to work out for itself
    // which control lies under the pointer.
    QApplication::sendEvent(m_window.get(), &move);
}

// The spy counts only signals that arrive during wait(). A hint shown inside hover() itself would
// therefore be missed and reported as -1, so the pause has to be above zero.
qint64 HintManagerTest::timeToHint(QWidget *widget, int timeoutMs)
{
    QSignalSpy shown(m_hints.get(), &HintManager::hintShown);
    QElapsedTimer clock;
    clock.start();
    hover(widget);
    return shown.wait(timeoutMs) ? clock.elapsed() : -1;
}

// The timing tests further down rely on these values: 500 in showsAfterRest(), 200 and 500 in
// switchesQuickly().
void HintManagerTest::defaults()
{
    QCOMPARE(m_hints->objectName(), QStringLiteral("sHintManager2"));
    QCOMPARE(m_hints->settings().pause, 500);
    QCOMPARE(m_hints->settings().shortPause, 200);
    QCOMPARE(m_hints->settings().hidePause, 5000);
    QVERIFY(m_hints->currentText().isEmpty());
}

void HintManagerTest::lastCreatedIsInCharge()
{
    QCOMPARE(HintManager::instance(), m_hints.get());
    // Both managers get the same 10 ms pause, so if the older one still reacted, it would be as
    // quick as the newer. Members not named in the braces take their defaults.
    m_hints->setSettings({.pause = 10});
    {
        HintManager newer;
        QCOMPARE(HintManager::instance(), &newer);
        newer.setSettings({.pause = 10});
        QSignalSpy older(m_hints.get(), &HintManager::hintShown);
        QSignalSpy inCharge(&newer, &HintManager::hintShown);
        // Goes by event because the direct route would call m_hints, which is the older manager
        // here.
        hover(m_first, Route::MouseEvent);
        QVERIFY(inCharge.wait(1000));
        QCOMPARE(older.count(), 0);
    }
    // Destroying the newer manager puts the older one back in charge, and with the last one gone
    // there is no instance.
    QCOMPARE(HintManager::instance(), m_hints.get());
    m_hints.reset();
    QCOMPARE(HintManager::instance(), nullptr);
}

// The rule behind the rows: the hint starts 32 px below the pointer with their left edges aligned.
// If it would cross the bottom it goes above the pointer instead, if it would cross the right edge
// it goes to the left, and its left edge stays on the screen. The two directions are decided
// separately.
void HintManagerTest::placement_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");

    const QRect screen(0, 0, 1280, 1000);
    const QSize size(200, 40);
    QTest::newRow("room below and right") << QPoint(100, 100) << size << screen << QPoint(100, 132);
    // 928 + 32 + 40 is exactly 1000, the screen's height, and still fits. One pixel further down
    // makes 1001, so the next row expects 929 - 40 = 889.
    QTest::newRow("just fits above the bottom") << QPoint(100, 928) << size << screen << QPoint(100, 960);
    QTest::newRow("crosses the bottom") << QPoint(100, 929) << size << screen << QPoint(100, 889);
    QTest::newRow("just fits left of the right edge") << QPoint(1080, 100) << size << screen << QPoint(1080, 132);
    // 1081 + 200 is 1281, one past the width of 1280, so the hint moves to 1081 - 200 = 881.
    QTest::newRow("crosses the right edge") << QPoint(1081, 100) << size << screen << QPoint(881, 132);
    QTest::newRow("bottom-right corner") << QPoint(1270, 990) << size << screen << QPoint(1070, 950);
    // The edges are those of the given screen, not of the desktop's origin: this one ends at x
    // 3200 and y 1040. 3150 + 200 and 1030 + 32 + 40 both pass them, which gives 2950 and 990.
    QTest::newRow("second screen, corner")
        << QPoint(3150, 1030) << size << QRect(1280, 0, 1920, 1040) << QPoint(2950, 990);
    // 900 + 1100 crosses the right edge, and 900 - 1100 would be -200, so the left edge is held at
    // 0.
    QTest::newRow("wider than the room on the left") << QPoint(900, 100) << QSize(1100, 40) << screen << QPoint(0, 132);
}

void HintManagerTest::placement()
{
    QFETCH(QPoint, cursor);
    QFETCH(QSize, size);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);

    // Comparing whole rectangles also checks that the size comes back unchanged.
    QCOMPARE(HintManager::placement(cursor, size, screen), QRect(expected, size));
}

void HintManagerTest::whichHintShows_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("widget");
    // A variant because there are three cases: on, off, and empty for a window on which the
    // setting was never made.
    QTest::addColumn<QVariant>("showHint");
    QTest::addColumn<QString>("expected");

    struct Case {
        const char *name;
        const char *widget;
        QVariant showHint;
        QString expected;
    };
    const Case cases[] = {
        {"enabled check box", "first", {}, QStringLiteral("Первая подсказка")},
        {"ampersands shown as they are", "second", {}, QStringLiteral("Вторая & третья")},
        {"disabled check box counts as its group box", "disabled", {}, {}},
        {"group box without a hint", "box", {}, {}},
        {"child without a hint shows its parent's", "inner", {}, QStringLiteral("Панель")},
        {"disabled child shows its parent's", "disabledInner", {}, QStringLiteral("Панель")},
        {"no hint anywhere up", "plain", {}, {}},
        {"window with hints on", "first", true, QStringLiteral("Первая подсказка")},
        {"window with hints off", "first", false, {}},
        {"window with hints off, inherited hint", "inner", false, {}},
    };
    // Runs each of the ten cases by both routes, twenty rows in all. The route goes into the row
    // name to keep the names distinct.
    for (const auto &[name, route] : {std::pair{"direct", Route::Direct}, std::pair{"event", Route::MouseEvent}}) {
        for (const Case &c : cases)
            QTest::addRow("%s: %s", name, c.name) << route << QString::fromLatin1(c.widget) << c.showHint << c.expected;
    }
}

void HintManagerTest::whichHintShows()
{
    QFETCH(Route, route);
    QFETCH(QString, widget);
    QFETCH(QVariant, showHint);
    QFETCH(QString, expected);

    // The rows name widgets by text because the table is filled before init() runs, and init()
    // creates new widgets for each row.
    const QHash<QString, QWidget *> widgets = {
        {QStringLiteral("first"), m_first},       {QStringLiteral("second"), m_second},
        {QStringLiteral("disabled"), m_disabled}, {QStringLiteral("box"), m_box},
        {QStringLiteral("inner"), m_inner},       {QStringLiteral("disabledInner"), m_disabledInner},
        {QStringLiteral("plain"), m_plain},
    };
    if (showHint.isValid())
        setWindowShowsHints(m_window.get(), showHint.toBool());
    m_hints->setSettings({.pause = 20});
    QSignalSpy shown(m_hints.get(), &HintManager::hintShown);

    hover(widgets.value(widget), route);

    if (expected.isEmpty()) {
        // Ten times the pause set above, long enough for an unwanted hint to turn up.
        QVERIFY(!shown.wait(200));
        QVERIFY(m_hints->currentText().isEmpty());
        return;
    }
    QVERIFY(shown.wait(1000));
    // The signal, the manager and the hint window must all agree on the text, and the hint must
    // have been announced once only.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), expected);
    QCOMPARE(m_hints->currentText(), expected);
    QVERIFY(m_hints->hintWindow()->isVisible());
    QCOMPARE(m_hints->hintWindow()->text(), expected);
}

void HintManagerTest::showsAfterRest_data()
{
    QTest::addColumn<int>("pause");

    // A negative value means the manager's settings are left alone, so the row checks the built-in
    // pause.
    QTest::newRow("default") << -1;
    QTest::newRow("set shorter") << 120;
}

void HintManagerTest::showsAfterRest()
{
    QFETCH(int, pause);
    if (pause >= 0)
        m_hints->setSettings({.pause = pause});
    const int expected = pause >= 0 ? pause : 500;

    const qint64 elapsed = timeToHint(m_first, 3000);

    // Accepts 5 ms early for timer rounding and just under 150 ms late for a busy machine: with
    // the default pause that is 495 to 649 ms.
    QVERIFY2(elapsed >= expected - 5 && elapsed < expected + 150, qPrintable(QString::number(elapsed)));
    // The hint goes just under the pointer, 16 pixels lower than Qt's own tooltip.
    const QPoint pointer = m_first->mapToGlobal(m_first->rect().center());
    QCOMPARE(m_hints->hintWindow()->pos(), pointer + QPoint(0, 32));
}

void HintManagerTest::switchesQuickly_data()
{
    QTest::addColumn<int>("shortPause");
    QTest::addColumn<bool>("acrossGap");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("expected");

    // The straight switch and the 60 ms gap both expect the short pause of 200 ms, while after 700
    // ms without a hint the full 500 ms applies again. The rows do not fix where between 60 and
    // 700 ms the change lies.
    QTest::newRow("default, straight to the next") << -1 << false << 0 << 200;
    QTest::newRow("across the gap between boxes") << -1 << true << 60 << 200;
    QTest::newRow("long after leaving: full pause") << -1 << true << 700 << 500;
    QTest::newRow("set shorter") << 50 << false << 0 << 50;
}

void HintManagerTest::switchesQuickly()
{
    QFETCH(int, shortPause);
    QFETCH(bool, acrossGap);
    QFETCH(int, gapMs);
    QFETCH(int, expected);
    // Changes the short pause alone; the full pause stays at its default, so the first hint still
    // takes about 500 ms.
    if (shortPause >= 0)
        m_hints->setSettings({.shortPause = shortPause});
    // The short pause applies only after a hint has been showing, so the first one must really
    // appear before the pointer moves on.
    QVERIFY(timeToHint(m_first, 2000) >= 0);

    QSignalSpy hidden(m_hints.get(), &HintManager::hintHidden);
    if (acrossGap) {
        // The group box has no hint, so it stands for the space between two check boxes. The hint
        // must be gone as soon as the pointer gets there, before the wait begins.
        hover(m_box);
        QCOMPARE(hidden.count(), 1);
        QTest::qWait(gapMs);
    }
    const qint64 elapsed = timeToHint(m_second, 2000);

    QVERIFY2(elapsed >= expected - 5 && elapsed < expected + 150, qPrintable(QString::number(elapsed)));
    // Still one in every row: the first hint is hidden either on entering the gap or on reaching
    // the second box, never twice.
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(m_hints->currentText(), m_second->toolTip());
}

void HintManagerTest::hidesAfterHidePauseAndStaysHidden()
{
    // The hint shows after 20 ms and should then stay for 300. The clock below starts once it is
    // showing, so it measures the stay without the pause before it.
    m_hints->setSettings({.pause = 20, .hidePause = 300});
    QVERIFY(timeToHint(m_first, 1000) >= 0);
    QSignalSpy hidden(m_hints.get(), &HintManager::hintHidden);
    // Created after the first hint has appeared, so anything it counts is a second showing.
    QSignalSpy shown(m_hints.get(), &HintManager::hintShown);
    QElapsedTimer clock;
    clock.start();

    QVERIFY(hidden.wait(2000));
    QVERIFY2(clock.elapsed() >= 295 && clock.elapsed() < 450, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!m_hints->hintWindow()->isVisible());
    QVERIFY(m_hints->currentText().isEmpty());

    // Still on the same control: it has had its hint.
    hover(m_first);
    QVERIFY(!shown.wait(200));
}

void HintManagerTest::hides_data()
{
    QTest::addColumn<Interruption>("interruption");

    QTest::newRow("pointer moves to a control without a hint") << Interruption::PointerToUnhinted;
    QTest::newRow("pointer leaves the control") << Interruption::Leave;
    QTest::newRow("mouse press") << Interruption::MousePress;
    QTest::newRow("key press") << Interruption::KeyPress;
    QTest::newRow("window hides") << Interruption::WindowHides;
    QTest::newRow("window deactivates") << Interruption::WindowDeactivates;
}

// Each interruption starts from a showing hint, and the result is read without waiting. Hiding
// therefore has to happen while the event is handled, not on a later turn of the event loop.
void HintManagerTest::hides()
{
    QFETCH(Interruption, interruption);
    m_hints->setSettings({.pause = 20});
    QVERIFY(timeToHint(m_first, 1000) >= 0);
    QSignalSpy hidden(m_hints.get(), &HintManager::hintHidden);

    switch (interruption) {
    case Interruption::PointerToUnhinted:
        hover(m_plain);
        break;
    case Interruption::Leave: {
        QEvent leave(QEvent::Leave);
        // Goes to the check box, the control whose hint is showing, while the deactivation further
        // down goes to its window.
        QApplication::sendEvent(m_first, &leave);
        break;
    }
    case Interruption::MousePress:
        // The release keeps the button from staying down after the test. The count below also
        // shows that press and release together hide the hint only once.
        QTest::mousePress(m_first, Qt::LeftButton);
        QTest::mouseRelease(m_first, Qt::LeftButton);
        break;
    case Interruption::KeyPress:
        QTest::keyClick(m_first, Qt::Key_Down);
        break;
    case Interruption::WindowHides:
        m_window->hide();
        break;
    case Interruption::WindowDeactivates: {
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(m_window.get(), &deactivate);
        break;
    }
    }

    // Exactly one, so an interruption that reaches the manager as several events is still reported
    // as a single hiding.
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!m_hints->hintWindow()->isVisible());
    QVERIFY(m_hints->currentText().isEmpty());
}

void HintManagerTest::qtToolTipNeverShows()
{
    // Sends the request Qt makes when the pointer rests on a widget, without waiting for Qt's own
    // delay.
    auto askForToolTip = [this] {
        const QPoint local = m_first->rect().center();
        QHelpEvent help(QEvent::ToolTip, local, m_first->mapToGlobal(local));
        QApplication::sendEvent(m_first, &help);
    };

    askForToolTip();
    QTest::qWait(50);
    QVERIFY(!QToolTip::isVisible());

    // Without the manager Qt shows its own, so the check above can fail.
    m_hints.reset();
    askForToolTip();
    // Polled, as the tooltip need not be visible the moment the request returns. It is hidden
    // afterwards so that no later test finds it.
    QTRY_VERIFY(QToolTip::isVisible());
    QToolTip::hideText();
}

void HintManagerTest::gameWindows_data()
{
    using vornal::HardwareSet;
    QTest::addColumn<HardwareSet>("set");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("lockCategory");
    QTest::addColumn<QString>("expected");

    // Item hints are looked up in the catalogue through hintOf(), while the status lines have
    // their expected text written out because they are not items.
    QTest::newRow("basic item") << HardwareSet::Basic << QStringLiteral("sCheckBox10") << false
                                << hintOf(HardwareSet::Basic, 10);
    QTest::newRow("basic status line") << HardwareSet::Basic << QStringLiteral("sLabel1") << false
                                       << QStringLiteral("Lo");
    QTest::newRow("additional item with two ampersands")
        << HardwareSet::Additional << QStringLiteral("sCheckBox29") << false << hintOf(HardwareSet::Additional, 29);
    QTest::newRow("additional status line")
        << HardwareSet::Additional << QStringLiteral("sLabel1") << false << QString();
    // The test clicks sCheckBox1 first, after which sCheckBox2 must offer no hint, and neither may
    // anything that contains it.
    QTest::newRow("item of a locked category")
        << HardwareSet::Basic << QStringLiteral("sCheckBox2") << true << QString();
}

// Repeats the hint checks on the program's own windows, with its own manager and a shortened
// pause.
void HintManagerTest::gameWindows()
{
    QFETCH(vornal::HardwareSet, set);
    QFETCH(QString, widget);
    QFETCH(bool, lockCategory);
    QFETCH(QString, expected);

    vornal::test::App app;
    // The manager is found by name under the basic window, and the same one also serves the
    // additional window.
    auto *manager = vornal::test::child<HintManager>(app.windows->basicWindow, QStringLiteral("sHintManager2"));
    QCOMPARE(app.windows->hintManager(), manager);
    // m_hints from init() still exists, but the application's manager was created after it and so
    // is the one in charge.
    QCOMPARE(HintManager::instance(), manager);
    QCOMPARE(manager->settings().hidePause, 5000);
    // The cast gives both branches a common type, as the two window classes are unrelated pointers
    // to the conditional operator.
    QWidget *window = set == vornal::HardwareSet::Basic ? static_cast<QWidget *>(app.windows->basicWindow)
                                                        : app.windows->additionalWindow;
    QCOMPARE(window->property("showHint"), QVariant(true));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (lockCategory)
        vornal::test::child<QCheckBox>(window, QStringLiteral("sCheckBox1"))->click();

    auto *target = vornal::test::child<QWidget>(window, widget);
    // Starts from a copy of the current settings so that only the pause changes; a fresh
    // HintSettings would put the other values back to their defaults.
    HintSettings quick = manager->settings();
    quick.pause = 20;
    manager->setSettings(quick);
    QSignalSpy shown(manager, &HintManager::hintShown);
    manager->pointerMoved(target, target->mapToGlobal(target->rect().center()));

    // One comparison covers both outcomes: wait() must time out when no hint is expected and
    // succeed when one is. The 200 ms limit is ten times the pause, so a stray hint would be
    // noticed.
    QCOMPARE(shown.wait(expected.isEmpty() ? 200 : 1000), !expected.isEmpty());
    QCOMPARE(manager->currentText(), expected);
}

VORNAL_TEST_MAIN(HintManagerTest)
#include "HintManagerTest.moc"
