// The tray icon's logic against a host the test decides, on Qt's offscreen platform: activations, the minimise as the
// host comes and goes, and what a restore brings back.
#include "TestSupport.h"

#include "platform/tray/TrayIcon.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using vornal::platform::TrayIcon;

namespace {

// A tray icon whose host we decide.
class FakeHostTrayIcon : public TrayIcon {
public:
    using TrayIcon::TrayIcon;
    bool hostAvailable() const override { return available; }
    bool hostSendsActivations() const override { return activations; }
    bool available = true;
    bool activations = false;
};

} // namespace

class TrayIconTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_main = std::make_unique<QWidget>();
        m_other = std::make_unique<QWidget>();
        m_tray = std::make_unique<FakeHostTrayIcon>(m_main.get(), [this] { return QList<QWidget *>{m_other.get()}; });
        m_main->show();
        m_other->show();
    }
    void cleanup()
    {
        m_tray.reset();
        m_other.reset();
        m_main.reset();
    }

    void activation_data();
    void activation();
    void minimiseFollowsTheHostAsItComesAndGoes();
    void restoreBringsBackOnlyWhatWasShown();
    void lateMinimiseReportActsOnTheStateOfItsTurn();
    void dockWaitGivesWayToAnOrdinaryMinimise();
    void readerStartedAsTheMinimiseLandsKeepsItOrdinary();

private:
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<QWidget> m_other;
    std::unique_ptr<FakeHostTrayIcon> m_tray;
};

void TrayIconTest::activation_data()
{
    QTest::addColumn<bool>("hostSendsActivations");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("restores");
    QTest::newRow("x11 double-click") << false << int(QSystemTrayIcon::DoubleClick) << true;
    QTest::newRow("x11 single click") << false << int(QSystemTrayIcon::Trigger) << false;
    QTest::newRow("x11 right button") << false << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("x11 middle button") << false << int(QSystemTrayIcon::MiddleClick) << false;
    // Status-notifier hosts never send a double-click: one activation must do.
    QTest::newRow("dbus activate") << true << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("dbus context") << true << int(QSystemTrayIcon::Context) << false;
}

void TrayIconTest::activation()
{
    QFETCH(bool, hostSendsActivations);
    QFETCH(int, reason);
    QFETCH(bool, restores);
    m_tray->activations = hostSendsActivations;
    QSignalSpy activated(m_tray.get(), &TrayIcon::activated);
    m_tray->handleActivation(static_cast<QSystemTrayIcon::ActivationReason>(reason));
    QCOMPARE(activated.size(), restores ? 1 : 0);
}

void TrayIconTest::minimiseFollowsTheHostAsItComesAndGoes()
{
    m_tray->available = false;
    m_main->showMinimized();
    QTest::qWait(10);
    QVERIFY2(m_main->isVisible(), "without a host the window must stay on the taskbar");
    QVERIFY(!m_tray->isInTray());
    m_tray->showMainWindow();
    QVERIFY(!m_main->isMinimized());

    m_tray->available = true; // a host appeared
    m_main->showMinimized();
    QTRY_VERIFY(m_tray->isInTray());
    QVERIFY(!m_main->isVisible());
    QVERIFY(!m_other->isVisible());
    m_tray->showMainWindow();
    QVERIFY(m_main->isVisible());
    QVERIFY(!m_main->isMinimized());
    QVERIFY(m_other->isVisible());

    m_tray->setMinimizeToTray(false);
    m_main->showMinimized();
    QTest::qWait(10);
    QVERIFY(m_main->isVisible());
}

void TrayIconTest::restoreBringsBackOnlyWhatWasShown()
{
    m_other->hide();
    m_main->showMinimized();
    QTRY_VERIFY(m_tray->isInTray());
    m_tray->showMainWindow();
    QVERIFY(m_main->isVisible());
    QVERIFY(!m_other->isVisible());
}

// The window system may report one minimise twice, the second time after
// the window has gone to the tray; handled on a later turn, that report must
// not send the window back to the tray when it has since come back and been
// minimised again with the tray minimise off.
void TrayIconTest::lateMinimiseReportActsOnTheStateOfItsTurn()
{
    m_main->showMinimized();
    QTRY_VERIFY(m_tray->isInTray());
    QWindowStateChangeEvent late(Qt::WindowNoState);
    QCoreApplication::sendEvent(m_main.get(), &late);
    m_tray->showMainWindow();
    m_tray->setMinimizeToTray(false);
    m_main->showMinimized();
    QTest::qWait(50);
    QVERIFY2(m_main->isVisible(), "the minimise with the tray off must stay an ordinary one");
    QVERIFY(!m_tray->isInTray());
}

// A minimise waits a moment for an icon that has not docked yet; a player
// who needs the ordinary minimise meanwhile (a screen reader started) keeps it.
void TrayIconTest::dockWaitGivesWayToAnOrdinaryMinimise()
{
    m_tray->setIconVisible(true);
    m_tray->available = false;
    m_main->showMinimized();
    QTest::qWait(10);
    m_tray->setMinimizeToTray(false);
    m_tray->available = true; // the icon docks now
    QTest::qWait(300);
    QVERIFY(!m_tray->isInTray());
    QVERIFY(m_main->isVisible());
}

// The window system's minimise and a screen reader turned on arrive in the
// same turn of the event loop, the minimise first: the window must not go
// to the tray after the reader is on, where a keyboard could not reach it.
void TrayIconTest::readerStartedAsTheMinimiseLandsKeepsItOrdinary()
{
    m_main->showMinimized(); // its state change is delivered at once
    QVERIFY(m_main->isMinimized());
    m_tray->setMinimizeToTray(false); // the reader is on before the loop turns
    QTest::qWait(10);
    QVERIFY2(!m_tray->isInTray(), "hidden in the tray while a screen reader runs");
    QVERIFY2(m_main->isVisible(), "an ordinary minimise keeps the window on the taskbar");
    // The other windows went with it, the ordinary way, and come back with it.
    m_tray->showMainWindow();
    QVERIFY(!m_main->isMinimized());
    QVERIFY(m_other->isVisible());
}

VORNAL_TEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
