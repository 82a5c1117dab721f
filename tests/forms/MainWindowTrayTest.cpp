// The main window with a real tray, on a private desktop with a window manager and a tray host: the icon's settings,
// every window to the tray and back, and the exit from the tray.
#include "TestSupport.h"

#include "forms/AboutWindow.h"
#include "forms/BasicHardwareWindow.h"
#include "forms/HelpWindow.h"
#include "forms/MainWindow.h"
#include "forms/WindowSet.h"

#include "platform/tray/TrayIcon.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WindowFade.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace vornal;
using vornal::test::child;

namespace {

// Runs an action once a window has been painted for the first time, queued
// as the program's start-up queues its own steps, and ahead of them.
class AfterFirstPaint : public QObject {
public:
    // The filter goes in at construction, so an object of this class has to exist before the
    // window is shown, or the first paint can pass unseen.
    AfterFirstPaint(QWidget *window, std::function<void()> action)
        : m_action(std::move(action))
    {
        window->installEventFilter(this);
    }

protected:
    // A filter sees the paint event before the window does, so the timer set here is queued ahead
    // of any that the window's own paint handling sets. The base class result lets the paint go on
    // to the window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_action) {
            watched->removeEventFilter(this);
            // The exchange empties m_action, so the action runs at most once. With this object as
            // the timer's context, the action is dropped if the object is destroyed first.
            QTimer::singleShot(0, this, std::exchange(m_action, {}));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

// On a real X desktop with a notification-area host.
class MainWindowTrayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip here skips every test in the class.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 desktop with a tray host");
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 5000);
    }
    // Each test gets a fresh program. Waiting for the fade-in to end keeps it from overlapping the
    // minimising and the alpha values checked later.
    void init()
    {
        m_app = std::make_unique<test::App>();
        mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
        QTRY_VERIFY(!mainWindow()->fade()->isFadingIn());
    }
    void cleanup() { m_app.reset(); }

    void iconSettings();
    void minimiseSendsEveryWindowToTrayAndDoubleClickRestores();
    void singleClickDoesNothingOnX11Hosts();
    void exitFromTrayWhileHidden();
    void minimiseDuringStartUpGoesToTray_data();
    void minimiseDuringStartUpGoesToTray();

private:
    // Looked up through m_app on each call, so it follows a replaced program; a pointer kept from
    // before a reset is dangling.
    forms::MainWindow *mainWindow() const { return m_app->windows->mainWindow; }
    // Both results are polled, since they may arrive only after the event loop has run.
    void minimiseToTray()
    {
        mainWindow()->showMinimized();
        QTRY_VERIFY(mainWindow()->trayIcon()->isInTray());
        QTRY_VERIFY(!mainWindow()->isVisible());
    }
    std::unique_ptr<test::App> m_app;
};

void MainWindowTrayTest::iconSettings()
{
    platform::TrayIcon *tray = mainWindow()->trayIcon();
    QCOMPARE(tray->objectName(), u"CoolTrayIcon1"_s);
    QCOMPARE(tray->hint(), u"Ворналь"_s);
    QVERIFY(tray->iconVisible());
    QVERIFY(tray->systemTrayIcon()->isVisible());
    QVERIFY(!tray->systemTrayIcon()->icon().isNull());
    QVERIFY(tray->minimizeToTray());
    QCOMPARE(tray->popupMenu()->objectName(), u"PopupMenu1"_s);
}

