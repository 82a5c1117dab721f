// The main window, on Qt's offscreen platform: settings, layout, texts, the menus and their commands by pointer and
// keyboard, the reset button, what screen readers hear, the fades, the translucency slider, dragging, and a minimise
// without a tray host.
#include "TestSupport.h"

#include "core/Game.h"
#include "forms/AboutWindow.h"
#include "forms/AdditionalHardwareWindow.h"
#include "forms/BasicHardwareWindow.h"
#include "forms/HelpWindow.h"
#include "forms/MainWindow.h"
#include "forms/WindowSet.h"

#include "platform/skin/SkinnedButton.h"
#include "platform/skin/SkinnedCheckBox.h"
#include "platform/skin/SkinnedGroupBox.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/skin/SkinnedTrackBar.h"
#include "platform/tray/TrayIcon.h"
#include "platform/windowing/BackgroundDrag.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WindowFade.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace vornal;
using vornal::test::child;

namespace {

// What Qt's accessibility bridge does while a screen reader listens: every
// key that reaches a window is held back and sent again once the reader has
// seen it. In effect from its making to its end when on.
class ScreenReaderKeys : public QObject {
public:
    // The filter sits on the application object, so it sees events bound for any object in the
    // main thread. Qt drops the filter when this object is destroyed, which ends the effect
    // without a matching remove call.
    explicit ScreenReaderKeys(bool on)
    {
        if (on)
            qApp->installEventFilter(this);
    }

protected:
    // Swallows a key on its way to a window and queues a copy in its place, so the key arrives
    // later, from the event loop, and not within the call that sent it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Posted events are not spontaneous, so the copy made below passes through when it comes
        // round; without that test it would be caught and posted again without end. The QWindow
        // test leaves the key alone once Qt hands it on to a widget.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && event->spontaneous() &&
            qobject_cast<QWindow *>(watched)) {
            auto *key = static_cast<QKeyEvent *>(event);
            // A new event is needed because the original belongs to its sender and ends with this
            // call; postEvent takes ownership of the copy.
            QCoreApplication::postEvent(
                watched, new QKeyEvent(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat()));
            return true;
        }
        return false;
    }
};

// The share of a menu's place on the bar drawn in the highlight colour.
double highlightedShare(QMenuBar *bar, int index)
{
    // Grabbing renders the bar afresh, so this measures what it paints and not what it reports as
    // active.
    const QImage image = bar->grab().toImage();
    const QRect place = bar->actionGeometry(bar->actions().at(index));
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    // Action geometry is in logical pixels and the image in device pixels: at a ratio of 2, x = 10
    // reads image column 20.
    const qreal ratio = image.devicePixelRatio();
    int hits = 0;
    int all = 0;
    for (int y = place.top(); y <= place.bottom(); ++y) {
        for (int x = place.left(); x <= place.right(); ++x) {
            ++all;
            // An exact colour match, so the caption's own pixels and their smoothed edges count as
            // misses. A highlighted menu therefore scores below 1.0.
            if (image.pixel(qFloor(x * ratio), qFloor(y * ratio)) == highlight)
                ++hits;
        }
    }
    // An empty place runs neither loop and leaves the total at 0; the test avoids dividing by it.
    return all ? static_cast<double>(hits) / all : 0.0;
}

// Which menu the bar shows highlighted: -1 for none.
int highlightedMenu(QMenuBar *bar)
{
    // More than half of the place must be in the highlight colour, which leaves room for the
    // caption. The first match wins, so a second highlighted menu would not be noticed here.
    for (int i = 0; i < bar->actions().size(); ++i) {
        if (highlightedShare(bar, i) > 0.5)
            return i;
    }
    return -1;
}

} // namespace

// Each test works on its own test::App, and the private helpers look things up in it afresh at
// each call, so no widget pointer outlives the application it came from.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and before each data row, so scores, levels and
    // window states never carry over from one to the next.
    void init() { m_app = std::make_unique<test::App>(); }
    // Runs after a failed test as well, so windows left open by an early return are gone before
    // the next one starts.
    void cleanup() { m_app.reset(); }

    void windowSetInCreationOrder();
    void mainWindowSettings();
    void controlGeometry_data();
    void controlGeometry();
    void texts();
    void menuTree_data();
    void menuTree();
    void professionCommands_data();
    void professionCommands();
    void showCommandsRaiseOneWindow();
    void tabOrder();
    void menuBarByKeyboard_data();
    void menuBarByKeyboard();
    void rightEntersSubmenuOpenedByPointer_data();
    void rightEntersSubmenuOpenedByPointer();
    void resetButtonShowsRunningSums();
    void resetSaysWhatItDid();
    void readersHearWhatTheGameIs();
    void fadeIn();
    void fadeOutAfterCloseAndSecondCloseIgnored();
    void fadeInTickBetweenFadeOutSteps();
    void trackBarSetsEveryWindowInOrder();
    void trackBarEndsFadeIn();
    void dragByBackground_data();
    void dragByBackground();
    void dragOnControlMovesNothing();
    void minimiseWithoutTrayHostStaysReachable();

private:
    forms::MainWindow *mainWindow() const { return m_app->windows->mainWindow; }
    platform::SkinnedLabel *scoreLabel() const { return child<platform::SkinnedLabel>(mainWindow(), "sLabel1"); }
    QWidget *client() const { return mainWindow()->centralWidget(); }
    // Spins the event loop until the fade is over. The fade takes 48 ticks of 5 ms, about 240 ms,
    // far inside the default timeout of QTRY_VERIFY.
    void finishFadeIn() { QTRY_VERIFY(!mainWindow()->fade()->isFadingIn()); }
    // Shown and active, as the player meets it.
    void showActive()
    {
        // A failing check in here returns from this helper alone, not from the test that called
        // it. Callers have to ask QTest::currentTestFailed() before they go on.
        mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
        mainWindow()->activateWindow();
        QTRY_VERIFY(mainWindow()->isActiveWindow());
    }

    std::unique_ptr<test::App> m_app;
};

