// The hint window: its size from its text and its width limit, the gradient, text, frame and shadow it paints, its
// fade-in, and its role on the accessibility bus.
#include "TestSupport.h"

#include "platform/accessibility/AccessibleWindows.h"
#include "platform/hints/HintWindow.h"

#include "platform/skin/Fonts.h"
#include "platform/skin/SkinManager.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QTest>

#include <cmath>

using vornal::platform::HintWindow;
using vornal::platform::SkinManager;

namespace {

// The fixed width around the text: a 6 px margin and a 1 px frame on both sides, 14, plus 6 px for
// the shadow on the right, 20 in all.
constexpr int kChromeWidth = 2 * (6 + 1) + 6;
// Likewise 3 + 1 above and below the text, plus 6 px of shadow at the bottom, 14 in all.
constexpr int kChromeHeight = 2 * (3 + 1) + 6;

// Two lines of text with an empty one between, so the centre of the body is bare.
const QString kSampleText = QStringLiteral("Монитор 19\" LG Flatron W1943SE-PF\n\nчёрный, 5 мс");

// Gives the largest difference in red, green or blue. Alpha is left out, so a caller that cares
// about it must check it separately. (23, 197, 255) against (30, 190, 250) gives 7.
int maxChannelDifference(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

// Qt Test calls a test once for each row of the _data slot that shares its name, so a pair must be
// renamed together. Tests that need a window build their own, so no state passes from row to row.
class HintWindowTest : public QObject {
    Q_OBJECT

private slots:
    void sizeFitsTheText_data();
    void sizeFitsTheText();
    void neverWiderThanItsLimit_data();
    void neverWiderThanItsLimit();
    void painting_data();
    void painting();
    void textIsBlackInsideTheMargins();
    void frameStaysCrisp_data();
    void frameStaysCrisp();
    void shadow_data();
    void shadow();
    void fadesInToItsOpacity();
    void isAToolTipNamedByItsText_data();
    void isAToolTipNamedByItsText();
};

void HintWindowTest::sizeFitsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");

    QTest::newRow("short") << QStringLiteral("Lo") << 1;
    // The width is checked against the text as typed, so a "&" swallowed as a shortcut mark would
    // leave the window too narrow by the width of that character.
    QTest::newRow("ampersand drawn, not a shortcut")
        << QStringLiteral("Клавиатура A4-Tech KBS-26 & мышь & коврик") << 1;
    QTest::newRow("double ampersand stays double") << QStringLiteral("a && b") << 1;
    QTest::newRow("own line breaks") << kSampleText << 3;
    QTest::newRow("long text wraps at words") << QStringLiteral("Процессор ").repeated(30).trimmed() << 3;
}

// Measures the text with the same font passed to sizeFor, then compares what is left once the
// chrome is taken off. The 1.5 px slack covers rounding fractional text metrics to a whole-pixel
// size.
void HintWindowTest::sizeFitsTheText()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    const QFont font = vornal::platform::fonts::segoeUi(9);
    const QFontMetricsF metrics(font);

    const QSize size = HintWindow::sizeFor(text, font);

    QVERIFY2(std::abs(size.height() - kChromeHeight - lines * metrics.height()) <= 1.5,
             qPrintable(QStringLiteral("height %1 for %2 lines").arg(size.height()).arg(lines)));
    // Here the line breaks are known in advance, so the exact width can be worked out: the widest
    // line decides it, and the empty line in the sample adds nothing. Automatically wrapped text
    // gets only a range, below.
    if (lines == 1 || text.contains(QLatin1Char('\n'))) {
        double widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        QVERIFY2(std::abs(size.width() - kChromeWidth - widest) <= 1.5,
                 qPrintable(QStringLiteral("width %1, text %2").arg(size.width()).arg(widest)));
    } else {
        QVERIFY(size.width() - kChromeWidth <= HintWindow::kMaxTextWidth);
        // Wrapped at the last word that fits.
        QVERIFY(size.width() - kChromeWidth > HintWindow::kMaxTextWidth - 100);
    }
}

