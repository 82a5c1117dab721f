// The About and Help windows, on Qt's offscreen platform: their settings and texts, the link's look, what it opens and
// from which input, Escape, and what a screen reader is told of them.
#include "TestSupport.h"

#include "forms/AboutWindow.h"
#include "forms/HelpWindow.h"
#include "forms/LinkLabel.h"
#include "forms/WindowSet.h"

#include "platform/skin/Fonts.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/skin/WlmStyle.h"
#include "platform/windowing/BackgroundDrag.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace vornal;
using vornal::test::child;

// Drives the two windows with simulated mouse and key events and checks geometry, signals, pixels
// and the accessibility interfaces. Before each test, and each row of a test with data, init()
// builds a new application and gives the link an opener that records addresses in m_opened, and
// cleanup() takes the application down again. Windows are reached through m_app and the controls
// in them by object name, so renaming a control breaks the tests that look it up. A slot ending in
// _data supplies the rows for the slot of the same name.
class AboutHelpTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Without this, the assignment in init() would build the next application while the last one
    // still existed, since the old one goes only after the new one is made.
    void cleanup() { m_app.reset(); }

    void aboutWindowSettings();
    void aboutLabels_data();
    void aboutLabels();
    void linkSitsOnTheEmptyContactLine();
    void aboutCentredOnFirstShowOnly();
    void linkLooks();
    void linkClickHandsOverItsDestination();
    void linkOpensWebAddresses_data();
    void linkOpensWebAddresses();
    void linkRefusesOtherDestinations_data();
    void linkRefusesOtherDestinations();
    void linkOpensOnlyOnACompleteLeftClick_data();
    void linkOpensOnlyOnACompleteLeftClick();
    void pressOnLinkMovesNoWindow();

    void helpWindowSettings();
    void helpText();
    void helpLabelKeepsPlaceWhenResized_data();
    void helpLabelKeepsPlaceWhenResized();
    void helpHasNoBackgroundDrag();

    void escapeHides_data();
    void escapeHides();
    void linkOpensFromTheKeyboard_data();
    void linkOpensFromTheKeyboard();
    void linkTakesTheFocusFromTheKeyboardOnly();
    void linkShowsTheFocusMark();
    void readersSeeDialogsALinkAndAText();
    void helpTextReadLineByLine_data();
    void helpTextReadLineByLine();

private:
    // Looked up afresh at each call, so none of these three can point into the application of an
    // earlier test. They need m_app to be set.
    forms::AboutWindow *about() const { return m_app->windows->aboutWindow; }
    forms::HelpWindow *help() const { return m_app->windows->helpWindow; }
    forms::LinkLabel *link() const { return child<forms::LinkLabel>(about(), QStringLiteral("HyperLink1")); }

    std::unique_ptr<test::App> m_app;
    // What the link asked to open, in order. The test object outlives its tests, so init() has to
    // empty the list.
    QList<QUrl> m_opened;
};

void AboutHelpTest::init()
{
    m_app = std::make_unique<test::App>();
    m_opened.clear();
    // Nothing may reach the desktop's URL handler from a test.
    link()->setOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void AboutHelpTest::aboutWindowSettings()
{
    QCOMPARE(about()->objectName(), QStringLiteral("AboutBox"));
    QCOMPARE(about()->windowTitle(), QStringLiteral("О программе"));
    QVERIFY(!about()->isVisible());
    const Qt::WindowFlags flags = about()->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window); // no tool window: those are kept above the main window
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(about()->size(), QSize(221, 168));
    // Minimum and maximum both equal the size, so the window cannot be resized.
    QCOMPARE(about()->minimumSize(), QSize(221, 168));
    QCOMPARE(about()->maximumSize(), QSize(221, 168));
}