// The order checked here is the one in which trackBarSetsEveryWindowInOrder() expects the windows
// to take a new level.
void MainWindowTest::windowSetInCreationOrder()
{
    const QList<QWidget *> all = m_app->windows->all();
    QStringList names;
    QStringList titles;
    for (QWidget *w : all) {
        names << w->objectName();
        titles << w->windowTitle();
        // Each is a top-level window from the start, although none has been shown yet.
        QVERIFY(w->isWindow());
        QVERIFY(!w->isVisible());
    }
    QCOMPARE(names, (QStringList{u"Form1"_s, u"Form2"_s, u"Form3"_s, u"AboutBox"_s, u"Form5"_s}));
    QCOMPARE(
        titles,
        (QStringList{u"Ворналь"_s, u"Основное железо"_s, u"Дополнительное железо"_s, u"О программе"_s, u"Справка"_s}));
}

void MainWindowTest::mainWindowSettings()
{
    forms::MainWindow *w = mainWindow();
    QCOMPARE(w->pos(), QPoint(488, 150));
    QCOMPARE(client()->size(), QSize(232, 377));
    // The window has not been shown, so isVisible() would be false for its children; isVisibleTo()
    // asks whether the bar would appear along with the window.
    QVERIFY(w->menuBar()->isVisibleTo(w));
    // Equal limits make the size fixed.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    // The menu bar's height is added on top of the 377 pixels of client area and not taken out of
    // them, so the control positions in controlGeometry_data() hold whatever height the style
    // gives the bar.
    QCOMPARE(w->height(), 377 + w->menuBar()->sizeHint().height());
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // The main window starts fully transparent because its fade-in climbs from 0. The secondary
    // windows below already hold the level at which that fade ends.
    QCOMPARE(platform::Translucency::of(w)->alphaBlendValue(), quint8(0));
    for (QWidget *other : m_app->windows->secondary())
        QCOMPARE(platform::Translucency::of(other)->alphaBlendValue(), platform::kFadedInLevel);
    // No control of the main window has a hint.
    for (QWidget *c : w->findChildren<QWidget *>())
        QVERIFY2(c->toolTip().isEmpty(), qPrintable(c->objectName()));
}

// Positions are relative to the parent named in the row, so the parent is part of what is checked.
void MainWindowTest::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    // clang-format off
    QTest::newRow("sGroupBox1") << "sGroupBox1" << "clientArea" << QRect(48, 32, 137, 89);
    QTest::newRow("sLabel3") << "sLabel3" << "clientArea" << QRect(16, 128, 200, 65);
    QTest::newRow("sBitBtn1") << "sBitBtn1" << "clientArea" << QRect(16, 200, 201, 41);
    QTest::newRow("sLabel2") << "sLabel2" << "clientArea" << QRect(32, 248, 165, 26);
    QTest::newRow("sGroupBox2") << "sGroupBox2" << "clientArea" << QRect(8, 288, 217, 49);
    // Inside sGroupBox2, which itself stands at (8, 288): in the client area the track bar begins
    // at (16, 304).
    QTest::newRow("sTrackBar1") << "sTrackBar1" << "sGroupBox2" << QRect(8, 16, 201, 25);
    QTest::newRow("sBitBtn2") << "sBitBtn2" << "clientArea" << QRect(48, 344, 129, 25);
    // clang-format on
}

void MainWindowTest::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    auto *control = child<QWidget>(mainWindow(), name);
    // Checked first, since the same rectangle under another parent would be another place on
    // screen.
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    // Designed texts must fit: a label's text may not need more room than it has.
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // The width is strict, the height may run over by 2 pixels: sLabel2, at 165 by 26, passes
        // with a hint of 165 by 28 and fails at 166 by 26. Controls that are not labels skip this
        // step.
        const QSize needed = label->sizeHint();
        QVERIFY2(needed.width() <= geometry.width(), qPrintable(QString::number(needed.width())));
        QVERIFY2(needed.height() <= geometry.height() + 2, qPrintable(QString::number(needed.height())));
    }
}

void MainWindowTest::texts()
{
    QCOMPARE(child<QGroupBox>(mainWindow(), "sGroupBox1")->title(), u" Набранные баллы "_s);
    QCOMPARE(child<QGroupBox>(mainWindow(), "sGroupBox2")->title(), u" Регулировка прозрачности "_s);
    QCOMPARE(child<QPushButton>(mainWindow(), "sBitBtn1")->text(), u"Сброс баллов"_s);
    QCOMPARE(child<QPushButton>(mainWindow(), "sBitBtn2")->text(), u"Справка"_s);
    QCOMPARE(scoreLabel()->text(), u"0"_s);
    // The score label has no row in controlGeometry_data(); its position is checked here, without
    // its size.
    QCOMPARE(scoreLabel()->pos(), QPoint(64, 40));
    // Splitting at the line breaks compares the text line by line, so a moved break fails too. The
    // breaks and the hyphen at the end of the fourth line matter to readersHearWhatTheGameIs(),
    // where the text is joined again.
    QCOMPARE(child<QLabel>(mainWindow(), "sLabel3")->text().split(u'\n'),
             (QStringList{u"Максимум можно набрать 100 баллов"_s, u"Когда вы закончите выбирать железо,"_s,
                          u"судите сами насколько вы хорошо его "_s, u"подобрали, основываясь на кол-ве на-"_s,
                          u"бранных Вами баллов."_s}));
    QCOMPARE(child<QLabel>(mainWindow(), "sLabel2")->text().split(u'\n'),
             (QStringList{u"Чтобы сделать ресет баллов"_s, u"надо нажать на кнопку два раза"_s}));
    const QColor labelColour(43, 53, 77);
    for (const char *name : {"sLabel1", "sLabel2", "sLabel3"})
        QCOMPARE(child<QLabel>(mainWindow(), name)->palette().color(QPalette::WindowText), labelColour);
    auto *track = child<platform::SkinnedTrackBar>(mainWindow(), "sTrackBar1");
    // The range is that of a quint8 alpha level, so a position can serve as a level without
    // scaling.
    QCOMPARE(track->minimum(), 0);
    QCOMPARE(track->maximum(), 255);
    // The slider already stands at the end level of the fade-in while the window itself is still
    // at 0.
    QCOMPARE(track->position(), platform::kFadedInLevel);
}

