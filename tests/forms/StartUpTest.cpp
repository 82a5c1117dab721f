// The program's own start: the main window first, its tray icon once it has
// been painted, the other windows once it has faded in, and any command that
// needs them before then gets them at once.

#include "TestSupport.h"
#include "core/Game.h"
#include "forms/AboutWindow.h"
#include "forms/AdditionalHardwareWindow.h"
#include "forms/BasicHardwareWindow.h"
#include "forms/HelpWindow.h"
#include "forms/MainWindow.h"
#include "forms/WindowSet.h"

#include "platform/skin/Fonts.h"
#include "platform/skin/SkinnedButton.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/skin/SkinnedTrackBar.h"
#include "platform/tray/TrayIcon.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WindowFade.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <type_traits>

using namespace Qt::StringLiterals;
using namespace vornal;
using vornal::test::child;

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void allAtOnceHasEverythingAtOnce();
    void onlyTheMainWindowBeforeItsFirstFrame();
    void restFollowsTheFadeInInCreationOrder();
    void commandBeforeTheRestExists_data();
    void commandBeforeTheRestExists();
    void everyCommandCompletesTheSet();
    void onlyTheAccessReachesTheSet();
    void closeBeforeTheRestExistsCreatesNothingMore_data();
    void closeBeforeTheRestExistsCreatesNothingMore();
    void unpaintedMainWindowStillGetsTheRest();
    void testsRunInTheProgramsApplication();

private:
    forms::MainWindow *mainWindow() const { return m_windows->mainWindow; }
    void startStaged()
    {
        m_windows = std::make_unique<forms::WindowSet>(*m_game, forms::WindowSet::Creation::AfterFirstFrame);
    }
    // Which parts exist, in creation order: tray icon, then the four windows.
    QString created() const
    {
        QString parts;
        if (mainWindow()->trayIcon())
            parts += u'T';
        if (m_windows->basicWindow)
            parts += u'2';
        if (m_windows->additionalWindow)
            parts += u'3';
        if (m_windows->aboutWindow)
            parts += u'A';
        if (m_windows->helpWindow)
            parts += u'5';
        return parts;
    }

    std::unique_ptr<Game> m_game;
    std::unique_ptr<forms::WindowSet> m_windows;
};

void StartUpTest::init()
{
    m_game = std::make_unique<Game>();
}

void StartUpTest::cleanup()
{
    m_windows.reset();
    m_game.reset();
}

void StartUpTest::allAtOnceHasEverythingAtOnce()
{
    m_windows = std::make_unique<forms::WindowSet>(*m_game);
    QVERIFY(m_windows->isComplete());
    QCOMPARE(created(), u"T23A5"_s);
    QCOMPARE(m_windows->all().size(), 5);
    QVERIFY(!mainWindow()->windowIcon().isNull());
}

void StartUpTest::onlyTheMainWindowBeforeItsFirstFrame()
{
    startStaged();
    QVERIFY(!m_windows->isComplete());
    QCOMPARE(created(), QString());
    QCOMPARE(m_windows->all(), QList<QWidget *>{mainWindow()});
    QVERIFY(m_windows->secondary().isEmpty());
    // Nothing the first frame shows is missing.
    QVERIFY(mainWindow()->fade()->isFadingIn());
    QVERIFY(child<platform::SkinnedButton>(mainWindow(), "sBitBtn1"));
    QVERIFY(mainWindow()->windowIcon().isNull());
}