void AboutHelpTest::aboutLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("text"); // empty: ours to word, checked for shape only
    QTest::addColumn<int>("lines");
    QTest::newRow("product") << "sLabel1" << 24 << "Имя продукта: Ворналь" << 1;
    QTest::newRow("version") << "sLabel2" << 48 << "Версия: 3.0" << 1;
    QTest::newRow("copyright") << "sLabel3" << 72 << "" << 1;
    // Four lines from 96 down, the third of them left empty for the link.
    QTest::newRow("contact") << "sLabel4" << 96 << "" << 4;
}

void AboutHelpTest::aboutLabels()
{
    QFETCH(QString, name);
    QFETCH(int, top);
    QFETCH(QString, text);
    QFETCH(int, lines);
    auto *label = child<platform::SkinnedLabel>(about(), name);
    QCOMPARE(label->pos(), QPoint(8, top));
    if (!text.isEmpty())
        QCOMPARE(label->caption(), text);
    const QStringList parts = label->caption().split(QLatin1Char('\n'));
    QCOMPARE(parts.size(), lines);
    for (int i = 0; i < parts.size(); ++i)
        QCOMPARE(parts.at(i).isEmpty(), lines == 4 && i == 2);
    QCOMPARE(label->font(), platform::fonts::arialUnicode(12));
    QVERIFY(label->autoSize());
    // 16 pixels a line: the contact text is 64 high, so it ends at row 159 of a window 168 high.
    QCOMPARE(label->height(), 16 * lines);
    // right() is the last column inside the rectangle, so it may be at most the window's width
    // less one.
    QVERIFY2(label->geometry().right() < about()->width(), "runs past the window's edge");
    QVERIFY(label->geometry().bottom() < about()->height());
}

