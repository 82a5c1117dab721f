// The skin's style and the fonts: the palette from the skin's look, the menu bar's overflow arrows, and the font
// preload, waited for once and joined when dropped.
#include "TestSupport.h"

#include "platform/skin/Fonts.h"
#include "platform/skin/SkinManager.h"
#include "platform/skin/WlmStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QTest>

using namespace vornal::platform;

class StyleAndFontsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void paletteComesFromTheLook_data();
    void paletteComesFromTheLook();
    void overflowIconsAreDrawn_data();
    void overflowIconsAreDrawn();
    void fontPreloadWaitsOnceAndJoinsWhenDropped();
};

void StyleAndFontsTest::initTestCase()
{
    QApplication::setStyle(new WlmStyle);
}

// Windows set colours from the look and controls paint with the palette:
// both must be the same skin.
void StyleAndFontsTest::paletteComesFromTheLook_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("expected");

    const SkinLook &look = SkinManager::look();
    const auto row = [](const char *name, QPalette::ColorGroup group, QPalette::ColorRole role, const QColor &colour) {
        QTest::newRow(name) << int(group) << int(role) << colour;
    };
    row("window text", QPalette::Active, QPalette::WindowText, look.text);
    row("button text", QPalette::Active, QPalette::ButtonText, look.text);
    row("text", QPalette::Active, QPalette::Text, look.text);
    row("disabled text", QPalette::Disabled, QPalette::WindowText, look.disabledText);
    row("window", QPalette::Active, QPalette::Window, look.face);
    row("mid", QPalette::Active, QPalette::Mid, look.frame);
    row("highlight", QPalette::Active, QPalette::Highlight, look.accent);
    row("link", QPalette::Active, QPalette::Link, look.link);
    row("tool tip base", QPalette::Active, QPalette::ToolTipBase, look.hint.base);
    row("tool tip text", QPalette::Active, QPalette::ToolTipText, look.hint.text);
}

void StyleAndFontsTest::paletteComesFromTheLook()
{
    QFETCH(int, group);
    QFETCH(int, role);
    QFETCH(QColor, expected);
    const QPalette palette = WlmStyle().standardPalette();
    QCOMPARE(palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)), expected);
}

namespace {

// The bounding box of the pixels that are not transparent.
QRect inkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

void StyleAndFontsTest::overflowIconsAreDrawn_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("16 px") << 16 << 1.0;
    QTest::newRow("16 px at 2x") << 16 << 2.0;
    QTest::newRow("24 px at 1.5x") << 24 << 1.5;
}

// The menu bar's overflow button appears when its menus do not fit, at
// large font sizes: its arrows must be there, crisp at the device's scale,
// and point the way the bar continues.
void StyleAndFontsTest::overflowIconsAreDrawn()
{
    QFETCH(int, size);
    QFETCH(qreal, ratio);
    QStyle *style = QApplication::style();
    const QPixmap horizontal =
        style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(QSize(size, size), ratio);
    const QPixmap vertical =
        style->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton).pixmap(QSize(size, size), ratio);
    QCOMPARE(horizontal.size(), QSize(qRound(size * ratio), qRound(size * ratio)));
    const QRect across = inkBox(horizontal.toImage());
    const QRect down = inkBox(vertical.toImage());
    QVERIFY(!across.isEmpty());
    QVERIFY(!down.isEmpty());
    // Two chevrons side by side are wider than high; below each other, higher than wide.
    const auto extent = [](const QRect &r) { return QStringLiteral("%1x%2").arg(r.width()).arg(r.height()); };
    QVERIFY2(across.width() > across.height(), qPrintable(extent(across)));
    QVERIFY2(down.height() > down.width(), qPrintable(extent(down)));
    // Drawn at the device's scale, not a small bitmap scaled up.
    QVERIFY(across.width() >= horizontal.width() / 3);
    QVERIFY(across.width() < horizontal.width());
}

void StyleAndFontsTest::fontPreloadWaitsOnceAndJoinsWhenDropped()
{
    {
        fonts::ConfigurationPreload preload;
        preload.wait();
        preload.wait();
        QFontMetrics metrics(fonts::msSansSerif(11));
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("Ворналь")) > 0);
    }
    // Dropped while still loading: it must wait for its thread, not abort.
    {
        fonts::ConfigurationPreload preload;
    }
}

VORNAL_TEST_MAIN(StyleAndFontsTest)
#include "StyleAndFontsTest.moc"