// Captions repeat from one profession to the next, so an item is told apart by its object name and
// by the menu that holds it.
void MainWindowTest::menuTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("parent");
    // clang-format off
    QTest::newRow("Rjverjvg1") << "Rjverjvg1" << "Выбрать Профессию" << "MainMenu1";
    QTest::newRow("ffff1") << "ffff1" << "Писатель" << "Rjverjvg1";
    QTest::newRow("N5") << "N5" << "Обычное железо" << "ffff1";
    QTest::newRow("N10") << "N10" << "Дополнительное железо" << "ffff1";
    QTest::newRow("N1") << "N1" << "Офисный работник" << "Rjverjvg1";
    QTest::newRow("N6") << "N6" << "Обычное железо" << "N1";
    QTest::newRow("N11") << "N11" << "Дополнительное железо" << "N1";
    QTest::newRow("N2") << "N2" << "Мультипликатор" << "Rjverjvg1";
    QTest::newRow("N7") << "N7" << "Обычное железо" << "N2";
    QTest::newRow("N12") << "N12" << "Дополнительное железо" << "N2";
    QTest::newRow("N3") << "N3" << "Диджей" << "Rjverjvg1";
    QTest::newRow("N8") << "N8" << "Обычное железо" << "N3";
    QTest::newRow("N13") << "N13" << "Дополнительное железо" << "N3";
    QTest::newRow("N4") << "N4" << "Программист" << "Rjverjvg1";
    QTest::newRow("N9") << "N9" << "Обычное железо" << "N4";
    QTest::newRow("N14") << "N14" << "Дополнительное железо" << "N4";
    QTest::newRow("N15") << "N15" << "О программе" << "MainMenu1";
    QTest::newRow("N17") << "N17" << "О программе" << "PopupMenu1";
    QTest::newRow("N19") << "N19" << "Выход" << "PopupMenu1";
    // clang-format on
}

void MainWindowTest::menuTree()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, parent);
    // A submenu and the action that opens it share one object name, for example ffff1. Asking for
    // a QAction picks the action; the search for a parent below looks among widgets and so finds
    // the menu.
    auto *action = child<QAction>(mainWindow(), name);
    QCOMPARE(action->text(), caption);
    QVERIFY(action->shortcut().isEmpty());
    QWidget *container = nullptr;
    // An action knows the widgets it was added to, so the tree is checked from the item upwards.
    // No match leaves the container null, and the check after the loop reports the name that was
    // looked for.
    for (QObject *w : action->associatedObjects())
        if (auto *widget = qobject_cast<QWidget *>(w); widget && widget->objectName() == parent)
            container = widget;
    QVERIFY2(container, qPrintable(u"not in "_s + parent));
    // Order within the container follows the table above.
    static const QMap<QString, QStringList> order = {
        {u"MainMenu1"_s, {u"Rjverjvg1"_s, u"N15"_s}},
        {u"Rjverjvg1"_s, {u"ffff1"_s, u"N1"_s, u"N2"_s, u"N3"_s, u"N4"_s}},
        {u"PopupMenu1"_s, {u"N17"_s, u"N18"_s, u"N19"_s}},
    };
    // Parents without an entry in the map, such as ffff1 or N1, get the membership check alone.
    // N18 has no row of its own and is covered only by its place in the PopupMenu1 list.
    if (order.contains(parent)) {
        QStringList names;
        for (QAction *a : container->actions())
            names << a->objectName();
        QCOMPARE(names, order.value(parent));
    }
}

// The points of item 10 show that the right table was put in force. Several rows share the value 1
// (N5, N10, N11, N13), so for those it is the window and the status text that tell the commands
// apart.
void MainWindowTest::professionCommands_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("item10Points");
    // clang-format off
    QTest::newRow("N5") << "N5" << "Form2" << "Сейчас Вы выбираете основное железо для писателя!" << 1;
    QTest::newRow("N6") << "N6" << "Form2" << "Сейчас Вы выбираете основное железо для офисного работника!" << 3;
    QTest::newRow("N7") << "N7" << "Form2" << "Сейчас Вы выбираете основное железо для мудьтипликатора!" << 5;
    QTest::newRow("N8") << "N8" << "Form2" << "Сейчас Вы выбираете основное железо для диджея!" << 7;
    QTest::newRow("N9") << "N9" << "Form2" << "Сейчас Вы выбираете основное железо для программиста!" << 10;
    QTest::newRow("N10") << "N10" << "Form3" << "Сейчас Вы выбираете дополнительное железо для писателя!" << 1;
    QTest::newRow("N11") << "N11" << "Form3" << "Сейчас Вы выбираете дополнительное железо для офисного работника!" << 1;
    QTest::newRow("N12") << "N12" << "Form3" << "Сейчас Вы выбираете дополнительное железо для мультипликатора!" << 5;
    QTest::newRow("N13") << "N13" << "Form3" << "Сейчас Вы выбираете дополнительное железо для диджея!" << 1;
    QTest::newRow("N14") << "N14" << "Form3" << "Сейчас Вы выбираете дополнительное железо для программиста!" << 10;
    // clang-format on
}

