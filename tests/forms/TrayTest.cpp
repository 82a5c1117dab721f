/*
 * Exercises the main window's tray behaviour on a live desktop: the icon's settings, minimising to
 * the tray, restoring by double-click, and leaving through the N19 action while hidden. Every test
 * builds a new application object in init() and waits until the main window is exposed and its
 * fade timer is gone, so no start-up fade overlaps the checks. Minimising goes through the real
 * window, while clicks are handed straight to the icon's handleActivation(). Because the window
 * reaches the tray asynchronously, tests go through minimiseToTray() before they send a click or
 * trigger the exit.
 */
#include "TestSupport.h"

#include "TAboutBox.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm5.h"
#include "WindowSet.h"

#include "Translucency.h"
#include "TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace vornal;
using vornal::test::child;

// On a real X desktop with a notification-area host.
class TrayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test of the class, not just this step.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 desktop with a tray host");
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 5000);
    }
    void init()
    {
        m_app = std::make_unique<test::App>();
        form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form1()));
        QTRY_VERIFY(!form1()->fadeTimer());
    }
    void cleanup() { m_app.reset(); }

    void iconSettings();
    void minimiseSendsEveryWindowToTrayAndDoubleClickRestores();
    void singleClickDoesNothingOnX11Hosts();
    void exitFromTrayWhileHidden();

private:
    forms::TForm1 *form1() const { return m_app->windows->Form1; }
    // Waits for both halves of the move, the icon reporting the tray and the window being hidden,
    // since either may lag behind showMinimized().
    void minimiseToTray()
    {
        form1()->showMinimized();
        QTRY_VERIFY(form1()->trayIcon()->isInTray());
        QTRY_VERIFY(!form1()->isVisible());
    }
    std::unique_ptr<test::App> m_app;
};

void TrayTest::iconSettings()
{
    platform::TrayIcon *tray = form1()->trayIcon();
    QCOMPARE(tray->objectName(), QString("CoolTrayIcon1"));
    QCOMPARE(tray->hint(), QString("Ворналь"));
    QVERIFY(tray->iconVisible());
    QVERIFY(tray->systemTrayIcon()->isVisible());
    QVERIFY(!tray->systemTrayIcon()->icon().isNull());
    QVERIFY(tray->minimizeToTray());
    QCOMPARE(tray->popupMenu()->objectName(), QString("PopupMenu1"));
}

void TrayTest::minimiseSendsEveryWindowToTrayAndDoubleClickRestores()
{
    // Opens two windows and leaves AboutBox closed, so the restore can be seen to bring back just
    // the windows that were visible before.
    child<QAction>(form1(), "N5")->trigger();
    QTest::mouseClick(child<QWidget>(form1(), "sBitBtn2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(m_app->windows->Form2));
    QVERIFY(m_app->windows->Form5->isVisible());

    minimiseToTray();
    QVERIFY(!m_app->windows->Form2->isVisible());
    QVERIFY(!m_app->windows->Form5->isVisible());
    QVERIFY(!m_app->windows->AboutBox->isVisible());

    form1()->trayIcon()->handleActivation(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY(form1()->isVisible());
    QVERIFY(!form1()->isMinimized());
    QVERIFY(m_app->windows->Form2->isVisible());
    QVERIFY(m_app->windows->Form5->isVisible());
    QVERIFY(!m_app->windows->AboutBox->isVisible());

    // A double-click while shown only brings it to the front.
    form1()->trayIcon()->handleActivation(QSystemTrayIcon::DoubleClick);
    QVERIFY(form1()->isVisible());
}

void TrayTest::singleClickDoesNothingOnX11Hosts()
{
    if (form1()->trayIcon()->hostSendsActivations())
        QSKIP("this host sends activations, not clicks");
    minimiseToTray();
    form1()->trayIcon()->handleActivation(QSystemTrayIcon::Trigger);
    // Gives a wrongly triggered restore time to happen. The double-click afterwards shows that the
    // window could have been restored all along.
    QTest::qWait(50);
    QVERIFY(!form1()->isVisible());
    form1()->trayIcon()->handleActivation(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY(form1()->isVisible());
}

void TrayTest::exitFromTrayWhileHidden()
{
    minimiseToTray();
    bool shownDuringFade = false;
    // Samples the visibility at each change of the level, so even a brief appearance during the
    // fade is caught.
    connect(form1()->translucency(), &platform::Translucency::alphaBlendValueChanged, this,
            [&] { shownDuringFade = shownDuringFade || form1()->isVisible(); });
    QSignalSpy finished(form1(), &forms::TForm1::finished);
    child<QAction>(form1(), "N19")->trigger();
    // Read without waiting: the exit, its fade included, has to be over by the time trigger()
    // returns.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!shownDuringFade);
    QCOMPARE(form1()->translucency()->alphaBlendValue(), quint8(0));
}

QTEST_MAIN(TrayTest)
#include "TrayTest.moc"
