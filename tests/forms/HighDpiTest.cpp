// Every window at QT_SCALE_FACTOR 1.25, 1.5 and 2 (one test each, on Qt's offscreen platform): it grows as a whole, its
// texts fit, and the icon has device-sized pixels.
#include "TestSupport.h"

#include "forms/AboutWindow.h"
#include "forms/AdditionalHardwareWindow.h"
#include "forms/AppIcon.h"
#include "forms/BasicHardwareWindow.h"
#include "forms/HelpWindow.h"
#include "forms/MainWindow.h"
#include "forms/WindowSet.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vornal;

// Run once per scale (QT_SCALE_FACTOR): every window grows as a whole,
// every text still fits its box, and the pictures are drawn at full
// device resolution rather than blown up.
class HighDpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // One set of windows serves every row of this class, so the tests below only measure and
        // change nothing. A failed check in this function makes Qt Test skip them all.
        m_app = std::make_unique<test::App>();
        m_scale = qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s).toDouble();
        // These two commands put real status sentences into the two hardware windows, so textsFit
        // measures those and not the placeholder text a label starts with.
        for (QAction *a : {m_app->windows->mainWindow->findChild<QAction *>(u"N5"_s),
                           m_app->windows->mainWindow->findChild<QAction *>(u"N14"_s)})
            a->trigger();
        for (QWidget *w : m_app->windows->all()) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
    }
    void cleanupTestCase() { m_app.reset(); }

    void windowsScaleAsAWhole_data();
    void windowsScaleAsAWhole();
    void textsFit_data();
    void textsFit();
    void iconHasDeviceSizedPixels();

private:
    static void addWindowRows();
    QWidget *windowNamed(const QString &name) const;

    std::unique_ptr<test::App> m_app;
    double m_scale = 1;
};

// Fills the table of the data function that calls it, so it works only from a _data function. The
// names are the object names windowNamed compares.
void HighDpiTest::addWindowRows()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"Form1", "Form2", "Form3", "AboutBox", "Form5"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Gives null when no window has the name, so callers check the result before using it.
QWidget *HighDpiTest::windowNamed(const QString &name) const
{
    for (QWidget *w : m_app->windows->all())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

void HighDpiTest::windowsScaleAsAWhole_data()
{
    addWindowRows();
}

void HighDpiTest::windowsScaleAsAWhole()
{
    QFETCH(QString, name);
    QWidget *window = windowNamed(name);
    QVERIFY(window);
    QCOMPARE(window->devicePixelRatioF(), m_scale);
    const QPixmap shot = window->grab();
    QCOMPARE(shot.devicePixelRatio(), m_scale);
    // A grab is counted in device pixels, the window in logical ones: a width of 232 at scale 1.25
    // must give 290. toSize rounds fractions to the nearest pixel.
    QCOMPARE(shot.size(), (QSizeF(window->size()) * m_scale).toSize());
    const QString dir = QDir::currentPath() + u"/highdpi"_s;
    QDir().mkpath(dir);
    // The picture is there to look at, as highdpi/Form1-1.25.png; the result of saving decides
    // nothing in the test.
    shot.save(QStringLiteral("%1/%2-%3.png").arg(dir, name).arg(m_scale));
}

void HighDpiTest::textsFit_data()
{
    addWindowRows();
}

void HighDpiTest::textsFit()
{
    QFETCH(QString, name);
    QWidget *top = windowNamed(name);
    QVERIFY(top);
    // Misfits are gathered first, so one failure reports all of them for the window.
    QStringList clipped;
    for (QWidget *c : top->findChildren<QWidget *>()) {
        if (!c->isVisibleTo(top))
            continue;
        // A group box is measured by its title plus 8 pixels, with height 0 because only the width
        // matters there. Other kinds of widget are skipped.
        QSize needed;
        if (auto *label = qobject_cast<QLabel *>(c))
            needed = label->sizeHint();
        else if (auto *button = qobject_cast<QAbstractButton *>(c))
            needed = button->sizeHint();
        else if (auto *box = qobject_cast<QGroupBox *>(c))
            needed = QSize(box->fontMetrics().horizontalAdvance(box->title()) + 8, 0);
        else
            continue;
        // Buttons are laid out wider than they need; labels and check boxes exactly.
        if (needed.width() > c->width() || (qobject_cast<QLabel *>(c) && needed.height() > c->height() + 2))
            clipped << QStringLiteral("%1 needs %2x%3, has %4x%5")
                           .arg(c->objectName())
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(c->width())
                           .arg(c->height());
        // Both rectangles are in the parent's coordinates. Direct children of the window are
        // exempt from this check.
        if (c->parentWidget() != top && !c->parentWidget()->rect().contains(c->geometry()))
            clipped << c->objectName() + u" sticks out of "_s + c->parentWidget()->objectName();
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u"; "_s)));
}

void HighDpiTest::iconHasDeviceSizedPixels()
{
    // QIcon may return less than it was asked for but not more, so a missing large picture shows
    // up as a smaller size. At 1.25 the 48 pixels must become 60, at 2 they must become 96.
    const QPixmap pixmap = forms::appIcon().pixmap(QSize(48, 48), m_scale);
    QCOMPARE(pixmap.size(), (QSizeF(48, 48) * m_scale).toSize());
}

VORNAL_TEST_MAIN(HighDpiTest)
#include "HighDpiTest.moc"