void MainWindowTest::professionCommands()
{
    QFETCH(QString, item);
    QFETCH(QString, window);
    QFETCH(QString, status);
    QFETCH(int, item10Points);
    // Triggering the action runs the command without opening a menu; the ways through the menus
    // are covered by the keyboard and pointer tests.
    child<QAction>(mainWindow(), item)->trigger();
    // The two windows have different types, so one branch is cast to the common base to give the
    // conditional a single type.
    forms::HardwareWindow *shown = window == u"Form2"_s
        ? static_cast<forms::HardwareWindow *>(m_app->windows->basicWindow)
        : m_app->windows->additionalWindow;
    forms::HardwareWindow *other = window == u"Form2"_s
        ? static_cast<forms::HardwareWindow *>(m_app->windows->additionalWindow)
        : m_app->windows->basicWindow;
    QVERIFY(shown->isVisible());
    QVERIFY(!other->isVisible());
    QCOMPARE(shown->statusLabel()->text(), status);
    // The other window still shows its initial label text, which proves that the command set up
    // one window and left its sibling untouched.
    QCOMPARE(other->statusLabel()->text(), u"sLabel1"_s);
    // Points are kept per hardware set, so the set of the window that was shown is the one to ask.
    QCOMPARE(m_app->game->tag(shown->hardwareSet(), 10), item10Points);
    // Choosing a profession scores nothing by itself; points come with the items.
    QCOMPARE(scoreLabel()->text(), u"0"_s);
}

void MainWindowTest::showCommandsRaiseOneWindow()
{
    // topLevelWidgets() counts hidden windows too, so a command that built a second window instead
    // of showing the existing one would raise this number.
    const qsizetype windowsBefore = QApplication::topLevelWidgets().size();
    child<QAction>(mainWindow(), "N15")->trigger();
    child<QAction>(mainWindow(), "N17")->trigger();
    QVERIFY(m_app->windows->aboutWindow->isVisible());
    // Closing hides the window without destroying it: the same pointer is used on the next lines,
    // and the command shows that same window again.
    m_app->windows->aboutWindow->close();
    QVERIFY(!m_app->windows->aboutWindow->isVisible());
    child<QAction>(mainWindow(), "N15")->trigger();
    QVERIFY(m_app->windows->aboutWindow->isVisible());
    QTest::mouseClick(child<QPushButton>(mainWindow(), "sBitBtn2"), Qt::LeftButton);
    // The second click comes while the Help window is already open and must not produce another
    // one.
    QTest::mouseClick(child<QPushButton>(mainWindow(), "sBitBtn2"), Qt::LeftButton);
    QVERIFY(m_app->windows->helpWindow->isVisible());
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    QVERIFY(!m_app->windows->helpWindow->isModal());
}

void MainWindowTest::tabOrder()
{
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    // QApplication::focusWidget() answers for the active window, and the loop below dereferences
    // it.
    mainWindow()->activateWindow();
    auto *reset = child<QWidget>(mainWindow(), "sBitBtn1");
    reset->setFocus(Qt::TabFocusReason);
    QStringList sequence;
    // The name is noted before each Tab, so three passes note three controls and leave the focus
    // one step past the third. The name taken after the loop shows that the order wraps round to
    // where it began.
    for (int i = 0; i < 3; ++i) {
        sequence << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    sequence << QApplication::focusWidget()->objectName();
    QCOMPARE(sequence, (QStringList{u"sBitBtn1"_s, u"sBitBtn2"_s, u"sTrackBar1"_s, u"sBitBtn1"_s}));
}

// Both keys run with and without the key bridge, since delayed delivery can change the order in
// which a key and a focus change are handled.
void MainWindowTest::menuBarByKeyboard_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("screenReader");
    QTest::newRow("Alt") << Qt::Key_Alt << false;
    QTest::newRow("Alt, screen reader") << Qt::Key_Alt << true;
    QTest::newRow("F10") << Qt::Key_F10 << false;
    QTest::newRow("F10, screen reader") << Qt::Key_F10 << true;
}

