#include "TestSupport.h"

#include "Game.h"
#include "HardwareForm.h"
#include "TAboutBox.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm5.h"
#include "WindowSet.h"

#include "Fonts.h"
#include "HintManager.h"
#include "HintWindow.h"
#include "Translucency.h"
#include "TrayIcon.h"
#include "TsCheckBox.h"
#include "TsLabel.h"
#include "TsTrackBar.h"
#include "WindowFade.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace vornal;
using vornal::test::child;

// One whole game through the real windows, from start to "Выход", meant to
// run under a memory checker on an X desktop with a window manager and a
// tray host. The slots are its steps, in order, on one set of windows.
class ScriptedGameTest : public QObject {
    Q_OBJECT

private slots:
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
    forms::TForm1 *form1() const { return m_app->windows->Form1; }
    forms::TForm2 *form2() const { return m_app->windows->Form2; }
    forms::TForm3 *form3() const { return m_app->windows->Form3; }
    QString score() const { return child<platform::TsLabel>(form1(), "sLabel1")->text(); }
    void trigger(const char *name) const { child<QAction>(form1(), name)->trigger(); }
    static void pick(forms::HardwareForm *window, int n)
    {
        QTest::mouseClick(window->checkBox(n), Qt::LeftButton);
    }

    std::unique_ptr<test::App> m_app;
};

// Everything runs many times slower under the checker.
constexpr int kSlow = 30000;

void ScriptedGameTest::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "plays on an X desktop: scripts/desktop-session --wm --tray -- PROGRAM");
    // As main() sets them up.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(platform::fonts::msSansSerif(11));
    m_app = std::make_unique<test::App>();
}

void ScriptedGameTest::cleanupTestCase()
{
    m_app.reset();
}

void ScriptedGameTest::startFadesIn()
{
    forms::showWindow(form1());
    QVERIFY(QTest::qWaitForWindowExposed(form1(), kSlow));
    QTRY_VERIFY_WITH_TIMEOUT(!form1()->fade()->isFadingIn(), kSlow);
    QCOMPARE(form1()->translucency()->alphaBlendValue(), platform::kFadedInLevel);
}

void ScriptedGameTest::picksInBothWindows()
{
    trigger("N9"); // programmer, basic set
    QVERIFY(QTest::qWaitForWindowExposed(form2(), kSlow));
    pick(form2(), 10); // 10 points
    QCOMPARE(score(), QString("10"));
    QVERIFY(!form2()->checkBox(1)->isEnabled());
    pick(form2(), 1); // its category is locked now
    QCOMPARE(score(), QString("10"));

    trigger("N14"); // programmer, additional set
    QVERIFY(QTest::qWaitForWindowExposed(form3(), kSlow));
    pick(form3(), 1);
    QCOMPARE(m_app->game->score(), 10 + m_app->game->tag(HardwareSet::Additional, 1));
    QCOMPARE(score(), QString::number(m_app->game->score()));
}

void ScriptedGameTest::professionSwitchKeepsPicks()
{
    const QString before = score();
    trigger("N5");  // writer, basic set
    trigger("N12"); // animator, additional set
    QCOMPARE(form2()->statusLabel()->text(), QString("Сейчас Вы выбираете основное железо для писателя!"));
    QCOMPARE(form3()->statusLabel()->text(),
             QString("Сейчас Вы выбираете дополнительное железо для мультипликатора!"));
    QVERIFY(form2()->checkBox(10)->isChecked());
    QCOMPARE(score(), before);
    pick(form2(), 11); // a new category, at the writer's points
    QCOMPARE(score(), QString::number(before.toInt() + m_app->game->tag(HardwareSet::Basic, 11)));
}

