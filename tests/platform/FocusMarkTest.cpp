// The skin's keyboard focus mark, on Qt's offscreen platform at scales 1, 1.5 and 2.
#include "TestSupport.h"

#include "platform/skin/SkinnedButton.h"
#include "platform/skin/SkinnedCheckBox.h"
#include "platform/skin/SkinnedGroupBox.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/skin/SkinnedTrackBar.h"
#include "platform/skin/WlmStyle.h"

#include <QApplication>
#include <QImage>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>
#include <QtMath>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vornal::platform;

namespace {

// Pixels that differ between two grabs of the same control, in logical coordinates.
QRect difference(const QImage &a, const QImage &b, bool *accentSeen)
{
    // Starts as a null rectangle, so the first differing pixel becomes the whole box and later
    // ones extend it. An empty result means the two images are equal. Both images must have the
    // same size, as one loop indexes both.
    QRect box;
    *accentSeen = false;
    // The loop runs over device pixels, and dividing by this ratio gives logical ones: at scale
    // 1.5, column 100 falls into logical column 66.
    const qreal dpr = a.devicePixelRatio();
    const QColor accent = WlmStyle::accentColor();
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The colour is taken from the first image only, so callers pass the grab that should
            // carry the mark first.
            const QRgb p = a.pixel(x, y);
            if (p == b.pixel(x, y))
                continue;
            box |= QRect(int(x / dpr), int(y / dpr), 1, 1);
            // Adds up the three channel differences to allow for blended edges: 20, 20 and 19 make
            // 59 and count as the accent, while 20 in each channel makes 60 and does not.
            if (std::abs(qRed(p) - accent.red()) + std::abs(qGreen(p) - accent.green()) +
                    std::abs(qBlue(p) - accent.blue()) <
                60)
                *accentSeen = true;
        }
    }
    return box;
}

} // namespace

// The keyboard focus mark: shown on every kind of focusable control once the
// keyboard is used, the same at every scale, and never over a caption. Run
// at several QT_SCALE_FACTORs.
class FocusMarkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(new WlmStyle); }
    void markWhereTheFocusIs_data();
    void markWhereTheFocusIs();
    void noMarkBeforeTheKeyboardIsUsed();
    void checkBoxRingWhole();
    void statusLineMarked();
};

void FocusMarkTest::markWhereTheFocusIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("button") << QStringLiteral("button");
    QTest::newRow("check box") << QStringLiteral("check box");
    QTest::newRow("track bar") << QStringLiteral("track bar");
}

// Grabs one control without and with the focus and looks only at what changed between the two
// images. This way the test need not know how each kind of control draws its mark.
void FocusMarkTest::markWhereTheFocusIs()
{
    QFETCH(QString, kind);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Both controls come from the same factory, so the one that gives up the focus behaves like
    // the one under test.
    auto make = [&]() -> QWidget * {
        if (kind == u"button"_s)
            return new SkinnedButton(QStringLiteral("Сброс баллов"), &window);
        if (kind == u"check box"_s)
            return new SkinnedCheckBox(QStringLiteral("Intel Pentium E5200"), &window);
        auto *bar = new SkinnedTrackBar(&window);
        bar->setRange(0, 255);
        bar->setPosition(240);
        return bar;
    };
    // The window holds just these two focusable controls, in this order. Tab from the second
    // therefore wraps round to the first, which is how the focus reaches the control under test.
    QWidget *control = make();
    QWidget *other = make();
    layout->addWidget(control);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    other->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(other, Qt::Key_Shift); // the player is at the keyboard
    // Taken after the Shift key, so the switch to keyboard use is already in this image and the
    // focus is the only thing left to differ.
    const QImage unfocused = control->grab().toImage();
    QTest::keyClick(other, Qt::Key_Tab);
    QVERIFY(control->hasFocus());
    const QImage focused = control->grab().toImage();

    bool accent = false;
    const QRect marked = difference(focused, unfocused, &accent);
    QVERIFY2(!marked.isEmpty(), "the focused control looks like the unfocused one");
    QVERIFY2(accent, "the mark is not in the skin's accent colour");
    QVERIFY(control->rect().contains(marked));

    if (auto *box = qobject_cast<SkinnedCheckBox *>(control)) {
        // Clear of the caption: nothing changes where its text is drawn.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        // Narrows the contents area to the rectangle the text itself fills; the empty rest of that
        // area may be touched by the mark.
        const QRect caption = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        const QRect text = box->style()->itemTextRect(box->fontMetrics(), caption, Qt::AlignLeft | Qt::AlignVCenter,
                                                      true, box->text());
        QVERIFY2(!marked.intersects(text),
                 qPrintable(QStringLiteral("mark %1,%2 %3x%4 touches the caption")
                                .arg(marked.x())
                                .arg(marked.y())
                                .arg(marked.width())
                                .arg(marked.height())));
    }
}