// The limit covers the whole window, chrome included. A limit of 320 therefore leaves 320 - 20 =
// 300 px for the text, while a generous limit changes nothing, because kMaxTextWidth is reached
// first.
void HintWindowTest::neverWiderThanItsLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("widest");
    // The limit is the screen's width: at 2x a 1600 px screen is 800 wide.
    QTest::newRow("a wide screen: the usual wrap") << 2000 << HintWindow::kMaxTextWidth + kChromeWidth;
    QTest::newRow("exactly the usual width")
        << HintWindow::kMaxTextWidth + kChromeWidth << HintWindow::kMaxTextWidth + kChromeWidth;
    QTest::newRow("2x on 1600 px") << 800 << 800;
    QTest::newRow("narrow") << 320 << 320;
}

void HintWindowTest::neverWiderThanItsLimit()
{
    QFETCH(int, limit);
    QFETCH(int, widest);
    const QFont font = vornal::platform::fonts::segoeUi(9);
    const QString text = QStringLiteral("ASUS Socket-AM2+ M4A78-HTPC/RC AMD780G/SB700 4xDDR2-1066 PCI-E ").repeated(3);
    // Sized without a limit, as the reference for what the limit may change.
    const QSize usual = HintWindow::sizeFor(text, font);
    const QSize size = HintWindow::sizeFor(text, font, limit);
    QVERIFY2(size.width() <= widest, qPrintable(QStringLiteral("width %1").arg(size.width())));
    // Wrapped near the limit, on as many lines at least.
    QVERIFY2(size.width() > widest - 150, qPrintable(QStringLiteral("width %1").arg(size.width())));
    // A limit at least as wide as the usual window must give exactly the usual size. A tighter one
    // may only keep the height or add to it, since narrower lines cannot need fewer of them.
    QVERIFY(limit >= usual.width() ? size == usual : size.height() >= usual.height());
    // The window takes the same size.
    HintWindow hint;
    // setText sizes the window by itself, so this also ties the window's own font to the one
    // measured above.
    hint.setText(text, limit);
    QCOMPARE(hint.size(), size);
}

void HintWindowTest::painting_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<bool>("grabbed");
    QTest::addColumn<QPointF>("where"); // fraction of the body's width and height
    QTest::addColumn<QPoint>("nudge");  // then this many logical pixels further in
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<int>("tolerance");

    struct Spot {
        const char *name;
        QPointF where;
        QPoint nudge;
        QColor expected;
        int tolerance;
    };
    // The texture share has no picture, so gradient colours may be a little paler;
    // wrong corners would still be 60 or more off.
    const Spot spots[] = {
        {"top-left", {0, 0}, {3, 3}, SkinManager::look().hint.topLeft, 40},
        {"top-right", {1, 0}, {-3, 3}, SkinManager::look().hint.topRight, 40},
        {"bottom-right", {1, 1}, {-3, -3}, SkinManager::look().hint.bottomRight, 40},
        {"bottom-left", {0, 1}, {3, -3}, SkinManager::look().hint.bottomLeft, 40},
        {"centre", {0.5, 0.5}, {0, 0}, SkinManager::look().hint.centre, 40},
        {"top middle, between two corners", {0.5, 0}, {0, 2}, QColor(23, 197, 255), 40},
        {"frame top", {0.5, 0}, {0, 0}, SkinManager::look().hint.borderTop, 0},
        {"frame left", {0, 0.5}, {0, 0}, SkinManager::look().hint.borderTop, 0},
        {"frame bottom", {0.5, 1}, {0, 0}, SkinManager::look().hint.borderBottom, 0},
        {"frame right", {1, 0.5}, {0, 0}, SkinManager::look().hint.borderBottom, 0},
    };
    // Where the picture comes from: a grab of the whole window, text included, or the static
    // background drawn alone at a given scale. Only the grab depends on the screen, so its row
    // expects a screen scale of 1.
    struct Source {
        const char *name;
        double dpr;
        bool grabbed;
    };
    for (const Source source : {Source{"painted", 1.0, true}, Source{"2x", 2.0, false}, Source{"1.5x", 1.5, false}}) {
        for (const Spot &spot : spots)
            QTest::addRow("%s %s", source.name, spot.name)
                << source.dpr << source.grabbed << spot.where << spot.nudge << spot.expected << spot.tolerance;
    }
}

