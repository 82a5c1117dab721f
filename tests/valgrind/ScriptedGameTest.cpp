// A whole game through the real windows, from the start to the exit from the tray; tests/valgrind/CMakeLists.txt runs
// it under memcheck on a private desktop with a window manager and a tray host.
#include "TestSupport.h"

#include "core/Game.h"
#include "forms/AboutWindow.h"
#include "forms/AdditionalHardwareWindow.h"
#include "forms/BasicHardwareWindow.h"
#include "forms/HardwareWindow.h"
#include "forms/HelpWindow.h"
#include "forms/MainWindow.h"
#include "forms/WindowSet.h"

#include "platform/hints/HintManager.h"
#include "platform/hints/HintWindow.h"
#include "platform/skin/SkinnedCheckBox.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/skin/SkinnedTrackBar.h"
#include "platform/tray/TrayIcon.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WindowFade.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vornal;
using vornal::test::child;

// One whole game through the real windows, from start to "Выход", meant to
// run under a memory checker on an X desktop with a window manager and a
// tray host. The slots are its steps, in order, on one set of windows.
class ScriptedGameTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls private slots in declaration order, so moving a line here changes the game.
    // Later steps build on earlier ones: box 10, picked in picksInBothWindows, is still expected
    // to be checked in professionSwitchKeepsPicks and is cleared in twoResetsClearTheGame.
    void initTestCase();
    void cleanupTestCase();

    void startFadesIn();
    void picksInBothWindows();
    void professionSwitchKeepsPicks();
    void hintsShowAndHide();
    void twoResetsClearTheGame();
    void aboutAndHelp();
    void trackBarSetsTranslucency();
    void trayRoundTrip();
    void exitFromTrayMenu();

private:
    // These helpers dereference m_app, so they work only between initTestCase and cleanupTestCase.
    forms::MainWindow *mainWindow() const { return m_app->windows->mainWindow; }
    forms::BasicHardwareWindow *basicWindow() const { return m_app->windows->basicWindow; }
    forms::AdditionalHardwareWindow *additionalWindow() const { return m_app->windows->additionalWindow; }
    // Reads the text the player sees, not Game::score(), so comparing the two also proves that the
    // label was refreshed.
    QString score() const { return child<platform::SkinnedLabel>(mainWindow(), "sLabel1")->text(); }
    void trigger(const char *name) const { child<QAction>(mainWindow(), name)->trigger(); }
    // Sends a real click rather than setting the check state, so a disabled box ignores it just as
    // it would for a player.
    static void pick(forms::HardwareWindow *window, int n) { QTest::mouseClick(window->checkBox(n), Qt::LeftButton); }

    std::unique_ptr<test::App> m_app;
};

// Everything runs many times slower under the checker.
constexpr int kSlow = 30000;

void ScriptedGameTest::initTestCase()
{
    // On failure the macro returns before m_app is made, and Qt Test then skips the steps, so none
    // of them meets a null m_app.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "plays on an X desktop: scripts/desktop-session --wm --tray -- PROGRAM");
    m_app = std::make_unique<test::App>();
}

void ScriptedGameTest::cleanupTestCase()
{
    // Tears the windows and the game down while the QApplication is still alive; on an empty
    // pointer this does nothing.
    m_app.reset();
}

void ScriptedGameTest::startFadesIn()
{
    forms::showWindow(mainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow(), kSlow));
    // The level is compared only once the fade has ended; earlier it could still be on its way up.
    QTRY_VERIFY_WITH_TIMEOUT(!mainWindow()->fade()->isFadingIn(), kSlow);
    QCOMPARE(mainWindow()->translucency()->alphaBlendValue(), platform::kFadedInLevel);
}

void ScriptedGameTest::picksInBothWindows()
{
    trigger("N9"); // programmer, basic set
    QVERIFY(QTest::qWaitForWindowExposed(basicWindow(), kSlow));
    pick(basicWindow(), 10); // 10 points
    QCOMPARE(score(), u"10"_s);
    // Picking box 10 disables box 1, so the click below must change nothing and the score stays at
    // 10.
    QVERIFY(!basicWindow()->checkBox(1)->isEnabled());
    pick(basicWindow(), 1); // its category is locked now
    QCOMPARE(score(), u"10"_s);

    trigger("N14"); // programmer, additional set
    QVERIFY(QTest::qWaitForWindowExposed(additionalWindow(), kSlow));
    pick(additionalWindow(), 1);
    // First the game's sum is checked, 10 plus the points of the new pick, then the label against
    // the game.
    QCOMPARE(m_app->game->score(), 10 + m_app->game->tag(HardwareSet::Additional, 1));
    QCOMPARE(score(), QString::number(m_app->game->score()));
}

void ScriptedGameTest::professionSwitchKeepsPicks()
{
    // Taken before the switch, because points already scored must survive a change of profession.
    const QString before = score();
    trigger("N5");  // writer, basic set
    trigger("N12"); // animator, additional set
    QCOMPARE(basicWindow()->statusLabel()->text(), u"Сейчас Вы выбираете основное железо для писателя!"_s);
    QCOMPARE(additionalWindow()->statusLabel()->text(),
             u"Сейчас Вы выбираете дополнительное железо для мультипликатора!"_s);
    QVERIFY(basicWindow()->checkBox(10)->isChecked());
    QCOMPARE(score(), before);
    pick(basicWindow(), 11); // a new category, at the writer's points
    // tag() is read after the switch, so it gives the writer's points; the earlier picks stay in
    // the sum as they were scored.
    QCOMPARE(score(), QString::number(before.toInt() + m_app->game->tag(HardwareSet::Basic, 11)));
}