void MainWindowTest::menuBarByKeyboard()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, screenReader);
    // Named, so that it lives to the end of the function and the filter covers each key press
    // below.
    const ScreenReaderKeys bridge(screenReader);
    showActive();
    // A failure inside showActive() does not leave this function by itself; without this test the
    // keys would go to an inactive window.
    if (QTest::currentTestFailed())
        return;
    auto *reset = child<QWidget>(mainWindow(), "sBitBtn1");
    reset->setFocus(Qt::TabFocusReason);
    QMenuBar *bar = mainWindow()->menuBar();
    QWindow *window = mainWindow()->windowHandle();
    auto press = [&](Qt::Key k) {
        // Keys go to the open popup's window if there is one, otherwise to the main window. They
        // are sent to a QWindow and not to a widget because ScreenReaderKeys catches them there
        // and nowhere else.
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget()->windowHandle() : window,
                        k);
        // Gives the event loop time to deliver the copies that the bridge has posted; with the
        // bridge on, keyClick returns before the window has seen the key.
        QTest::qWait(20);
    };

    // The key highlights the first menu, in sight, and nothing opens yet;
    // the focus stays there.
    QCOMPARE(highlightedMenu(bar), -1);
    press(key);
    // The empty string stands in while no action is active yet, so the polling does not go through
    // a null pointer.
    QTRY_COMPARE(bar->activeAction() ? bar->activeAction()->objectName() : QString(), u"Rjverjvg1"_s);
    // A wait rather than a poll: the next checks say that something has not happened, and a popup
    // or a lost focus that came late would otherwise slip past.
    QTest::qWait(150);
    QCOMPARE(QApplication::focusWidget(), bar);
    QVERIFY(!QApplication::activePopupWidget());
    // The active action was compared above; this looks at the painted pixels, because an action
    // can be active without being drawn as such.
    QCOMPARE(highlightedMenu(bar), 0);
    // The highlight follows Right and Left.
    press(Qt::Key_Right);
    QTRY_COMPARE(highlightedMenu(bar), 1);
    press(Qt::Key_Left);
    QTRY_COMPARE(highlightedMenu(bar), 0);

    // Down opens it at "Писатель", Right opens that at "Обычное железо", Return picks it.
    press(Qt::Key_Down);
    // Down must open the menu with its first item already active, otherwise Right would have no
    // submenu to open.
    QTRY_VERIFY(QApplication::activePopupWidget());
    auto *professions = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(professions);
    QCOMPARE(professions->activeAction()->objectName(), u"ffff1"_s);
    press(Qt::Key_Right);
    // The submenu becomes the active popup on top of its parent, so a changed pointer means that
    // it has opened.
    QTRY_VERIFY(QApplication::activePopupWidget() != professions);
    auto *writer = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(writer);
    QCOMPARE(writer->activeAction()->objectName(), u"N5"_s);
    press(Qt::Key_Return);
    QTRY_VERIFY(m_app->windows->basicWindow->isVisible());
    // Picking an item has to close the whole chain of menus, not just the innermost one.
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // Escape leaves the menu bar for the control that had the focus.
    mainWindow()->activateWindow();
    // The command has just shown another window, which may have taken the activation; the menu key
    // works on the active window.
    QTRY_VERIFY(mainWindow()->isActiveWindow());
    // Sets a known control for the focus to return to, which the checks after Escape and after the
    // second key press compare against.
    reset->setFocus(Qt::TabFocusReason);
    press(key);
    QTRY_COMPARE(QApplication::focusWidget(), bar);
    QCOMPARE(highlightedMenu(bar), 0);
    press(Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), reset);
    // Leaving must clear the active action as well as move the focus, and the line after it checks
    // that the highlight has gone from the screen.
    QVERIFY(!bar->activeAction());
    QCOMPARE(highlightedMenu(bar), -1);

    // The same key again leaves it too.
    press(key);
    QTRY_COMPARE(QApplication::focusWidget(), bar);
    press(key);
    // The key acts as a toggle: the first press moves the focus from the button to the bar, the
    // second one back to the button.
    QTRY_COMPARE(QApplication::focusWidget(), reset);
}

void MainWindowTest::rightEntersSubmenuOpenedByPointer_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::newRow("no screen reader") << false;
    QTest::newRow("screen reader") << true;
}

void MainWindowTest::rightEntersSubmenuOpenedByPointer()
{
    QFETCH(bool, screenReader);
    const ScreenReaderKeys bridge(screenReader);
    showActive();
    if (QTest::currentTestFailed())
        return;
    // Makes sure that the window is hidden at the start, so that its appearance at the end can be
    // put down to the picked item.
    m_app->windows->basicWindow->hide();
    QMenuBar *bar = mainWindow()->menuBar();

    // The pointer opens "Выбрать Профессию" and rests on "Писатель" until its menu opens.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
    // Polling for a QMenu and not just for any popup makes the cast on the next line certain to
    // succeed.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *professions = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // The geometry is in the menu's own coordinates, as are the positions handed to mouseMove
    // below.
    const QPoint onWriter = professions->actionGeometry(child<QAction>(mainWindow(), "ffff1")).center();
    // A few steps along it: a menu takes the pointer's first moves near
    // where it opened for no move at all.
    for (int step = 8; step >= 0; --step)
        QTest::mouseMove(professions, onWriter - QPoint(step, 0));
    QTRY_VERIFY(QApplication::activePopupWidget() != professions);
    auto *writer = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(writer);
    // The state this test is about: a submenu opened by the pointer has no active item, unlike one
    // opened with Right in menuBarByKeyboard().
    QVERIFY(!writer->activeAction());

    // Right goes into it, at "Обычное железо", and the menu bar stays where it was.
    QTest::keyClick(writer->windowHandle(), Qt::Key_Right);
    // Polled because the screen reader row delivers the key later, from the event loop.
    QTRY_VERIFY(writer->activeAction());
    QCOMPARE(writer->activeAction()->objectName(), u"N5"_s);
    // Had Right gone on to the menu bar instead, this submenu would have closed and N15 would be
    // the active action there.
    QCOMPARE(QApplication::activePopupWidget(), writer);
    QCOMPARE(bar->activeAction()->objectName(), u"Rjverjvg1"_s);
    QTest::keyClick(writer->windowHandle(), Qt::Key_Return);
    QTRY_VERIFY(m_app->windows->basicWindow->isVisible());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // N15 is the neighbour on the bar. Its window staying hidden confirms that Return picked the
    // item in the submenu.
    QVERIFY(!m_app->windows->aboutWindow->isVisible());
}