void StartUpTest::restFollowsTheFadeInInCreationOrder()
{
    startStaged();
    forms::showWindow(mainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    const QString order = u"T23A5"_s;
    QStringList seen{created()};
    QElapsedTimer clock;
    clock.start();
    while (!m_windows->isComplete() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const QString now = created();
        // The tray icon at once, for a minimise during the fade-in; the
        // windows after it, since one under construction would delay its ticks.
        if (mainWindow()->fade()->isFadingIn())
            QVERIFY2(now.size() <= 1, qPrintable(now));
        QVERIFY2(order.startsWith(now), qPrintable(now));
        if (now != seen.last())
            seen << now;
    }
    QVERIFY(m_windows->isComplete());
    QVERIFY(seen.contains(u"T"_s));
    // One part per turn of the event loop, so the player's input gets in between.
    QVERIFY2(seen.size() >= 3, qPrintable(seen.join(u',')));
    QVERIFY(!mainWindow()->windowIcon().isNull());
    QVERIFY(mainWindow()->trayIcon()->iconVisible());
    QVERIFY(mainWindow()->trayIcon()->minimizeToTray());
    for (QWidget *window : m_windows->secondary()) {
        QVERIFY(!window->isVisible());
        QCOMPARE(platform::Translucency::of(window)->alphaBlendValue(), platform::kFadedInLevel);
    }
}

void StartUpTest::commandBeforeTheRestExists_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("writer, basic hardware") << "N5" << "Form2";
    QTest::newRow("programmer, additional hardware") << "N14" << "Form3";
    QTest::newRow("about") << "N15" << "AboutBox";
    QTest::newRow("help button") << "sBitBtn2" << "Form5";
    QTest::newRow("reset button") << "sBitBtn1" << "";
    QTest::newRow("translucency track bar") << "sTrackBar1" << "";
    // clang-format on
}

void StartUpTest::commandBeforeTheRestExists()
{
    QFETCH(QString, command);
    QFETCH(QString, shown);
    startStaged();
    forms::showWindow(mainWindow());
    if (command.startsWith(u"sBitBtn"_s)) {
        QTest::mouseClick(child<platform::SkinnedButton>(mainWindow(), command), Qt::LeftButton);
    } else if (command == u"sTrackBar1"_s) {
        QTest::keyClick(child<platform::SkinnedTrackBar>(mainWindow(), command), Qt::Key_PageDown);
    } else {
        child<QAction>(mainWindow(), command)->trigger();
    }
    QVERIFY(m_windows->isComplete());
    for (QWidget *window : m_windows->secondary())
        QCOMPARE(window->isVisible(), window->objectName() == shown);
    if (command == u"N5"_s)
        QVERIFY(m_windows->basicWindow->statusLabel()->text() != u"sLabel1"_s);
    if (command == u"sTrackBar1"_s) {
        const int level = child<platform::SkinnedTrackBar>(mainWindow(), command)->position();
        QVERIFY(level != platform::kFadedInLevel);
        for (QWidget *window : m_windows->all())
            QCOMPARE(int(platform::Translucency::of(window)->alphaBlendValue()), level);
    }
    // Later steps find nothing left to do and create nothing twice.
    const QList<QWidget *> windows = m_windows->all();
    QTest::qWait(400);
    QCOMPARE(m_windows->all(), windows);
}

// Everything the player can operate in the main window and its tray menu,
// found rather than listed, so a command added later is checked too. The
// exit is left out: it ends the program and needs none of the rest.
static QList<QObject *> commandsOf(forms::MainWindow *form)
{
    QList<QObject *> commands;
    for (QAction *action : form->findChildren<QAction *>())
        if (!action->menu() && !action->isSeparator() && action->objectName() != QLatin1String("N19"))
            commands << action;
    for (QAbstractButton *button : form->centralWidget()->findChildren<QAbstractButton *>())
        commands << button;
    for (QAbstractSlider *slider : form->centralWidget()->findChildren<QAbstractSlider *>())
        commands << slider;
    return commands;
}