void AboutHelpTest::linkSitsOnTheEmptyContactLine()
{
    forms::LinkLabel *linkLabel = link();
    auto *contact = child<platform::SkinnedLabel>(about(), QStringLiteral("sLabel4"));
    QCOMPARE(linkLabel->pos(), QPoint(8, 128));
    // The label starts at 96 and its lines are 16 high, so the third begins at 96 + 2 * 16 = 128,
    // the link's own top.
    QCOMPARE(contact->y() + 2 * contact->lineHeight(), linkLabel->y());
    // The fourth line begins at 144. A link taller than 16 pixels would cover it.
    QVERIFY(linkLabel->geometry().bottom() < contact->y() + 3 * contact->lineHeight());
    QVERIFY2(linkLabel->geometry().right() < about()->width(), "the address runs past the window's edge");
    // The player sees the very address that a click opens.
    QCOMPARE(linkLabel->text(), linkLabel->destination());
    const QUrl url(linkLabel->destination());
    QVERIFY(url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    QVERIFY(!url.host().isEmpty());
}

void AboutHelpTest::aboutCentredOnFirstShowOnly()
{
    forms::showWindow(about());
    QVERIFY(QTest::qWaitForWindowExposed(about()));
    const QPoint screenCentre = about()->screen()->availableGeometry().center();
    // One pixel of slack, as both centres are rounded to whole pixels.
    QVERIFY((about()->frameGeometry().center() - screenCentre).manhattanLength() <= 1);

    // Dragged away by its background, closed, opened again: where it was left.
    const QPoint background(150, 10);
    // No control may lie at this point, or the press below would go to the window while a real one
    // would reach the control. The first label begins at y 24, well under y 10.
    QVERIFY(!about()->childAt(background));
    const QPoint start = about()->pos();
    QTest::mousePress(about(), Qt::LeftButton, {}, background);
    QTest::mouseMove(about(), background + QPoint(-70, 40));
    // Waits, since the move need not have taken effect when mouseMove() returns.
    QTRY_COMPARE(about()->pos(), start + QPoint(-70, 40));
    QTest::mouseRelease(about(), Qt::LeftButton, {}, background + QPoint(-70, 40));
    about()->close();
    QVERIFY(!about()->isVisible());
    forms::showWindow(about());
    // A second centring would undo the drag and fail here.
    QCOMPARE(about()->pos(), start + QPoint(-70, 40));
    // A command while it is open leaves it in place too.
    forms::showWindow(about());
    QCOMPARE(about()->pos(), start + QPoint(-70, 40));
}

void AboutHelpTest::linkLooks()
{
    forms::LinkLabel *linkLabel = link();
    QSignalSpy entered(linkLabel, &forms::LinkLabel::mouseEntered);
    QSignalSpy left(linkLabel, &forms::LinkLabel::mouseLeft);
    QCOMPARE(linkLabel->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(linkLabel->font().pixelSize(), 11);

    // A failed check inside the lambda returns from the lambda alone: the failure is recorded, but
    // the test runs on.
    auto checkRest = [&] {
        QVERIFY(linkLabel->font().bold());
        QVERIFY(!linkLabel->font().underline());
        QVERIFY(!linkLabel->font().italic());
        QCOMPARE(linkLabel->cursor().shape(), Qt::ArrowCursor);
    };
    checkRest();

    // Built by hand and sent straight to the link, so the result does not depend on where a real
    // pointer is.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), linkLabel->mapToGlobal(QPointF(3, 3)));
    QCoreApplication::sendEvent(linkLabel, &enter);
    QVERIFY(linkLabel->font().bold());
    // Hovering changes the underline and the cursor. Bold and the blue colour stay as they were at
    // rest.
    QVERIFY(linkLabel->font().underline());
    QCOMPARE(linkLabel->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(linkLabel->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 0);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(linkLabel, &leave);
    checkRest();
    QCOMPARE(entered.count(), 1);
    // One signal for each crossing: leaving must not report another entry, and hovering alone must
    // open nothing.
    QCOMPARE(left.count(), 1);
    QVERIFY(m_opened.isEmpty());
}

void AboutHelpTest::linkClickHandsOverItsDestination()
{
    forms::LinkLabel *linkLabel = link();
    QSignalSpy clicked(linkLabel, &forms::LinkLabel::clicked);
    // A press and release at the same point, which must give one signal and one opened address.
    QTest::mouseClick(linkLabel, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().toString(), linkLabel->destination());
}

void AboutHelpTest::linkOpensWebAddresses_data()
{
    QTest::addColumn<QString>("destination");
    QTest::newRow("https") << "https://example.org/";
    QTest::newRow("http with path and query") << "http://example.org/games/vornal?lang=ru";
    QTest::newRow("port") << "https://example.org:8443/a";
    // QUrl lowers the scheme to "https", so a check for web addresses made on the parsed URL
    // accepts this row as well.
    QTest::newRow("upper-case scheme") << "HTTPS://example.org/";
}

void AboutHelpTest::linkOpensWebAddresses()
{
    QFETCH(QString, destination);
    link()->setDestination(destination);
    QTest::mouseClick(link(), Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(m_opened.size(), 1);
    // Compared as URLs and not as strings: the upper-case row would differ from its own text once
    // parsed.
    QCOMPARE(m_opened.first(), QUrl(destination));
}

void AboutHelpTest::linkRefusesOtherDestinations_data()
{
    QTest::addColumn<QString>("destination");
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("ftp") << "ftp://x";
    QTest::newRow("mail") << "mailto:author@example.org";
    QTest::newRow("data") << "data:text/html,<b>x</b>";
    // An allowed scheme is not enough: this row and the next have no host. With a single slash,
    // "etc" is part of the path.
    QTest::newRow("no host") << "http://";
    QTest::newRow("no host, path") << "https:/etc/passwd";
    // Looks like a host, but without a scheme QUrl takes it all for a relative path.
    QTest::newRow("relative") << "vornal.example.org/page";
    QTest::newRow("absolute path") << "/usr/bin/xterm";
    QTest::newRow("program") << "xterm -e sh";
    QTest::newRow("blank in scheme") << "ht tp://example.org";
    QTest::newRow("garbage") << "%%%:::///";
    QTest::newRow("empty") << "";
}

void AboutHelpTest::linkRefusesOtherDestinations()
{
    QFETCH(QString, destination);
    forms::LinkLabel *linkLabel = link();
    QSignalSpy clicked(linkLabel, &forms::LinkLabel::clicked);
    linkLabel->setDestination(destination);
    QTest::mouseClick(linkLabel, Qt::LeftButton, {}, QPoint(4, 4));
    // The click is still signalled. It is the opening that is refused, before the opener is
    // called.
    QCOMPARE(clicked.count(), 1);
    // value(0) gives an empty QUrl for an empty list, where first() must not be called, so the
    // message can be built either way.
    QVERIFY2(m_opened.isEmpty(), qPrintable(m_opened.value(0).toString()));
}

void AboutHelpTest::linkOpensOnlyOnACompleteLeftClick_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("opens");
    QTest::newRow("left, released inside") << Qt::LeftButton << QPoint(10, 5) << 1;
    // 400 lies beyond even the window, which is 221 wide.
    QTest::newRow("left, released to the right") << Qt::LeftButton << QPoint(400, 5) << 0;
    QTest::newRow("left, released above") << Qt::LeftButton << QPoint(10, -3) << 0;
    QTest::newRow("right") << Qt::RightButton << QPoint(10, 5) << 0;
    QTest::newRow("middle") << Qt::MiddleButton << QPoint(10, 5) << 0;
}

void AboutHelpTest::linkOpensOnlyOnACompleteLeftClick()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, opens);
    QTest::mousePress(link(), button, {}, QPoint(4, 4));
    // Move and release go to the link even when the point is outside it, as they do with a real
    // mouse while the button is held.
    QTest::mouseMove(link(), releaseAt);
    QTest::mouseRelease(link(), button, {}, releaseAt);
    QCOMPARE(m_opened.size(), opens);
}

void AboutHelpTest::pressOnLinkMovesNoWindow()
{
    forms::showWindow(about());
    QVERIFY(QTest::qWaitForWindowExposed(about()));
    const QPoint start = about()->pos();
    // The link and the contact label it sits on. Each lies over the background that drags the
    // window, as aboutCentredOnFirstShowOnly() shows, and must keep the press to itself.
    for (const QString &name : {QStringLiteral("HyperLink1"), QStringLiteral("sLabel4")}) {
        auto *control = child<QWidget>(about(), name);
        QTest::mousePress(control, Qt::LeftButton, {}, QPoint(2, 2));
        // Asked while the button is still down, when a drag wrongly begun would show.
        QVERIFY2(!about()->drag()->dragging(), qPrintable(name));
        QTest::mouseMove(control, QPoint(60, 50));
        QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(60, 50));
        QCOMPARE(about()->pos(), start);
    }
}