void HintWindowTest::painting()
{
    QFETCH(double, dpr);
    QFETCH(bool, grabbed);
    QFETCH(QPointF, where);
    QFETCH(QPoint, nudge);
    QFETCH(QColor, expected);
    QFETCH(int, tolerance);

    HintWindow hint;
    hint.setText(kSampleText);
    // The grab includes the text, which is why the centre spot needs the sample's empty middle
    // line.
    const QImage image = grabbed ? hint.grab().toImage() : HintWindow::background(hint.size(), dpr);
    QCOMPARE(image.size(), (QSizeF(hint.size()) * dpr).toSize());

    // The shadow's 6 px on the right and bottom do not belong to the body, so they go before
    // scaling to device pixels.
    const QSizeF body = QSizeF(hint.size() - QSize(6, 6)) * dpr;
    // Taking 1 off the size makes fraction 1 land on the last pixel, not one past it. For a body
    // 100 wide at 2x, fraction 1 with a nudge of -3 gives 199 - 6 = 193.
    const QPoint pixel(int(where.x() * (body.width() - 1) + nudge.x() * dpr),
                       int(where.y() * (body.height() - 1) + nudge.y() * dpr));
    const QColor actual = image.pixelColor(pixel);
    // The colour comparison ignores alpha, so a see-through body has to be caught here.
    QCOMPARE(actual.alpha(), 255);
    QVERIFY2(maxChannelDifference(actual, expected) <= tolerance,
             qPrintable(QStringLiteral("(%1, %2) is %3, expected near %4")
                            .arg(pixel.x())
                            .arg(pixel.y())
                            .arg(actual.name(), expected.name())));
}

void HintWindowTest::textIsBlackInsideTheMargins()
{
    HintWindow hint;
    hint.setText(kSampleText);
    const QImage image = hint.grab().toImage();
    const QRect body(0, 0, hint.width() - 6, hint.height() - 6);
    // The area the text may use: 7 is the side margin of 6 plus the frame, 4 is 3 plus the frame.
    const QRect inside = body.adjusted(7, 4, -7, -4);

    int black = 0;
    int strayBlack = 0;
    // Only the body is scanned, because the shadow beyond it is black too and would count as
    // stray.
    for (int y = 0; y < body.height(); ++y) {
        for (int x = 0; x < body.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) < 40)
                ++(inside.contains(x, y) ? black : strayBlack);
        }
    }
    // Without this lower bound, a window that painted no text at all would pass the stray check.
    QVERIFY2(black > 50, qPrintable(QString::number(black)));
    QCOMPARE(strayBlack, 0);
}

// The frame takes whole device pixels: at 1.25x it stays 1 pixel thick instead of being smeared
// over two.
void HintWindowTest::frameStaysCrisp_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("thickness");

    QTest::newRow("1x") << 1.0 << 1;
    QTest::newRow("1.25x") << 1.25 << 1;
    QTest::newRow("2x") << 2.0 << 2;
    QTest::newRow("3x") << 3.0 << 3;
}

void HintWindowTest::frameStaysCrisp()
{
    QFETCH(double, dpr);
    QFETCH(int, thickness);

    const QSize size(120, 40);
    const QImage image = HintWindow::background(size, dpr);
    // At 1.25x the image is 150 by 50 and the shadow takes qRound(7.5) = 8, leaving a body of 142
    // by 42. The sides are then probed at x = 71 and y = 21, far from the corners where the two
    // border colours meet.
    const int bodyWidth = image.width() - qRound(6 * dpr);
    const int bodyHeight = image.height() - qRound(6 * dpr);
    const int x = bodyWidth / 2;
    const int y = bodyHeight / 2;

    for (int i = 0; i < thickness; ++i) {
        QCOMPARE(image.pixelColor(x, i), SkinManager::look().hint.borderTop);
        QCOMPARE(image.pixelColor(i, y), SkinManager::look().hint.borderTop);
        QCOMPARE(image.pixelColor(x, bodyHeight - 1 - i), SkinManager::look().hint.borderBottom);
        QCOMPARE(image.pixelColor(bodyWidth - 1 - i, y), SkinManager::look().hint.borderBottom);
    }
    // The next pixel inwards on each side must already be gradient, which fails a frame that is
    // one pixel too thick.
    for (const QPoint inner : {QPoint(x, thickness), QPoint(thickness, y), QPoint(x, bodyHeight - 1 - thickness),
                               QPoint(bodyWidth - 1 - thickness, y)}) {
        const QColor c = image.pixelColor(inner);
        QVERIFY(c != SkinManager::look().hint.borderTop && c != SkinManager::look().hint.borderBottom);
    }
}