void StartUpTest::everyCommandCompletesTheSet()
{
    startStaged();
    m_windows->createMainWindowIcons(); // the tray menu exists during the fade-in
    QStringList names;
    for (QObject *command : commandsOf(mainWindow()))
        names << command->objectName();
    for (const char *known : {"N5", "N6", "N7", "N8", "N9", "N10", "N11", "N12", "N13", "N14", "N15", "N17", "sBitBtn1",
                              "sBitBtn2", "sTrackBar1"})
        QVERIFY2(names.contains(QLatin1String(known)), known);

    for (const QString &name : std::as_const(names)) {
        startStaged();
        m_windows->createMainWindowIcons();
        QVERIFY(!m_windows->isComplete());
        forms::showWindow(mainWindow());
        QObject *command = nullptr;
        for (QObject *candidate : commandsOf(mainWindow()))
            if (candidate->objectName() == name)
                command = candidate;
        QVERIFY2(command, qPrintable(name));
        if (auto *action = qobject_cast<QAction *>(command)) {
            action->trigger();
        } else if (auto *button = qobject_cast<QAbstractButton *>(command)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (auto *slider = qobject_cast<QAbstractSlider *>(command)) {
            slider->setFocus();
            QTest::keyClick(slider, Qt::Key_PageDown);
        }
        QVERIFY2(m_windows->isComplete(), qPrintable(name));
        QCOMPARE(created(), u"T23A5"_s);
    }
}

void StartUpTest::onlyTheAccessReachesTheSet()
{
    // The main window is given nothing but the access: neither the set nor
    // the game, whose windows may not exist yet.
    static_assert(std::is_constructible_v<forms::MainWindow, forms::WindowSetAccess>);
    static_assert(!std::is_constructible_v<forms::MainWindow, forms::WindowSet &>);
    static_assert(!std::is_constructible_v<forms::MainWindow, Game &, forms::WindowSet &>);

    startStaged();
    forms::WindowSetAccess access(*m_windows);
    // What neither reaches the game's state nor another window leaves the set staged.
    access.createMainWindowIcons();
    QCOMPARE(created(), u"T"_s);
    QVERIFY(!m_windows->isComplete());

    forms::WindowSet &reached = access.complete();
    QCOMPARE(&reached, m_windows.get());
    QVERIFY(reached.isComplete());
    QCOMPARE(created(), u"T23A5"_s);
    QCOMPARE(&reached.game(), m_game.get());
    QCOMPARE(reached.all().size(), 5);
    // Once complete it stays the same set: nothing is made twice.
    const QList<QWidget *> windows = reached.all();
    QCOMPARE(access.complete().all(), windows);
}

void StartUpTest::closeBeforeTheRestExistsCreatesNothingMore_data()
{
    QTest::addColumn<bool>("painted");
    QTest::newRow("before the first frame") << false;
    QTest::newRow("during the fade-in") << true;
}

void StartUpTest::closeBeforeTheRestExistsCreatesNothingMore()
{
    QFETCH(bool, painted);
    startStaged();
    QSignalSpy finished(mainWindow(), &forms::MainWindow::finished);
    forms::showWindow(mainWindow());
    if (painted)
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    QVERIFY(mainWindow()->close());
    QCOMPARE(finished.size(), 1);
    QTest::qWait(1500);
    QCOMPARE(created(), QString());
    QVERIFY(!mainWindow()->isVisible());
    QCOMPARE(finished.size(), 1);
}

void StartUpTest::unpaintedMainWindowStillGetsTheRest()
{
    startStaged();
    // Never shown, so never painted: the rest comes anyway, a little later.
    QTRY_VERIFY_WITH_TIMEOUT(m_windows->isComplete(), 5000);
    QVERIFY(!mainWindow()->isVisible());
    QCOMPARE(created(), u"T23A5"_s);
}

void StartUpTest::testsRunInTheProgramsApplication()
{
    // VORNAL_TEST_MAIN starts the application through the same
    // ApplicationStart as main(), so the windows here are the player's.
    QVERIFY(forms::ApplicationStart::isApplicationSetUp());
    // Without it the menu bar would ask the session bus for a global one.
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeMenuBar));
    QCOMPARE(QCoreApplication::applicationName(), u"vornal"_s);
    QVERIFY(!QCoreApplication::applicationVersion().isEmpty());
    QCOMPARE(QGuiApplication::desktopFileName(), u"org.vornal.Vornal"_s);
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    QCOMPARE(QApplication::font(), platform::fonts::msSansSerif(11));
    // Qt's own texts in Russian (qt6-translations-l10n).
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Отмена"_s);

    startStaged();
    QVERIFY(!mainWindow()->menuBar()->isNativeMenuBar());
    QCOMPARE(mainWindow()->font(), platform::fonts::msSansSerif(11));
}

VORNAL_TEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