void MainWindowTest::resetSaysWhatItDid()
{
    child<QAction>(mainWindow(), "N8")->trigger();     // Dj, basic
    m_app->windows->basicWindow->checkBox(8)->click(); // 10
    // The widget's accessible name carries the latest message for the reader, so the test can read
    // what is said without a reader running.
    auto *said = child<QWidget>(mainWindow(), "announcer");
    // Polled, as the message need not be there at once after a pick. After the presses of the
    // button below it is compared immediately.
    QTRY_COMPARE(said->accessibleName(), u"Набранные баллы 10"_s);
    auto *reset = child<QPushButton>(mainWindow(), "sBitBtn1");
    // The button's description holds the standing hint plus the current score, so it has to be
    // refreshed with each change of the score; it ends in 10 here and in 0 after the reset.
    QCOMPARE(reset->accessibleDescription(),
             u"Чтобы сделать ресет баллов надо нажать на кнопку два раза. Набранные баллы 10."_s);
    // The first press seems to change nothing: it says it took the picks back.
    QTest::mouseClick(reset, Qt::LeftButton);
    // The first press clears the picks but leaves the score at 10, which is why the message has to
    // mention both.
    QCOMPARE(said->accessibleName(), u"Выбор снят; чтобы обнулить баллы, нажмите ещё раз. Набранные баллы 10"_s);
    QTest::mouseClick(reset, Qt::LeftButton);
    // After the second press the score is 0 and the prompt to press again is gone.
    QCOMPARE(said->accessibleName(), u"Набранные баллы 0"_s);
    QCOMPARE(reset->accessibleDescription(),
             u"Чтобы сделать ресет баллов надо нажать на кнопку два раза. Набранные баллы 0."_s);
}

// The expected text joins sLabel3 and sLabel2: line breaks become spaces, sentences get full
// stops, and a hyphen at a line's end is dropped, so "на-" and "бранных" give "набранных". The
// hyphen inside "кол-ве" stays.
void MainWindowTest::readersHearWhatTheGameIs()
{
    // Built from the texts on show, the words split over two lines whole again.
    QCOMPARE(
        mainWindow()->accessibleDescription(),
        QStringLiteral("Максимум можно набрать 100 баллов. Когда вы закончите выбирать железо, судите сами насколько "
                       "вы хорошо его подобрали, основываясь на кол-ве набранных Вами баллов. Чтобы сделать ресет "
                       "баллов надо нажать на кнопку два раза."));
}

// The first press sums the points anew and shows each running sum while it takes the picks back;
// the second press clears the score and frees the boxes.
void MainWindowTest::resetButtonShowsRunningSums()
{
    Game &game = *m_app->game;
    child<QAction>(mainWindow(), "N8")->trigger();  // Dj, basic
    // The two windows can hold different professions at once, and their points go into one score.
    child<QAction>(mainWindow(), "N12")->trigger(); // Animator, additional
    auto *basicWindow = m_app->windows->basicWindow;
    auto *additionalWindow = m_app->windows->additionalWindow;
    basicWindow->checkBox(8)->click();      // 10
    basicWindow->checkBox(43)->click();     // 10
    additionalWindow->checkBox(7)->click(); // 10
    QCOMPARE(scoreLabel()->text(), u"30"_s);
    additionalWindow->hide(); // a hidden window's items are reset the same way

    // The running sums follow one another within a single click, so reading the label afterwards
    // would show just the last; the spy keeps them all.
    QSignalSpy captions(scoreLabel(), &platform::SkinnedLabel::captionChanged);
    auto *reset = child<QPushButton>(mainWindow(), "sBitBtn1");
    QTest::mouseClick(reset, Qt::LeftButton);
    QStringList seen;
    for (const auto &args : captions)
        seen << args.at(0).toString();
    // Counting starts again from 0 and adds 10 for each of the three picks: 0, 10, 20, 30. The
    // score ends where it was before the press.
    QCOMPARE(seen, (QStringList{u"0"_s, u"10"_s, u"20"_s, u"30"_s}));
    QVERIFY(!basicWindow->checkBox(8)->isChecked());
    // A pick that was taken back stays disabled until the second press, so it cannot be scored
    // again in between. Item 11, never picked, remains enabled throughout.
    QVERIFY(!basicWindow->checkBox(8)->isEnabled());
    QVERIFY(!additionalWindow->checkBox(7)->isEnabled());
    QVERIFY(basicWindow->checkBox(11)->isEnabled());

    // Drops the four captions of the first press, so the count below belongs to the second one
    // alone.
    captions.clear();
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(scoreLabel()->text(), u"0"_s);
    // The second press sets the caption once, straight to 0, with no running sums.
    QCOMPARE(captions.size(), 1);
    // Items are numbered from 1 to 50 in both windows, not from 0.
    for (int n = 1; n <= 50; ++n) {
        QVERIFY(basicWindow->checkBox(n)->isEnabled());
        QVERIFY(additionalWindow->checkBox(n)->isEnabled());
        QVERIFY(!additionalWindow->checkBox(n)->isChecked());
    }
    // The label could read 0 while the game still held points, so the game itself is asked too.
    QCOMPARE(game.score(), 0);
}