void ScriptedGameTest::hintsShowAndHide()
{
    platform::HintManager *hints = m_app->windows->hintManager();
    QVERIFY(hints);
    QSignalSpy shown(hints, &platform::HintManager::hintShown);
    QSignalSpy hidden(hints, &platform::HintManager::hintHidden);
    // The casts give the list one element type, which the range loop needs to deduce it from two
    // different window classes.
    for (forms::HardwareWindow *window : {static_cast<forms::HardwareWindow *>(basicWindow()),
                                          static_cast<forms::HardwareWindow *>(additionalWindow())}) {
        forms::showWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, kSlow));
        platform::SkinnedCheckBox *box = window->checkBox(21);
        shown.clear();
        QTest::mouseMove(box);
        // wait() notices only signals emitted after it starts, so this relies on the hint
        // appearing some time after the mouse move.
        QVERIFY(shown.wait(kSlow));
        QCOMPARE(hints->currentText(), box->toolTip());
        QVERIFY(hints->hintWindow()->isVisible());
        hidden.clear();
        QTest::mouseMove(window->statusLabel());
        // Polls the spy instead of calling wait(), since the hint may already be hidden by the
        // time mouseMove returns.
        QTRY_VERIFY_WITH_TIMEOUT(!hidden.isEmpty(), kSlow);
    }
    hints->cancelHint();
}

void ScriptedGameTest::twoResetsClearTheGame()
{
    auto *reset = child<QPushButton>(mainWindow(), "sBitBtn1");
    QTest::mouseClick(reset, Qt::LeftButton);
    QVERIFY(!basicWindow()->checkBox(10)->isChecked());
    // One reset clears the boxes but leaves points behind; the second, with nothing left to
    // unpick, brings the score to 0.
    QVERIFY(m_app->game->score() > 0); // the unpicks count once more
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(score(), u"0"_s);
    for (int n = 1; n <= 50; ++n) {
        QVERIFY(basicWindow()->checkBox(n)->isEnabled());
        QVERIFY(additionalWindow()->checkBox(n)->isEnabled());
    }
    // And a second game on the same windows.
    trigger("N8"); // DJ, basic set
    pick(basicWindow(), 8);
    // The score was 0 before this pick, so the label must equal the points of box 8 alone.
    QCOMPARE(score(), QString::number(m_app->game->tag(HardwareSet::Basic, 8)));
}

void ScriptedGameTest::aboutAndHelp()
{
    trigger("N15");
    QVERIFY(QTest::qWaitForWindowExposed(m_app->windows->aboutWindow, kSlow));
    m_app->windows->aboutWindow->close();
    QVERIFY(!m_app->windows->aboutWindow->isVisible());
    trigger("N17"); // the same from the tray menu
    // No wait for exposure here: isVisible() is already true once show() has been called.
    QVERIFY(m_app->windows->aboutWindow->isVisible());

    QTest::mouseClick(child<QPushButton>(mainWindow(), "sBitBtn2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(m_app->windows->helpWindow, kSlow));
    m_app->windows->helpWindow->close();
    QVERIFY(!m_app->windows->helpWindow->isVisible());
    QTest::mouseClick(child<QPushButton>(mainWindow(), "sBitBtn2"), Qt::LeftButton);
    // The help window stays open on purpose: trayRoundTrip expects it to vanish and return with
    // the main window.
    QVERIFY(m_app->windows->helpWindow->isVisible());
}

void ScriptedGameTest::trackBarSetsTranslucency()
{
    auto *track = child<platform::SkinnedTrackBar>(mainWindow(), "sTrackBar1");
    track->setFocus();
    QTest::keyClick(track, Qt::Key_PageDown);
    const quint8 level = mainWindow()->translucency()->alphaBlendValue();
    // Without this check the loop below would also pass if the key had changed nothing.
    QVERIFY(level != platform::kFadedInLevel);
    for (QWidget *window : m_app->windows->all())
        QCOMPARE(platform::Translucency::of(window)->alphaBlendValue(), level);
    QTest::keyClick(track, Qt::Key_End);
    QCOMPARE(platform::Translucency::of(m_app->windows->helpWindow)->alphaBlendValue(), quint8(255));
}

void ScriptedGameTest::trayRoundTrip()
{
    // Both waits precede the minimising, because the window can go to the tray only when a host is
    // there to take its icon.
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kSlow);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow()->trayIcon()->hostAvailable(), kSlow);
    mainWindow()->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow()->trayIcon()->isInTray(), kSlow);
    QTRY_VERIFY_WITH_TIMEOUT(!mainWindow()->isVisible(), kSlow);
    QVERIFY(!m_app->windows->helpWindow->isVisible());

    // Calls the handler directly in place of a double click on the icon, which belongs to the tray
    // host.
    mainWindow()->trayIcon()->handleActivation(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow()->isVisible(), kSlow);
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow(), kSlow));
    QVERIFY(m_app->windows->helpWindow->isVisible());

    // Leaves the main window hidden, so exitFromTrayMenu starts from the tray.
    mainWindow()->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!mainWindow()->isVisible(), kSlow);
}

void ScriptedGameTest::exitFromTrayMenu()
{
    // The spy must exist before the trigger: finished is emitted during that call, and the count
    // is checked straight afterwards without waiting.
    QSignalSpy finished(mainWindow(), &forms::MainWindow::finished);
    trigger("N19"); // "Выход": the fade-out runs to its end inside
    QCOMPARE(finished.size(), 1);
    QCOMPARE(mainWindow()->translucency()->alphaBlendValue(), quint8(0));
}

// The generated main() creates the QApplication before the test object, so the test object is also
// destroyed first.
VORNAL_TEST_MAIN(ScriptedGameTest)
#include "ScriptedGameTest.moc"
