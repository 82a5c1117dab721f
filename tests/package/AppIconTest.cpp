// The program's icon: at every size its bitmap is in the resources, and the icon the windows get shows it pixel for
// pixel.
#include "TestSupport.h"

#include "forms/AppIcon.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

// The window and tray icon must carry every bitmap the resources ship, each
// used at its own size rather than scaled from a neighbour.
class AppIconTest final : public QObject {
    Q_OBJECT

private slots:
    void bitmapAtEachSize_data();
    void bitmapAtEachSize();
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

    const QIcon icon = vornal::forms::appIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage shown = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

VORNAL_TEST_MAIN(AppIconTest)
#include "AppIconTest.moc"