void AboutHelpTest::helpWindowSettings()
{
    QCOMPARE(help()->objectName(), QStringLiteral("Form5"));
    QCOMPARE(help()->windowTitle(), QStringLiteral("Справка"));
    QVERIFY(!help()->isVisible());
    QCOMPARE(help()->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(!(help()->windowFlags() & Qt::CustomizeWindowHint)); // all the usual buttons
    help()->show();
    QVERIFY(QTest::qWaitForWindowExposed(help()));
    // Without a window manager the frame adds nothing.
    QCOMPARE(help()->frameGeometry(), QRect(244, 376, 622, 171));
    // Limits on both sides of 622 mean the width can change either way, unlike the About window's.
    QVERIFY(help()->minimumSize().width() < 622);
    QVERIFY(help()->maximumSize().width() > 622);
}

void AboutHelpTest::helpText()
{
    auto *label = child<platform::SkinnedLabel>(help(), QStringLiteral("sLabel1"));
    // Compared letter for letter. A change to the text has to be made here and in the rows of
    // helpTextReadLineByLine_data().
    QCOMPARE(label->caption(),
             QStringLiteral("Эта программа предназначена для того чтобы проверить ваши знания в оборудовании\n"
                            "\n"
                            "Чтобы узнать ПОЛНУЮ характеристику оборудования, нужно навести курсор на название\n"
                            "и подождать немного, выскачит подсказка с полной характеристикой.\n"
                            "\n"
                            "Чтобы сделать полный сброс балов нужно нажать на кнопку в главном окне 2 раза"));
    QCOMPARE(label->pos(), QPoint(8, 24));
    QCOMPARE(label->font(), platform::fonts::msSansSerif(13));
    // The two empty lines count too: 6 * 16 = 96.
    QCOMPARE(label->height(), 6 * 16);
    // The same 8 pixels are kept free on the right as on the left, which leaves the text at most
    // 606.
    QVERIFY2(label->x() + label->width() <= 622 - 8, "the text is wider than the window");
}

void AboutHelpTest::helpLabelKeepsPlaceWhenResized_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("maximise");
    QTest::newRow("smaller than the text") << QSize(200, 60) << false;
    QTest::newRow("larger") << QSize(1000, 700) << false;
    // The size is not used in this row: showMaximized() picks its own.
    QTest::newRow("maximised") << QSize() << true;
}