void HintWindowTest::shadow_data()
{
    QTest::addColumn<QPoint>("fromBodyCorner"); // offset from the body's bottom-right corner
    QTest::addColumn<int>("minAlpha");
    QTest::addColumn<int>("maxAlpha");

    // 50 % black, fading out over the last few pixels of its 6 px offset.
    QTest::newRow("right of the body") << QPoint(1, -20) << 100 << 140;
    QTest::newRow("below the body") << QPoint(-30, 1) << 100 << 140;
    QTest::newRow("outer edge, blurred") << QPoint(6, -20) << 1 << 60;
    // The huge offsets are clamped to the image's edge by the test. This one reads the top row
    // just right of the body, where the shadow, being shifted down, has not begun.
    QTest::newRow("past the top of the shadow") << QPoint(3, -1000) << 0 << 0;
    QTest::newRow("past the left of the shadow") << QPoint(-1000, 3) << 0 << 0;
}

void HintWindowTest::shadow()
{
    QFETCH(QPoint, fromBodyCorner);
    QFETCH(int, minAlpha);
    QFETCH(int, maxAlpha);

    HintWindow hint;
    hint.setText(kSampleText);
    const QImage image = hint.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The body is 6 px smaller than the window, so its last pixel has index width - 7. An offset
    // of 6 then reaches the window's last column.
    const QPoint corner(hint.width() - 7, hint.height() - 7);
    QPoint pixel = corner + fromBodyCorner;
    pixel.setX(std::clamp(pixel.x(), 0, image.width() - 1));
    pixel.setY(std::clamp(pixel.y(), 0, image.height() - 1));

    const QColor c = image.pixelColor(pixel);
    QVERIFY2(c.alpha() >= minAlpha && c.alpha() <= maxAlpha,
             qPrintable(QStringLiteral("alpha %1 at (%2, %3)").arg(c.alpha()).arg(pixel.x()).arg(pixel.y())));
    // A fully transparent pixel has no meaningful colour, so blackness is checked only where
    // something is painted.
    if (c.alpha() > 0)
        QVERIFY(std::max({c.red(), c.green(), c.blue()}) <= 8);
}

void HintWindowTest::fadesInToItsOpacity()
{
    HintWindow hint;
    hint.setText(QStringLiteral("Lo"));
    // Started before popUp, so the time measured covers the whole fade.
    QElapsedTimer clock;
    clock.start();
    hint.popUp(QPoint(50, 60));

    QVERIFY(hint.isVisible());
    QCOMPARE(hint.pos(), QPoint(50, 60));
    // Read before the event loop runs again, so this is the state popUp itself leaves: shown,
    // fully transparent and fading.
    QCOMPARE(hint.opacity(), 0.0);
    QVERIFY(hint.isFading());
    // Waiting here runs the event loop, which the fade needs to advance. The timeout is longer
    // than the 400 ms allowed below, so a fade that is merely slow fails with its measured time.
    QTRY_VERIFY_WITH_TIMEOUT(!hint.isFading(), 1000);
    QVERIFY2(clock.elapsed() < 400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(qRound(hint.opacity() * 255), 230);
}

void HintWindowTest::isAToolTipNamedByItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("status line") << QStringLiteral("Lo");
    QTest::newRow("ampersands stay literal")
        << QStringLiteral("A4-Tech X-Structure Audio Multimedia Keyboard (KX-6MU) PS/2 + USB порт & Audio & Mic");
    QTest::newRow("line breaks as shown") << kSampleText;
}

void HintWindowTest::isAToolTipNamedByItsText()
{
    QFETCH(QString, text);
    // Comes before the first query, because Qt keeps the interface it has once created for an
    // object.
    vornal::platform::installAccessibleWindows();
    HintWindow hint;
    hint.setText(text);
    hint.popUp(QPoint(50, 60));
    // The visible state is only worth checking once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&hint));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&hint);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::ToolTip);
    QCOMPARE(iface->text(QAccessible::Name), text);
    QVERIFY(!iface->state().invisible);
    QVERIFY(!iface->state().focusable);
    hint.hide();
    // Queried afresh after hide(), so the state must follow the window and not stay as it was when
    // shown.
    QVERIFY(QAccessible::queryAccessibleInterface(&hint)->state().invisible);
}

VORNAL_TEST_MAIN(HintWindowTest)
#include "HintWindowTest.moc"
