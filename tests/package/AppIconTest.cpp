// The program's icon: at every size its bitmap is in the resources, and the icon the windows get shows it pixel for
// pixel.
#include "TestSupport.h"

#include "forms/AppIcon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <algorithm>

// The window and tray icon must carry every bitmap the resources ship that
// a panel or title bar can show at the scale, each used at its own size
// rather than scaled from a neighbour, and no larger one.
class AppIconTest final : public QObject {
    Q_OBJECT

private slots:
    void bitmapAtEachSize_data();
    void bitmapAtEachSize();
    void sizesFollowTheScale_data();
    void sizesFollowTheScale();
};

void AppIconTest::bitmapAtEachSize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%dpx", size) << size;
}

void AppIconTest::bitmapAtEachSize()
{
    QFETCH(int, size);
    const QImage drawn(QStringLiteral(":/vornal/icons/vornal-%1.png").arg(size));
    QVERIFY2(!drawn.isNull(), "bitmap missing from the resources");
    QCOMPARE(drawn.size(), QSize(size, size));

    // At a scale of 4 every bitmap can show.
    const QIcon icon = vornal::forms::appWindowIcon(4);
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage shown = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void AppIconTest::sizesFollowTheScale_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("1") << qreal(1) << QList<int>{16, 24, 32, 48, 64};
    QTest::newRow("1.25") << qreal(1.25) << QList<int>{16, 24, 32, 48, 64, 128};
    QTest::newRow("1.5") << qreal(1.5) << QList<int>{16, 24, 32, 48, 64, 128};
    QTest::newRow("2") << qreal(2) << QList<int>{16, 24, 32, 48, 64, 128};
    QTest::newRow("3") << qreal(3) << QList<int>{16, 24, 32, 48, 64, 128, 256};
    QTest::newRow("4") << qreal(4) << QList<int>{16, 24, 32, 48, 64, 128, 256};
}

void AppIconTest::sizesFollowTheScale()
{
    QFETCH(qreal, scale);
    QFETCH(QList<int>, sizes);
    QList<int> carried;
    for (const QSize &size : vornal::forms::appWindowIcon(scale).availableSizes())
        carried << size.width();
    std::ranges::sort(carried);
    QCOMPARE(carried, sizes);
    // The tray's at the application's scale, which the offscreen screen makes 1.
    if (qFuzzyCompare(scale, qApp->devicePixelRatio())) {
        QList<int> tray;
        for (const QSize &size : vornal::forms::appIcon().availableSizes())
            tray << size.width();
        std::ranges::sort(tray);
        QCOMPARE(tray, sizes);
    }
}

VORNAL_TEST_MAIN(AppIconTest)
#include "AppIconTest.moc"