void AboutHelpTest::helpLabelKeepsPlaceWhenResized()
{
    QFETCH(QSize, size);
    QFETCH(bool, maximise);
    auto *label = child<platform::SkinnedLabel>(help(), QStringLiteral("sLabel1"));
    help()->show();
    QVERIFY(QTest::qWaitForWindowExposed(help()));
    // Taken once the window is exposed, so that any layout done on showing is already in it.
    const QRect designed = label->geometry();
    const QSize before = help()->size();
    if (maximise)
        help()->showMaximized();
    else
        help()->resize(size);
    // Without this wait the label could be compared before the window had changed, and the test
    // would pass having tried nothing.
    QTRY_VERIFY(help()->size() != before);
    QCOMPARE(label->geometry(), designed);
    help()->showNormal();
    // Going back to the normal size must not move the label either.
    QCOMPARE(label->geometry(), designed);
}

void AboutHelpTest::helpHasNoBackgroundDrag()
{
    help()->show();
    QVERIFY(QTest::qWaitForWindowExposed(help()));
    const QPoint start = help()->pos();
    // Above the label, which begins at y 24, so the press lands on bare window.
    const QPoint background(300, 5);
    QVERIFY(!help()->childAt(background));
    QTest::mousePress(help(), Qt::LeftButton, {}, background);
    QTest::mouseMove(help(), background + QPoint(40, 30));
    // A drag may move the window a little late, so give one the time to show before concluding
    // that there is none.
    QTest::qWait(20);
    QTest::mouseRelease(help(), Qt::LeftButton, {}, background + QPoint(40, 30));
    QCOMPARE(help()->pos(), start);
}

void AboutHelpTest::escapeHides_data()
{
    QTest::addColumn<bool>("isAbout");
    QTest::newRow("About") << true;
    QTest::newRow("Help") << false;
}

void AboutHelpTest::escapeHides()
{
    QFETCH(bool, isAbout);
    // Both sides need the cast: the two window classes are different types, and the conditional
    // wants one.
    QWidget *window = isAbout ? static_cast<QWidget *>(about()) : static_cast<QWidget *>(help());
    forms::showWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Keys go where Qt would send them, to the widget with the focus. In the About window that is
    // the link's key widget, so Escape must get past it to the window.
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    // Another key first, to show that it is Escape that hides the window and not just any key.
    QTest::keyClick(target, Qt::Key_A);
    QVERIFY(window->isVisible());
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    // Only hidden, as by its close button: it shows again as it was.
    forms::showWindow(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void AboutHelpTest::linkOpensFromTheKeyboard_data()
{
    // Stored as int and turned back into Qt::Key where the key is pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("opens");
    QTest::newRow("Return") << int(Qt::Key_Return) << 1;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << 1;
    QTest::newRow("a letter") << int(Qt::Key_A) << 0;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0;
}

void AboutHelpTest::linkOpensFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, opens);
    QSignalSpy clicked(link(), &forms::LinkLabel::clicked);
    // The keys go to the link's child "linkKeys", which takes the focus in place of the label.
    QTest::keyClick(child<QWidget>(link(), QStringLiteral("linkKeys")), Qt::Key(key));
    QCOMPARE(clicked.count(), opens);
    QCOMPARE(m_opened.size(), opens);
    // A row that opens nothing leaves the list empty, and first() must not be called on it.
    if (opens)
        QCOMPARE(m_opened.first().toString(), link()->destination());
}