void FocusMarkTest::noMarkBeforeTheKeyboardIsUsed()
{
    // A window that opens with a control focused shows no mark until a key is pressed in it.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new SkinnedCheckBox(QStringLiteral("AMD Sempron LE-1250"), &window);
    auto *second = new SkinnedCheckBox(QStringLiteral("Intel Pentium E5200"), &window);
    layout->addWidget(first);
    layout->addWidget(second);
    // The reference image, grabbed before the window is shown and before any key is pressed, with
    // the focus assigned to the other box.
    const QImage plain = [&] {
        second->setFocus();
        return first->grab().toImage();
    }();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Uses the reason Qt gives when activating a window hands the focus to a control, which must
    // not count as keyboard use.
    first->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(first->hasFocus());
    // The box does have the focus here, yet must match the unfocused reference pixel for pixel.
    QCOMPARE(first->grab().toImage(), plain);

    // Shift does not toggle a check box, so a difference from the reference now comes from the
    // mark and not from a changed state.
    QTest::keyClick(first, Qt::Key_Shift);
    bool accent = false;
    QVERIFY(!difference(first->grab().toImage(), plain, &accent).isEmpty());
    QVERIFY(accent);
}

void FocusMarkTest::checkBoxRingWhole()
{
    // As in a hardware window: the box at the check box's left edge, inside
    // a group box, which shows what of the ring lies beyond that edge.
    QWidget window;
    window.resize(300, 200);
    auto *group = new SkinnedGroupBox(QStringLiteral(" Процессоры "), &window);
    group->setGeometry(8, 8, 200, 150);
    auto *first = new SkinnedCheckBox(QStringLiteral("AMD Sempron LE-1250"), group);
    first->move(8, 24);
    auto *control = new SkinnedCheckBox(QStringLiteral("Intel Pentium E5200"), group);
    control->move(8, 48);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Shift);
    const QRect around = control->geometry().adjusted(-6, -6, 6, 6);
    const QImage unfocused = group->grab(around).toImage();
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(control->hasFocus());
    QTRY_VERIFY(group->grab(around).toImage() != unfocused);
    const QImage focused = group->grab(around).toImage();

    bool accent = false;
    const QRect marked = difference(focused, unfocused, &accent).translated(around.topLeft() - control->pos());
    QVERIFY(accent);
    QStyleOptionButton option;
    option.initFrom(control);
    const QRect box = control->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, control);
    // The same margin on every side of the box: nothing of the ring cut off.
    const QString seen = QStringLiteral("ring %1,%2 %3x%4 around the box %5,%6 %7x%8")
                             .arg(marked.x())
                             .arg(marked.y())
                             .arg(marked.width())
                             .arg(marked.height())
                             .arg(box.x())
                             .arg(box.y())
                             .arg(box.width())
                             .arg(box.height());
    QVERIFY2(box.left() - marked.left() == marked.right() - box.right(), qPrintable(seen));
    QVERIFY2(box.top() - marked.top() == marked.bottom() - box.bottom(), qPrintable(seen));
    QVERIFY2(box.left() - marked.left() >= 2, qPrintable(seen));

    // And it goes with the focus, outside the check box too.
    QTest::keyClick(control, Qt::Key_Backtab);
    QVERIFY(first->hasFocus());
    QTRY_COMPARE(group->grab(around).toImage(), unfocused);
}

void FocusMarkTest::statusLineMarked()
{
    // A hardware window's status line: a label that Tab reaches.
    QWidget window;
    window.resize(400, 80);
    auto *before = new SkinnedCheckBox(QStringLiteral("Intel Pentium E5200"), &window);
    before->move(8, 8);
    auto *status = new SkinnedLabel(&window);
    status->setAutoSize(false);
    status->setGeometry(0, 40, 400, 25);
    status->setAlignment(Qt::AlignCenter);
    status->setCaption(QStringLiteral("Сейчас Вы выбираете основное железо для программиста!"));
    status->setFocusPolicy(Qt::TabFocus);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Shift);
    const QImage unfocused = status->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(status->hasFocus());
    const QImage focused = status->grab().toImage();
    bool accent = false;
    const QRect marked = difference(focused, unfocused, &accent);
    QVERIFY2(!marked.isEmpty(), "the focused status line looks like the unfocused one");
    QVERIFY(accent);
    // Clear of the text.
    const QRect text = status->style()->itemTextRect(status->fontMetrics(), status->contentsRect(),
                                                     int(status->alignment()), true, status->caption());
    QVERIFY(marked.contains(text));
    // No accent on the text itself: the glyphs may come out a shade
    // different from one paint to the next at a fractional scale.
    const qreal dpr = focused.devicePixelRatio();
    const QColor accentColour = WlmStyle::accentColor();
    for (int y = qCeil(text.top() * dpr); y < qFloor((text.bottom() + 1) * dpr); ++y)
        for (int x = qCeil(text.left() * dpr); x < qFloor((text.right() + 1) * dpr); ++x) {
            const QRgb p = focused.pixel(x, y);
            QVERIFY2(std::abs(qRed(p) - accentColour.red()) + std::abs(qGreen(p) - accentColour.green()) +
                             std::abs(qBlue(p) - accentColour.blue()) >=
                         60,
                     qPrintable(QStringLiteral("the mark at %1,%2 is on the text").arg(x).arg(y)));
        }
}

VORNAL_TEST_MAIN(FocusMarkTest)
#include "FocusMarkTest.moc"
