// Placement by the windows' frames, on a private desktop with a window manager: the hardware windows at their outer
// corner, About centred with its frame, Help's outer size, and a click on a status line that returns.
#include "TestSupport.h"

#include "forms/AboutWindow.h"
#include "forms/AdditionalHardwareWindow.h"
#include "forms/BasicHardwareWindow.h"
#include "forms/HelpWindow.h"
#include "forms/WindowSet.h"

#include "platform/skin/SkinnedLabel.h"
#include "platform/windowing/BackgroundDrag.h"

#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace vornal;
using vornal::test::child;

namespace {

// Qt knows a window's frame once the window manager has reported it.
bool framed(const QWidget *w)
{
    // Until the frame is reported both sizes are equal. Tests therefore poll this before they
    // compare outer bounds, or they would measure the bare client area.
    return w->frameGeometry().size() != w->size();
}

} // namespace

// Placement by outer bounds needs a window manager that draws frames.
class FramedPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { m_app = std::make_unique<test::App>(); }
    void cleanup() { m_app.reset(); }

    void hardwareWindowsAtTheirOuterCorner_data();
    void hardwareWindowsAtTheirOuterCorner();
    void aboutCentredWithItsFrameThenKept();
    void helpOuterBoundsIncludeTheFrame();
    void statusLinePressReturns();

private:
    std::unique_ptr<test::App> m_app;
};

void FramedPlacementTest::initTestCase()
{
    // A skip in initTestCase() skips the tests of the whole class. Without a window manager
    // framed() would stay false and each wait for it would run out.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X desktop with a window manager");
}

void FramedPlacementTest::hardwareWindowsAtTheirOuterCorner_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("outerTopLeft");
    QTest::addColumn<QSize>("client");
    // The point is the corner of the frame, while the size is that of the area inside it. The test
    // checks the two against different rectangles.
    QTest::newRow("Form2") << "Form2" << QPoint(241, 337) << QSize(840, 346);
    QTest::newRow("Form3") << "Form3" << QPoint(273, 567) << QSize(840, 345);
}

void FramedPlacementTest::hardwareWindowsAtTheirOuterCorner()
{
    QFETCH(QString, name);
    QFETCH(QPoint, outerTopLeft);
    QFETCH(QSize, client);
    QWidget *w = name == QLatin1String("Form2") ? static_cast<QWidget *>(m_app->windows->basicWindow)
                                                : m_app->windows->additionalWindow;
    forms::showWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTRY_VERIFY(framed(w));
    QCOMPARE(w->frameGeometry().topLeft(), outerTopLeft);
    QCOMPARE(w->size(), client);
    QVERIFY(w->geometry().top() > outerTopLeft.y()); // below a caption bar

    w->close();
    QTRY_VERIFY(!w->isVisible());
    forms::showWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The window gets its frame again when it is shown again, so the corner is polled until it has
    // settled instead of being read at once.
    QTRY_COMPARE(w->frameGeometry().topLeft(), outerTopLeft);
    QCOMPARE(w->size(), client);
}

void FramedPlacementTest::aboutCentredWithItsFrameThenKept()
{
    forms::AboutWindow *about = m_app->windows->aboutWindow;
    forms::showWindow(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QTRY_VERIFY(framed(about));
    const QRect screen = about->screen()->availableGeometry();
    // It is the frame that has to be centred, so the position can be final only after the size of
    // the frame is known.
    QTRY_VERIFY((about->frameGeometry().center() - screen.center()).manhattanLength() <= 1);
    QCOMPARE(about->size(), QSize(221, 168));

    const QPoint background(150, 10);
    const QPoint start = about->pos();
    QTest::mousePress(about, Qt::LeftButton, {}, background);
    QTest::mouseMove(about, background + QPoint(-120, -90));
    QTRY_COMPARE(about->pos(), start + QPoint(-120, -90));
    QTest::mouseRelease(about, Qt::LeftButton, {}, background + QPoint(-120, -90));
    // The frame is recorded after the drag has ended, as the place to which the reopened window
    // must return.
    const QRect left = about->frameGeometry();

    about->close();
    QTRY_VERIFY(!about->isVisible());
    forms::showWindow(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // The window may already be in the right place here, so polling would succeed too early. The
    // fixed wait leaves time for a late centring to show itself.
    QTest::qWait(100);
    QCOMPARE(about->frameGeometry(), left);
}

void FramedPlacementTest::helpOuterBoundsIncludeTheFrame()
{
    forms::HelpWindow *help = m_app->windows->helpWindow;
    auto *label = child<platform::SkinnedLabel>(help, QStringLiteral("sLabel1"));
    const QRect designed = label->geometry();
    forms::showWindow(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QTRY_VERIFY(framed(help));
    // The 622 by 171 include the frame, so the area inside is smaller by the size of the borders
    // and caption bar.
    QTRY_COMPARE(help->frameGeometry(), QRect(244, 376, 622, 171));
    QCOMPARE(label->geometry(), designed);

    help->showMaximized();
    QTRY_VERIFY(help->isMaximized());
    // The maximised state can be set before the new size arrives, so the width is waited for
    // separately. Otherwise the label could be checked in the old layout.
    QTRY_VERIFY(help->width() > 622);
    QCOMPARE(label->geometry(), designed);
}

void FramedPlacementTest::statusLinePressReturns()
{
    // A synthesised click on a real display with the real drag runner: the
    // drag must not start a loop waiting for a release the window system
    // will never send.
    forms::BasicHardwareWindow *basicWindow = m_app->windows->basicWindow;
    forms::showWindow(basicWindow);
    QVERIFY(QTest::qWaitForWindowExposed(basicWindow));
    QTRY_VERIFY(framed(basicWindow));
    const QRect before = basicWindow->frameGeometry();
    // If the press entered an event loop of its own, the lines below would not be reached. The
    // timer still fires inside such a loop, and qFatal() then ends the run after five seconds
    // instead of letting it hang.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { qFatal("the press on the status line did not return"); });
    watchdog.start(5000);
    QTest::mousePress(basicWindow->statusLabel(), Qt::LeftButton, {}, QPoint(400, 12));
    QTest::mouseRelease(basicWindow->statusLabel(), Qt::LeftButton, {}, QPoint(400, 12));
    // Events left over from the click are handled before the timer is stopped, so a drag that
    // starts late is noticed too.
    QTest::qWait(50);
    watchdog.stop();
    QVERIFY(!basicWindow->drag()->dragging());
    QCOMPARE(basicWindow->frameGeometry(), before);
}

VORNAL_TEST_MAIN(FramedPlacementTest)
#include "FramedPlacementTest.moc"