void AboutHelpTest::linkTakesTheFocusFromTheKeyboardOnly()
{
    auto *keys = child<QWidget>(link(), QStringLiteral("linkKeys"));
    // Tab can bring the focus here, a click cannot.
    QCOMPARE(keys->focusPolicy(), Qt::TabFocus);
    // This widget covers the whole link, so without the attribute it would take the clicks and
    // hovering meant for the label beneath.
    QVERIFY(keys->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The label keeps its own ways: it never holds the focus, which would draw its text another way.
    QCOMPARE(link()->focusPolicy(), Qt::NoFocus);
    forms::showWindow(about());
    QVERIFY(QTest::qWaitForWindowActive(about()));
    // The focus is there as soon as the window opens, before any Tab.
    QCOMPARE(about()->focusWidget(), keys);
    QCOMPARE(keys->geometry(), link()->rect());
}

void AboutHelpTest::linkShowsTheFocusMark()
{
    auto *keys = child<QWidget>(link(), QStringLiteral("linkKeys"));
    forms::showWindow(about());
    QVERIFY(QTest::qWaitForWindowActive(about()));
    QCOMPARE(about()->focusWidget(), keys);
    // The picture to compare with. The link has the focus already but must show no mark yet, or
    // the wait for a difference below would time out.
    const QImage plain = about()->grab().toImage();
    // The player at the keyboard: Tab comes round to the link, its one stop.
    QTest::keyClick(keys, Qt::Key_Tab);
    QCOMPARE(about()->focusWidget(), keys);
    QTRY_VERIFY(about()->grab().toImage() != plain);
    const QImage marked = about()->grab().toImage();
    // In the skin's accent colour, around the link and clear of its text.
    const QColor accent = platform::WlmStyle::accentColor();
    const qreal dpr = marked.devicePixelRatio();
    // Starts empty and grows to the smallest rectangle around all the changed pixels, in the
    // window's coordinates.
    QRect changed;
    bool accentSeen = false;
    bool onTheText = false;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x) {
            const QRgb p = marked.pixel(x, y);
            if (p == plain.pixel(x, y))
                continue;
            // The picture is in device pixels and the widgets are not: at a ratio of 2, pixel 17
            // belongs to column 8.
            changed |= QRect(int(x / dpr), int(y / dpr), 1, 1);
            onTheText = onTheText || link()->geometry().contains(int(x / dpr), int(y / dpr));
            // The three channel differences are added up, which lets through pixels blended at a
            // soft edge: 25 + 20 + 10 = 55 counts as the accent, 60 does not. One such pixel is
            // enough.
            accentSeen = accentSeen ||
                (std::abs(qRed(p) - accent.red()) + std::abs(qGreen(p) - accent.green()) +
                     std::abs(qBlue(p) - accent.blue()) <
                 60);
        }
    QVERIFY(accentSeen);
    QVERIFY(!onTheText);
    // The change must also come near the link, within 3 pixels of it, and not just anywhere in the
    // window.
    QVERIFY(changed.intersects(link()->geometry().adjusted(-3, -3, 3, 3)));
    // toAlignedRect() rounds outwards to whole pixels, so a mark with fractional edges still fits
    // inside.
    QVERIFY(link()->focusMarkRect().toAlignedRect().contains(changed));
}