// Two of the secondary windows are opened and the about window is left closed, so the restore has
// to bring back just those that were visible before.
void MainWindowTrayTest::minimiseSendsEveryWindowToTrayAndDoubleClickRestores()
{
    child<QAction>(mainWindow(), "N5")->trigger();
    QTest::mouseClick(child<QWidget>(mainWindow(), "sBitBtn2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(m_app->windows->basicWindow));
    QVERIFY(m_app->windows->helpWindow->isVisible());

    minimiseToTray();
    QVERIFY(!m_app->windows->basicWindow->isVisible());
    QVERIFY(!m_app->windows->helpWindow->isVisible());
    QVERIFY(!m_app->windows->aboutWindow->isVisible());

    // The handler is called directly, so the test needs no real click on the host's icon.
    mainWindow()->trayIcon()->handleActivation(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY(mainWindow()->isVisible());
    QVERIFY(!mainWindow()->isMinimized());
    QVERIFY(m_app->windows->basicWindow->isVisible());
    QVERIFY(m_app->windows->helpWindow->isVisible());
    QVERIFY(!m_app->windows->aboutWindow->isVisible());

    // A double-click while shown only brings it to the front.
    mainWindow()->trayIcon()->handleActivation(QSystemTrayIcon::DoubleClick);
    QVERIFY(mainWindow()->isVisible());
}

void MainWindowTrayTest::singleClickDoesNothingOnX11Hosts()
{
    if (mainWindow()->trayIcon()->hostSendsActivations())
        QSKIP("this host sends activations, not clicks");
    minimiseToTray();
    mainWindow()->trayIcon()->handleActivation(QSystemTrayIcon::Trigger);
    // Something that must not happen cannot be polled for, so a queued restore gets 50 ms to show
    // itself.
    QTest::qWait(50);
    QVERIFY(!mainWindow()->isVisible());
    // The double-click shows that the icon still responds, so the window stayed hidden because of
    // the kind of click.
    mainWindow()->trayIcon()->handleActivation(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY(mainWindow()->isVisible());
}

void MainWindowTrayTest::exitFromTrayWhileHidden()
{
    minimiseToTray();
    bool shownDuringFade = false;
    // Visibility is sampled at each alpha change and latched, so even a brief appearance during
    // the fade is caught.
    connect(mainWindow()->translucency(), &platform::Translucency::alphaBlendValueChanged, this,
            [&] { shownDuringFade = shownDuringFade || mainWindow()->isVisible(); });
    QSignalSpy finished(mainWindow(), &forms::MainWindow::finished);
    child<QAction>(mainWindow(), "N19")->trigger();
    // There is no wait here: the signal must have been emitted exactly once by the time trigger()
    // returns.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!shownDuringFade);
    QCOMPARE(mainWindow()->translucency()->alphaBlendValue(), quint8(0));
}

void MainWindowTrayTest::minimiseDuringStartUpGoesToTray_data()
{
    QTest::addColumn<bool>("waitForIcon");
    QTest::newRow("right after the first frame, before the tray icon") << false;
    QTest::newRow("once the tray icon is there") << true;
}

void MainWindowTrayTest::minimiseDuringStartUpGoesToTray()
{
    QFETCH(bool, waitForIcon);
    // The program's own start: the main window alone, the rest after its first frame.
    m_app.reset();
    // The program made by init() is destroyed first; assigning over it would build the second
    // while the first still existed.
    m_app = std::make_unique<test::App>(forms::WindowSet::Creation::AfterFirstFrame);
    forms::MainWindow *form = mainWindow();
    bool painted = false;
    bool iconAtMinimise = false;
    // Declared after the flags its action captures by reference, so it is destroyed before them.
    AfterFirstPaint watch(form, [&] {
        painted = true;
        if (!waitForIcon) {
            iconAtMinimise = form->trayIcon() != nullptr;
            form->showMinimized();
        }
    });
    forms::showWindow(form);
    QTRY_VERIFY_WITH_TIMEOUT(painted, 5000);
    if (waitForIcon) {
        QTRY_VERIFY_WITH_TIMEOUT(form->trayIcon(), 5000);
        iconAtMinimise = true;
        form->showMinimized();
    }
    // Proves that the row met its own case: in the first row, an icon already present at the
    // minimise gives true against false and fails.
    QCOMPARE(iconAtMinimise, waitForIcon);

    // The null check comes first because in the first row the icon may not have been created yet.
    QTRY_VERIFY_WITH_TIMEOUT(form->trayIcon() && form->trayIcon()->isInTray(), 5000);
    QTRY_VERIFY(!form->isVisible());
    // The rest of the start-up follows and leaves it in the tray.
    QTRY_VERIFY_WITH_TIMEOUT(m_app->windows->isComplete(), 5000);
    QTRY_VERIFY(!form->fade()->isFadingIn());
    // Checked again now that start-up is complete, since a late step could have shown the window
    // after the earlier check passed.
    QVERIFY(!form->isVisible());
    QVERIFY(form->trayIcon()->isInTray());
    for (QWidget *window : m_app->windows->secondary())
        QVERIFY(!window->isVisible());

    form->trayIcon()->handleActivation(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY(form->isVisible());
    QVERIFY(!form->isMinimized());
    QVERIFY(!form->trayIcon()->isInTray());
    // The interrupted start-up must not leave the restored window partly transparent.
    QCOMPARE(form->translucency()->alphaBlendValue(), platform::kFadedInLevel);
}

VORNAL_TEST_MAIN(MainWindowTrayTest)
#include "MainWindowTrayTest.moc"