void MainWindowTest::fadeIn()
{
    platform::Translucency *level = platform::Translucency::of(mainWindow());
    // Must be in place before show(), which starts the fade; a later spy could miss the first
    // steps.
    QSignalSpy steps(level, &platform::Translucency::alphaBlendValueChanged);
    mainWindow()->show();
    // 48 ticks of 5 ms: a coarse timer may fire up to 5 % late, or on the
    // next whole millisecond grid, and would stretch the fade.
    const auto *timer = mainWindow()->findChild<QTimer *>(u"Timer1"_s);
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 5);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    finishFadeIn();
    // The levels are widened from quint8 to int, so the list can be compared with the expected one
    // and a failure prints numbers and not characters.
    QList<int> values;
    for (const auto &args : steps)
        values << args.at(0).value<quint8>();
    // The designed staircase: 5, 10, ..., 240, one step a tick.
    QList<int> expected;
    // From 5 to 240 in steps of 5 makes 48 values. The starting level 0 is not among them, as the
    // spy records changes.
    for (int v = 5; v <= 240; v += 5)
        expected << v;
    QCOMPARE(values, expected);
    QCOMPARE(level->alphaBlendValue(), platform::kFadedInLevel);
    // The timer exists only while the fade runs, so finding none shows that it has been disposed
    // of and not merely stopped.
    QVERIFY(!mainWindow()->findChild<QTimer *>(u"Timer1"_s));
    // Six tick lengths: a fade that ran on would have moved the level by now.
    QTest::qWait(30);
    QCOMPARE(level->alphaBlendValue(), platform::kFadedInLevel);
}

void MainWindowTest::fadeOutAfterCloseAndSecondCloseIgnored()
{
    mainWindow()->show();
    finishFadeIn();
    auto *track = child<platform::SkinnedTrackBar>(mainWindow(), "sTrackBar1");
    track->setFocus();
    QTest::keyClick(track, Qt::Key_Home); // level 0 before closing: the fade-out still starts at 240
    QCOMPARE(platform::Translucency::of(mainWindow())->alphaBlendValue(), quint8(0));

    platform::Translucency *level = platform::Translucency::of(mainWindow());
    QList<int> values;
    bool enabledDuringFade = true;
    // This runs inside close(), between two steps of the fade-out, and so can look at the window
    // and act on it midway.
    connect(level, &platform::Translucency::alphaBlendValueChanged, this, [&](quint8 v) {
        values << v;
        // Level 120 is halfway down. The window must be disabled by then, and a second request to
        // leave must not start another fade or report the end twice.
        if (v == 120) {
            enabledDuringFade = mainWindow()->isEnabled();
            child<QAction>(mainWindow(), "N19")->trigger(); // "Выход" while fading: ignored
        }
    });
    QSignalSpy finished(mainWindow(), &forms::MainWindow::finished);
    mainWindow()->close();
    // Checked with no waiting: close() comes back after the whole fade has run and the end has
    // been reported.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!enabledDuringFade);
    // From 240 down to 0 with both ends included makes 241 levels.
    QCOMPARE(values.size(), 241);
    QCOMPARE(values.first(), platform::kFadedInLevel);
    QCOMPARE(values.last(), 0);
    // A drop of exactly one each time rules out skipped levels and a second fade mixed in by the
    // request at 120.
    for (int i = 1; i < values.size(); ++i)
        QCOMPARE(values[i], values[i - 1] - 1);
    // A close after the end must stay without effect too, hence the unchanged count.
    mainWindow()->close();
    QCOMPARE(finished.size(), 1);
}

void MainWindowTest::fadeInTickBetweenFadeOutSteps()
{
    mainWindow()->show();
    // The window is closed while the fade-in is still on; that overlap is what this test needs.
    QVERIFY(mainWindow()->fade()->isFadingIn());
    platform::Translucency *level = platform::Translucency::of(mainWindow());
    QList<int> values;
    bool ticked = false;
    connect(level, &platform::Translucency::alphaBlendValueChanged, this, [&](quint8 v) {
        values << v;
        // isClosing() tells a 235 of the fade-out from a 235 that the fade-in could also produce.
        // The flag is set before the step because that step changes the level and so enters this
        // handler again.
        if (v == 235 && !ticked && mainWindow()->fade()->isClosing()) {
            ticked = true;
            mainWindow()->fade()->fadeInStep(); // 235 + 5 lands on 240: the fade-in ends here
        }
    });
    mainWindow()->close();
    // Without this the test could pass having never reached the case it is meant for.
    QVERIFY(ticked);
    QVERIFY(!mainWindow()->fade()->isFadingIn());
    const qsizetype at = values.indexOf(235, 1);
    QVERIFY(at > 0);
    // The fade-out keeps its own count and does not read the level back: after the tick has lifted
    // it to 240, the next step sets 234, not 239.
    QCOMPARE(values.mid(at, 3), (QList<int>{235, 240, 234}));
    QCOMPARE(values.last(), 0);
}

void MainWindowTest::trackBarSetsEveryWindowInOrder()
{
    mainWindow()->show();
    // Otherwise the ticks of the fade-in would add further entries for Form1 to the order noted
    // below.
    finishFadeIn();
    // With Help open and the other secondary windows hidden, the test covers visible and hidden
    // windows alike.
    m_app->windows->helpWindow->show();
    QStringList order;
    for (QWidget *w : m_app->windows->all()) {
        connect(platform::Translucency::of(w), &platform::Translucency::alphaBlendValueChanged, this,
                [&order, w] { order << w->objectName(); });
    }
    auto *track = child<platform::SkinnedTrackBar>(mainWindow(), "sTrackBar1");
    track->setFocus();
    QTest::keyClick(track, Qt::Key_End);
    // Each window appears exactly once, so one move of the slider changes a window's level a
    // single time.
    QCOMPARE(order, (QStringList{u"Form1"_s, u"Form2"_s, u"Form3"_s, u"AboutBox"_s, u"Form5"_s}));
    for (QWidget *w : m_app->windows->all())
        QCOMPARE(platform::Translucency::of(w)->alphaBlendValue(), quint8(255));

    track->setPosition(100); // programmatic: not the player's move
    QCOMPARE(platform::Translucency::of(m_app->windows->helpWindow)->alphaBlendValue(), quint8(255));
    // Left steps on from the position set by the program, 100 to 99. Being the player's move, it
    // reaches all the windows, which go from 255 straight to 99.
    QTest::keyClick(track, Qt::Key_Left);
    for (QWidget *w : m_app->windows->all())
        QCOMPARE(platform::Translucency::of(w)->alphaBlendValue(), quint8(99));
    // A hidden window shows at the level it was given.
    QVERIFY(!m_app->windows->aboutWindow->isVisible());
    child<QAction>(mainWindow(), "N15")->trigger();
    QCOMPARE(platform::Translucency::of(m_app->windows->aboutWindow)->alphaBlendValue(), quint8(99));
    // Level 0 is allowed: the slider may make the windows fully transparent, with no lower limit.
    QTest::keyClick(track, Qt::Key_Home);
    for (QWidget *w : m_app->windows->all())
        QCOMPARE(platform::Translucency::of(w)->alphaBlendValue(), quint8(0));
}