void AboutHelpTest::readersSeeDialogsALinkAndAText()
{
    for (QWidget *window : {static_cast<QWidget *>(about()), static_cast<QWidget *>(help())})
        QCOMPARE(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Dialog);
    // A reader meets the child that takes the focus, so the link's role and name are looked for
    // there and not on the label.
    QAccessibleInterface *linkIface =
        QAccessible::queryAccessibleInterface(child<QWidget>(link(), QStringLiteral("linkKeys")));
    QCOMPARE(linkIface->role(), QAccessible::Link);
    QCOMPARE(linkIface->text(QAccessible::Name), link()->text());
    auto *label = child<platform::SkinnedLabel>(help(), QStringLiteral("sLabel1"));
    QAccessibleInterface *text = QAccessible::queryAccessibleInterface(label);
    QCOMPARE(text->role(), QAccessible::EditableText);
    // The text role lets a reader move through the text, and this state tells it that nothing can
    // be typed.
    QVERIFY(text->state().readOnly);
    QVERIFY(text->textInterface());
    // The whole caption, line breaks included, must be readable through the interface.
    QCOMPARE(text->textInterface()->text(0, text->textInterface()->characterCount()), label->caption());
    // Read on opening.
    QCOMPARE(help()->accessibleDescription(), label->caption());
}

void AboutHelpTest::helpTextReadLineByLine_data()
{
    // Pressed in order on a label just created, so each row starts with the caret on the first
    // line.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("line");
    QTest::newRow("at the start")
        << QList<int>{} << "Эта программа предназначена для того чтобы проверить ваши знания в оборудовании\n";
    // Each line is read with its line break, so an empty one is "\n" and not an empty string. The
    // last line has none.
    QTest::newRow("Down: the empty line") << QList<int>{Qt::Key_Down} << "\n";
    QTest::newRow("Down, Down")
        << QList<int>{Qt::Key_Down, Qt::Key_Down}
        << "Чтобы узнать ПОЛНУЮ характеристику оборудования, нужно навести курсор на название\n";
    QTest::newRow("Up at the top stays")
        << QList<int>{Qt::Key_Up}
        << "Эта программа предназначена для того чтобы проверить ваши знания в оборудовании\n";
    QTest::newRow("Page Down: the last line")
        << QList<int>{Qt::Key_PageDown}
        << "Чтобы сделать полный сброс балов нужно нажать на кнопку в главном окне 2 раза";
    QTest::newRow("Down past the end stays")
        << QList<int>{Qt::Key_PageDown, Qt::Key_Down}
        << "Чтобы сделать полный сброс балов нужно нажать на кнопку в главном окне 2 раза";
    QTest::newRow("Page Down, Up, Up") << QList<int>{Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Up}
                                       << "и подождать немного, выскачит подсказка с полной характеристикой.\n";
    QTest::newRow("Page Down, Page Up")
        << QList<int>{Qt::Key_PageDown, Qt::Key_PageUp}
        << "Эта программа предназначена для того чтобы проверить ваши знания в оборудовании\n";
}

void AboutHelpTest::helpTextReadLineByLine()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, line);
    auto *label = child<platform::SkinnedLabel>(help(), QStringLiteral("sLabel1"));
    // Takes the focus by Tab and by click, so the arrow keys can reach it.
    QCOMPARE(label->focusPolicy(), Qt::StrongFocus);
    const QImage before = label->grab().toImage();
    for (int key : keys)
        QTest::keyClick(label, Qt::Key(key));
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(label)->textInterface();
    // textAtOffset() fills both in. -1 is no place in the text, so a call that left start alone
    // would fail the check below.
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end), line);
    // The caret stands at the start of its line after every key.
    QCOMPARE(start, text->cursorPosition());
    // The caret is never drawn.
    QCOMPARE(label->grab().toImage(), before);
}

// Q_OBJECT stands in a .cpp file here, so the code moc generates for the class has to be included
// at the end of it.
VORNAL_TEST_MAIN(AboutHelpTest)
#include "AboutHelpTest.moc"