void ScriptedGameTest::hintsShowAndHide()
{
    platform::HintManager *hints = platform::HintManager::instance();
    QVERIFY(hints);
    QSignalSpy shown(hints, &platform::HintManager::hintShown);
    QSignalSpy hidden(hints, &platform::HintManager::hintHidden);
    for (forms::HardwareForm *window : {static_cast<forms::HardwareForm *>(form2()),
                                        static_cast<forms::HardwareForm *>(form3())}) {
        forms::showWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, kSlow));
        platform::TsCheckBox *box = window->checkBox(21);
        shown.clear();
        QTest::mouseMove(box);
        QVERIFY(shown.wait(kSlow));
        QCOMPARE(hints->currentText(), box->toolTip());
        QVERIFY(hints->hintWindow()->isVisible());
        hidden.clear();
        QTest::mouseMove(window->statusLabel());
        QTRY_VERIFY_WITH_TIMEOUT(!hidden.isEmpty(), kSlow);
    }
    hints->cancelHint();
}

void ScriptedGameTest::twoResetsClearTheGame()
{
    auto *reset = child<QPushButton>(form1(), "sBitBtn1");
    QTest::mouseClick(reset, Qt::LeftButton);
    QVERIFY(!form2()->checkBox(10)->isChecked());
    QVERIFY(m_app->game->score() > 0); // the unpicks count once more
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(score(), QString("0"));
    for (int n = 1; n <= 50; ++n) {
        QVERIFY(form2()->checkBox(n)->isEnabled());
        QVERIFY(form3()->checkBox(n)->isEnabled());
    }
    // And a second game on the same windows.
    trigger("N8"); // DJ, basic set
    pick(form2(), 8);
    QCOMPARE(score(), QString::number(m_app->game->tag(HardwareSet::Basic, 8)));
}

void ScriptedGameTest::aboutAndHelp()
{
    trigger("N15");
    QVERIFY(QTest::qWaitForWindowExposed(m_app->windows->AboutBox, kSlow));
    m_app->windows->AboutBox->close();
    QVERIFY(!m_app->windows->AboutBox->isVisible());
    trigger("N17"); // the same from the tray menu
    QVERIFY(m_app->windows->AboutBox->isVisible());

    QTest::mouseClick(child<QPushButton>(form1(), "sBitBtn2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(m_app->windows->Form5, kSlow));
    m_app->windows->Form5->close();
    QVERIFY(!m_app->windows->Form5->isVisible());
    QTest::mouseClick(child<QPushButton>(form1(), "sBitBtn2"), Qt::LeftButton);
    QVERIFY(m_app->windows->Form5->isVisible());
}

void ScriptedGameTest::trackBarSetsTranslucency()
{
    auto *track = child<platform::TsTrackBar>(form1(), "sTrackBar1");
    track->setFocus();
    QTest::keyClick(track, Qt::Key_PageDown);
    const quint8 level = form1()->translucency()->alphaBlendValue();
    QVERIFY(level != platform::kFadedInLevel);
    for (QWidget *window : m_app->windows->all())
        QCOMPARE(platform::Translucency::of(window)->alphaBlendValue(), level);
    QTest::keyClick(track, Qt::Key_End);
    QCOMPARE(platform::Translucency::of(m_app->windows->Form5)->alphaBlendValue(), quint8(255));
}

void ScriptedGameTest::trayRoundTrip()
{
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kSlow);
    QTRY_VERIFY_WITH_TIMEOUT(form1()->trayIcon()->hostAvailable(), kSlow);
    form1()->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(form1()->trayIcon()->isInTray(), kSlow);
    QTRY_VERIFY_WITH_TIMEOUT(!form1()->isVisible(), kSlow);
    QVERIFY(!m_app->windows->Form5->isVisible());

    form1()->trayIcon()->handleActivation(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY_WITH_TIMEOUT(form1()->isVisible(), kSlow);
    QVERIFY(QTest::qWaitForWindowExposed(form1(), kSlow));
    QVERIFY(m_app->windows->Form5->isVisible());

    form1()->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!form1()->isVisible(), kSlow);
}

void ScriptedGameTest::exitFromTrayMenu()
{
    QSignalSpy finished(form1(), &forms::TForm1::finished);
    trigger("N19"); // "Выход": the fade-out runs to its end inside
    QCOMPARE(finished.size(), 1);
    QCOMPARE(form1()->translucency()->alphaBlendValue(), quint8(0));
}

QTEST_MAIN(ScriptedGameTest)
#include "ScriptedGameTest.moc"