void MainWindowTest::trackBarEndsFadeIn()
{
    mainWindow()->show();
    // Waits until the fade-in is well under way but far from its end at 240, so the key press
    // falls in the middle of it.
    QTRY_VERIFY(platform::Translucency::of(mainWindow())->alphaBlendValue() >= 20);
    QVERIFY(mainWindow()->fade()->isFadingIn());
    auto *track = child<platform::SkinnedTrackBar>(mainWindow(), "sTrackBar1");
    track->setFocus();
    // The slider stands at 240 from the start, so Right gives 241. Steps of 5 from there would go
    // 246, 251 and then 256, which a quint8 holds as 0.
    QTest::keyClick(track, Qt::Key_Right); // 241: would wrap through 0 if the fade went on
    QVERIFY(!mainWindow()->fade()->isFadingIn());
    // Twelve tick lengths, enough for a fade that went on to show itself.
    QTest::qWait(60);
    QCOMPARE(platform::Translucency::of(mainWindow())->alphaBlendValue(), quint8(241));
}

// The drag starts with whichever of the three buttons is pressed, so each gets a row.
void MainWindowTest::dragByBackground_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void MainWindowTest::dragByBackground()
{
    QFETCH(Qt::MouseButton, button);
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    const QPoint start = mainWindow()->pos();
    const QPoint background(5, 5); // free client area, left of the score box
    // Guards the choice of the point: if a control ever came to lie there, the press would land on
    // it and the test would fail for the wrong reason.
    QVERIFY(!client()->childAt(background));
    QTest::mousePress(client(), button, {}, background);
    QVERIFY(mainWindow()->drag()->dragging());
    // The drag point is kept in the coordinates of the window, not of the client area, so it lies
    // lower than the pressed point by the offset of the client area under the menu bar.
    QCOMPARE(mainWindow()->drag()->dragPoint(), client()->mapTo(mainWindow(), background));
    QTest::mouseMove(client(), background + QPoint(30, 12));
    // The window moves by as much as the pointer did, 30 right and 12 down, so the grabbed point
    // stays under the pointer.
    QTRY_COMPARE(mainWindow()->pos(), start + QPoint(30, 12));
    QTest::mouseRelease(client(), button, {}, background + QPoint(30, 12));
    QVERIFY(!mainWindow()->drag()->dragging());
    // With the button up, a further move must leave the window alone; the short wait lets a late
    // move take effect before the position is compared.
    QTest::mouseMove(client(), background + QPoint(60, 60));
    QTest::qWait(20);
    QCOMPARE(mainWindow()->pos(), start + QPoint(30, 12));
}

void MainWindowTest::dragOnControlMovesNothing()
{
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    const QPoint start = mainWindow()->pos();
    // Two labels and a group box: pressing any of them must not count as pressing the background,
    // even though they show plain text or a frame.
    for (const char *name : {"sLabel1", "sLabel3", "sGroupBox1"}) {
        auto *control = child<QWidget>(mainWindow(), name);
        // The position is within the control, near its corner, and the press goes to the control
        // itself rather than to the client area.
        QTest::mousePress(control, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY2(!mainWindow()->drag()->dragging(), name);
        QTest::mouseMove(control, QPoint(40, 40));
        QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(mainWindow()->pos(), start);
    }
    // The Help window has no background drag at all.
    QVERIFY(!m_app->windows->helpWindow->findChild<platform::BackgroundDrag *>());
    // These two do have a drag object, which shows that the search above would have found one in
    // the Help window.
    QVERIFY(m_app->windows->basicWindow->findChild<platform::BackgroundDrag *>());
    QVERIFY(m_app->windows->aboutWindow->findChild<platform::BackgroundDrag *>());
}

void MainWindowTest::minimiseWithoutTrayHostStaysReachable()
{
    // Offscreen there is no notification area: minimising must not hide the
    // window where nothing could bring it back.
    QVERIFY(!mainWindow()->trayIcon()->hostAvailable());
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    mainWindow()->showMinimized();
    QTest::qWait(20);
    // A minimised window still counts as visible in Qt, while one hidden into the tray would not,
    // so this tells the two apart.
    QVERIFY(mainWindow()->isVisible());
    QVERIFY(!mainWindow()->trayIcon()->isInTray());
    // The tray's way of bringing the window back must also work when the window never went into
    // the tray: it has to undo a plain minimise.
    mainWindow()->trayIcon()->showMainWindow();
    QVERIFY(!mainWindow()->isMinimized());
    QVERIFY(mainWindow()->isVisible());
}

// The test class is declared in a source file and not in a header, so the code that moc generates
// for it is included here, after the class is complete.
VORNAL_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
