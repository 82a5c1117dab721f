// The two hardware windows, on Qt's offscreen platform: settings, group and check boxes with their texts, tab order and
// focus, the status line, picks, resets and profession commands as the widgets show them, and dragging.
#include "TestSupport.h"

#include "core/Catalog.h"
#include "core/Game.h"
#include "core/PointTable.h"
#include "forms/AdditionalHardwareWindow.h"
#include "forms/BasicHardwareWindow.h"
#include "forms/MainWindow.h"
#include "forms/WindowSet.h"

#include "platform/skin/Fonts.h"
#include "platform/skin/SkinnedButton.h"
#include "platform/skin/SkinnedCheckBox.h"
#include "platform/skin/SkinnedGroupBox.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/skin/Strings.h"
#include "platform/windowing/BackgroundDrag.h"

#include <QAccessible>
#include <QAction>
#include <QKeySequence>
#include <QTest>

using namespace vornal;
using vornal::platform::qs;
using vornal::test::child;

// Plays the two hardware windows as a user would and compares what the widgets show with the game,
// the catalogue and the point tables. Each test or data row gets a new application from init(),
// and form() turns a hardware set into its window. A typical test loads a point table or triggers
// a menu command, which shows the window, then clicks check boxes and reads back score, locks and
// status line. The enum types are declared to Qt here because the test tables use them as column
// types.
Q_DECLARE_METATYPE(vornal::HardwareSet)
Q_DECLARE_METATYPE(vornal::Profession)

namespace {

// What a button shows for its text: "&&" is a literal ampersand.
QString shown(const QString &buttonText)
{
    // Undoes the doubling of ampersands, so that widget texts can be compared with catalogue
    // captions.
    QString out;
    for (qsizetype i = 0; i < buttonText.size(); ++i) {
        // An ampersand is dropped and the character after it is kept whatever it is: "A && B"
        // becomes "A & B", and "&File" becomes "File". One at the very end has nothing after it
        // and stays.
        if (buttonText.at(i) == QLatin1Char('&') && i + 1 < buttonText.size())
            ++i;
        out += buttonText.at(i);
    }
    return out;
}

const char *setName(HardwareSet set)
{
    return set == HardwareSet::Basic ? "Basic" : "Additional";
}

} // namespace

// init() and cleanup() also run around every data row, so picks, locks and score start afresh each
// time. Within one test they add up.
class HardwareWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_app = std::make_unique<test::App>(); }
    void cleanup() { m_app.reset(); }

    void windowSettings_data();
    void windowSettings();
    void groupBoxes_data();
    void groupBoxes();
    void checkBoxes_data();
    void checkBoxes();
    void trailingSpaceWidensByASpace_data();
    void trailingSpaceWidensByASpace();
    void trickyTexts_data();
    void trickyTexts();
    void tabOrderRunsGroupByGroup_data();
    void tabOrderRunsGroupByGroup();
    void focusAfterPick_data();
    void focusAfterPick();
    void statusLineDescribesPicks();
    void statusLine_data();
    void statusLine();
    void pick_data();
    void pick();
    void disabledCategoryTakesNoClick();
    void resetMirroredInWidgets();
    void professionCommandShowsWindowAndStatus_data();
    void professionCommandShowsWindowAndStatus();
    void reopenedWindowKeepsPicks();
    void statusLinePressStartsDragOnly_data();
    void statusLinePressStartsDragOnly();
    void statusLineClickWithRealDragReturns();
    void backgroundStillDrags();

private:
    forms::HardwareWindow *form(HardwareSet set) const
    {
        if (set == HardwareSet::Basic)
            return m_app->windows->basicWindow;
        return m_app->windows->additionalWindow;
    }
    void addSetRows();

    std::unique_ptr<test::App> m_app;
};

// Called from inside a _data function, so the column and the two rows land in the table of the
// test being prepared.
void HardwareWindowsTest::addSetRows()
{
    QTest::addColumn<HardwareSet>("set");
    QTest::newRow("Form2") << HardwareSet::Basic;
    QTest::newRow("Form3") << HardwareSet::Additional;
}

void HardwareWindowsTest::windowSettings_data()
{
    QTest::addColumn<HardwareSet>("set");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QPoint>("outerTopLeft");
    QTest::addColumn<QSize>("client");
    // clang-format off
    QTest::newRow("Form2") << HardwareSet::Basic << "Form2" << "Основное железо" << QPoint(241, 337)
                           << QSize(840, 346);
    QTest::newRow("Form3") << HardwareSet::Additional << "Form3" << "Дополнительное железо"
                           << QPoint(273, 567) << QSize(840, 345);
    // clang-format on
}

void HardwareWindowsTest::windowSettings()
{
    QFETCH(HardwareSet, set);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QPoint, outerTopLeft);
    QFETCH(QSize, client);
    forms::HardwareWindow *w = form(set);
    QCOMPARE(w->objectName(), name);
    QCOMPARE(w->windowTitle(), caption);
    QVERIFY(!w->isVisible());

    const Qt::WindowFlags flags = w->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window); // no tool window: those are kept above the main window
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The stored corner is that of the frame. This is compared as soon as the window is exposed,
    // with no wait for a frame to be reported.
    QCOMPARE(w->frameGeometry().topLeft(), outerTopLeft);
    QCOMPARE(w->size(), client);
    // Minimum, maximum and actual size are all the same, so the window cannot be resized.
    QCOMPARE(w->minimumSize(), client);
    QCOMPARE(w->maximumSize(), client);
    // Shown where stored, not centred, every time.
    w->close();
    QVERIFY(!w->isVisible());
    forms::showWindow(w);
    QCOMPARE(w->frameGeometry().topLeft(), outerTopLeft);
}

void HardwareWindowsTest::groupBoxes_data()
{
    QTest::addColumn<HardwareSet>("set");
    QTest::addColumn<int>("k");
    for (HardwareSet set : kAllSets)
        for (int k = 1; k <= kCategoriesPerSet; ++k)
            QTest::addRow("%s-%d", setName(set), k) << set << k;
}

void HardwareWindowsTest::groupBoxes()
{
    QFETCH(HardwareSet, set);
    QFETCH(int, k);
    forms::HardwareWindow *w = form(set);
    auto *box = child<platform::SkinnedGroupBox>(w, QStringLiteral("sGroupBox%1").arg(k));
    QCOMPARE(box, w->groupBox(k));
    QCOMPARE(box->parentWidget(), w);
    // Boxes are 153 wide and start 168 apart, leaving gaps of 15. Box 1 starts at x = 8 and box 5
    // at 8 + 168 * 4 = 680, so it ends at 833, inside the 840 of the window.
    QCOMPARE(box->geometry(), QRect(8 + 168 * (k - 1), 32, 153, 281));
    QCOMPARE(shown(box->title()), qs(catalog::category(set, k).caption));
    // A single ampersand in a caption would turn the next letter into an Alt shortcut. Having no
    // mnemonic shows that the ampersands were doubled.
    QVERIFY(QKeySequence::mnemonic(box->title()).isEmpty());
    QCOMPARE(box->focusPolicy(), Qt::NoFocus);
}

void HardwareWindowsTest::checkBoxes_data()
{
    QTest::addColumn<HardwareSet>("set");
    QTest::addColumn<int>("n");
    for (HardwareSet set : kAllSets)
        for (int n = 1; n <= kItemsPerSet; ++n)
            QTest::addRow("%s-%d", setName(set), n) << set << n;
}

void HardwareWindowsTest::checkBoxes()
{
    QFETCH(HardwareSet, set);
    QFETCH(int, n);
    const catalog::ItemInfo item = catalog::item(set, n);
    forms::HardwareWindow *w = form(set);
    auto *box = child<platform::SkinnedCheckBox>(w, QStringLiteral("sCheckBox%1").arg(n));
    QCOMPARE(box, w->checkBox(n));
    // The parent decides where the box appears, as its position is relative to the group box. A
    // box in the wrong category would still be found by its name, so the parent is checked
    // separately.
    QCOMPARE(box->parentWidget(), w->groupBox(item.category));

    const QRect g = box->geometry();
    // Rows count from 1 within a category and are 24 pixels apart. Row 1 is at y = 24 and row 10
    // at 24 + 24 * 9 = 240, which ends at 259 in a box 281 high.
    QCOMPARE(g.topLeft(), QPoint(8, 24 + 24 * (item.row - 1)));
    QCOMPARE(g.height(), 19);
    // The box is just as wide as its own text needs, so clicking the empty space to its right does
    // not pick the item.
    QCOMPARE(g.width(), box->sizeHint().width());
    // 153 is the width of the group box. A caption that became too long for the font in use would
    // be cut off at its edge.
    QVERIFY2(g.left() + g.width() <= 153,
             qPrintable(QStringLiteral("%1 px wide, overflows the group box").arg(g.width())));

    QCOMPARE(shown(box->text()), qs(item.caption));
    QVERIFY(QKeySequence::mnemonic(box->text()).isEmpty());
    QCOMPARE(box->accessibleName(), qs(item.caption));
    QCOMPARE(box->toolTip(), qs(item.hint));
    QCOMPARE(box->accessibleDescription(), qs(item.hint));

    // A new window must start unpicked and unlocked, since the other tests build on that without
    // setting it up.
    QVERIFY(!box->isChecked());
    QVERIFY(box->isEnabled());
    QVERIFY(!box->isTristate());
    QCOMPARE(m_app->game->tag(set, n), 0);
}

void HardwareWindowsTest::trailingSpaceWidensByASpace_data()
{
    QTest::addColumn<HardwareSet>("set");
    QTest::addColumn<int>("n");
    // The rows come from the catalogue itself, so a caption that gains or loses its trailing space
    // joins or leaves this test without a change here.
    for (HardwareSet set : kAllSets)
        for (int n = 1; n <= kItemsPerSet; ++n)
            if (catalog::item(set, n).caption.ends_with(' '))
                QTest::addRow("%s-%d", setName(set), n) << set << n;
}

void HardwareWindowsTest::trailingSpaceWidensByASpace()
{
    QFETCH(HardwareSet, set);
    QFETCH(int, n);
    platform::SkinnedCheckBox *box = form(set)->checkBox(n);
    QString trimmed = box->text();
    // Captions in this test end in a space, so cutting one character leaves the same visible text.
    trimmed.chop(1);
    // The second box has the same parent, so both inherit the same surroundings and differ in the
    // text alone. It is a local object and removes itself from the parent when the test returns.
    const platform::SkinnedCheckBox plain(trimmed, box->parentWidget());
    const int space = box->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    // The difference between the two widths is what the space adds. If the space were trimmed when
    // the text is measured, this would be 0.
    const int extra = box->width() - plain.sizeHint().width();
    // Sub-pixel advances round either way.
    QVERIFY2(extra >= space - 1 && extra <= space + 1,
             qPrintable(QStringLiteral("wider by %1, a space is %2").arg(extra).arg(space)));
}

void HardwareWindowsTest::trickyTexts_data()
{
    QTest::addColumn<HardwareSet>("set");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    // clang-format off
    QTest::newRow("Basic 1, no trailing space")
        << HardwareSet::Basic << 1 << "AMD Sempron LE-1250" << "AMD Sempron LE-1250 2.2 GHz 512Kb Socket-AM2 OEM";
    // The caption differs from that of item 1 by the trailing space alone. The hints tell the two
    // apart, so mixing up the items is noticed.
    QTest::newRow("Basic 2, trailing space")
        << HardwareSet::Basic << 2 << "AMD Sempron LE-1250 "
        << "AMD Sempron LE-1250 2.2 GHz 512Kb Socket-AM2 BOX w/cooler";
    QTest::newRow("Basic 17, en dash")
        << HardwareSet::Basic << 17 << "DIMM DDR3 1024MBx2"
        << QString::fromUtf8("DIMM DDR3 1024MBx2 PC10666 1333MHz Corsair 9-9-9-24 [TWIN3X2048\u20131333C9] Retail");
    QTest::newRow("Basic 20, leading hyphen")
        << HardwareSet::Basic << 20 << "DIMM DDR3 2048MBx3"
        << "-DIMM DDR3 2048MBx3 PC12800 1600MHz Corsair XMS3 9-9-9-24 [TR3X6G1600C9] Retail";
    QTest::newRow("Basic 34, Cyrillic Em")
        << HardwareSet::Basic << 34 << "PCI-E Asus GeForce"
        << QString::fromUtf8("PCI-E Asus GeForce 9500GT 512MB 128bit DDR3 [EN9500GT/DI/512\u041C] DVI D-Sub HDMI");
    QTest::newRow("Additional 2, inch sign and 160верт")
        << HardwareSet::Additional << 2 << "Asus LCD 18,5"
        << "Asus LCD 18,5\" VH192D [1366x768, 1000:1, 5мс, 170гор/160верт, TCO03]";
    QTest::newRow("Additional 6, Cyrillic ha")
        << HardwareSet::Additional << 6 << "Acer LCD 21,5"
        << QString::fromUtf8("Acer LCD 21,5\" H223HQAbmid [1920x1200, DC 20000:1, 2мс, 160гор/160вер, DVI, "
                             "HDMI, 2 \u0445 1Вт, TCO03]");
    // The escaped letter looks just like a Latin M. Typing the Latin one here would make the
    // comparison fail with two texts that seem the same.
    QTest::newRow("Additional 15, Cyrillic Em")
        << HardwareSet::Additional << 15 << "HP LaserJet "
        << QString::fromUtf8("HP LaserJet P1505 (CB412A 1200x1200 A4 24ppm 8\u041Cb USB2.0)");
    QTest::newRow("Additional 28, Cyrillic Es")
        << HardwareSet::Additional << 28 << QString::fromUtf8("BTC-6300\u0421L-BL ")
        << QString::fromUtf8("BTC-6300\u0421L-BL Black, свет. мультимедиа, слим, н/бук, USB+PS/2");
    // The ampersands in the hint are single. The tooltip is compared as it is, without shown(), so
    // a hint doubled in the way of a caption would fail.
    QTest::newRow("Additional 29, ampersands")
        << HardwareSet::Additional << 29 << "A4-Tech "
        << "A4-Tech X-Structure Audio Multimedia Keyboard (KX-6MU) PS/2 + USB порт & Audio & "
           "MicBTC-6300CL-R свет. мультимедия слим USB/ PS/2";
    QTest::newRow("Additional 31, hint equals caption")
        << HardwareSet::Additional << 31 << "ACorp 10/100 MBps PCI" << "ACorp 10/100 MBps PCI";
    QTest::newRow("Additional 33, shortest caption")
        << HardwareSet::Additional << 33 << "ACorp" << "ACorp 10/100/1000 MBps PCI [L-1000S]";
    QTest::newRow("Additional 46, no trailing space")
        << HardwareSet::Additional << 46 << "ZyXEL Prestige"
        << "ADSL2+ модем ZyXEL Prestige P-660RU2 EE (Annex A+B, 1x10/100Base-TX, 1xUSB, 1xRJ11)";
    QTest::newRow("Additional 49, trailing space")
        << HardwareSet::Additional << 49 << "ZyXEL Prestige "
        << "ADSL2+ маршрутизатор ZyXEL Prestige P660HWP EE (Annex M, Powerline, 4x10/100Base-TX, 1xRJ11, "
           "802.11g (до 54Mbit/s))";
    // clang-format on
}

void HardwareWindowsTest::trickyTexts()
{
    QFETCH(HardwareSet, set);
    QFETCH(int, n);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    platform::SkinnedCheckBox *box = form(set)->checkBox(n);
    // Only the widget's own text goes through shown(). Accessible name, tooltip and description
    // must hold the plain text.
    QCOMPARE(shown(box->text()), caption);
    QCOMPARE(box->accessibleName(), caption);
    QCOMPARE(box->toolTip(), hint);
    QCOMPARE(box->accessibleDescription(), hint);
}

void HardwareWindowsTest::tabOrderRunsGroupByGroup_data()
{
    addSetRows();
}

void HardwareWindowsTest::tabOrderRunsGroupByGroup()
{
    QFETCH(HardwareSet, set);
    forms::HardwareWindow *w = form(set);
    QStringList order;
    // The focus chain is a ring, so the walk may start anywhere and ends when it comes back to the
    // same box. Starting at the first check box makes the result begin in the expected order.
    QWidget *current = w->checkBox(1);
    do {
        // The chain also holds widgets at which Tab does not stop, such as the group boxes with
        // their NoFocus policy. Those are passed over.
        if (current->focusPolicy() & Qt::TabFocus)
            order << current->objectName();
        current = current->nextInFocusChain();
    } while (current != w->checkBox(1));
    QStringList expected;
    for (int n = 1; n <= kItemsPerSet; ++n)
        expected << QStringLiteral("sCheckBox%1").arg(n);
    // The status line last: with every category locked, Tab still reaches it.
    expected << QStringLiteral("sLabel1");
    QCOMPARE(order, expected);
}

void HardwareWindowsTest::focusAfterPick_data()
{
    QTest::addColumn<QList<int>>("picks");
    QTest::addColumn<QString>("focus");
    // Item 3 is in the first category, which gets locked. The next open category starts at item
    // 11.
    QTest::newRow("first category: the next one") << QList<int>{3} << "sCheckBox11";
    // Items 15, 22 and 50 lock the second, third and fifth categories. Nothing comes after the
    // fifth, so the search starts over and finds the first.
    QTest::newRow("last category: round to the first open one") << QList<int>{15, 22, 50} << "sCheckBox1";
    // The fifth category is locked by item 41 and the fourth by 33. From there no later one is
    // open, so the focus returns to item 1.
    QTest::newRow("middle, later ones locked: back to the first") << QList<int>{41, 33} << "sCheckBox1";
    // One pick in each of the five categories leaves no box that can take the focus, so it goes to
    // the status line, where the picks can be read.
    QTest::newRow("the last open category: the status line") << QList<int>{1, 11, 21, 31, 49} << "sLabel1";
}

void HardwareWindowsTest::focusAfterPick()
{
    QFETCH(QList<int>, picks);
    QFETCH(QString, focus);
    // Nothing here calls show(). Loading a point table is what brings the window up, and the wait
    // below depends on it.
    m_app->game->loadPointTable(HardwareSet::Basic, Profession::Writer);
    forms::HardwareWindow *w = form(HardwareSet::Basic);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    for (int n : picks) {
        // The previous pick has moved the focus elsewhere, so it is set by hand for each item to
        // act from the box being picked.
        w->checkBox(n)->setFocus();
        QTest::keyClick(w->checkBox(n), Qt::Key_Space);
        QVERIFY(w->checkBox(n)->isChecked());
    }
    // The focus widget can be null, and without this check the next line would then crash instead
    // of failing.
    QVERIFY(w->focusWidget());
    QCOMPARE(w->focusWidget()->objectName(), focus);
}

void HardwareWindowsTest::statusLineDescribesPicks()
{
    m_app->game->loadPointTable(HardwareSet::Basic, Profession::Writer);
    forms::HardwareWindow *w = form(HardwareSet::Basic);
    const QString status = QStringLiteral("Сейчас Вы выбираете основное железо для писателя!");
    QCOMPARE(w->statusLabel()->accessibleDescription(), status + QStringLiteral(" Ничего не выбрано."));
    // The point (6, 9) is near the left edge and at the middle of a box 19 pixels high.
    QTest::mouseClick(w->checkBox(2), Qt::LeftButton, {}, QPoint(6, 9));
    QTest::mouseClick(w->checkBox(13), Qt::LeftButton, {}, QPoint(6, 9));
    // The names are used unchanged. That of item 2 ends in a space, which therefore stays in front
    // of the comma.
    QCOMPARE(w->statusLabel()->accessibleDescription(),
             status + QStringLiteral(" Выбрано: ") + w->checkBox(2)->accessibleName() + QStringLiteral(", ") +
                 w->checkBox(13)->accessibleName() + QLatin1Char('.'));
    // One reset is enough here. The description follows the check marks, which a first reset
    // already clears, and not the score.
    m_app->game->resetScore();
    QCOMPARE(w->statusLabel()->accessibleDescription(), status + QStringLiteral(" Ничего не выбрано."));
    // A status bar to screen readers, named by its text, reached by Tab but never by a click.
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(w->statusLabel());
    QCOMPARE(bar->role(), QAccessible::StatusBar);
    QCOMPARE(bar->text(QAccessible::Name), status);
    QCOMPARE(w->statusLabel()->focusPolicy(), Qt::TabFocus);
}

void HardwareWindowsTest::statusLine_data()
{
    QTest::addColumn<HardwareSet>("set");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Form2") << HardwareSet::Basic << "Lo";
    QTest::newRow("Form3") << HardwareSet::Additional << "";
}

void HardwareWindowsTest::statusLine()
{
    QFETCH(HardwareSet, set);
    QFETCH(QString, hint);
    forms::HardwareWindow *w = form(set);
    auto *status = child<platform::SkinnedLabel>(w, QStringLiteral("sLabel1"));
    QCOMPARE(status, w->statusLabel());
    QCOMPARE(status->parentWidget(), w);
    // The line is two pixels wider than the window's 840. With its top at 320 and a height of 25
    // it ends at 345, exactly the height of the lower of the two windows.
    QCOMPARE(status->geometry(), QRect(0, 320, 842, 25));
    QVERIFY(!status->autoSize());
    QCOMPARE(status->alignment(), Qt::AlignCenter);
    QCOMPARE(status->layoutDirection(), Qt::LeftToRight);
    // Until a point table is loaded the caption is simply the label's object name. Other tests use
    // this to see that a window has had no command yet.
    QCOMPARE(status->caption(), QStringLiteral("sLabel1"));
    QCOMPARE(status->toolTip(), hint);
    QCOMPARE(status->dragMode(), platform::SkinnedLabel::DragMode::Automatic);
    QVERIFY(!status->autoFillBackground());
    QVERIFY(!status->testAttribute(Qt::WA_OpaquePaintEvent));
    QCOMPARE(status->font(), platform::fonts::arialUnicode(13));
    // A new status keeps the designed box rather than shrinking to the text.
    m_app->game->loadPointTable(set, Profession::Dj);
    QCOMPARE(status->geometry(), QRect(0, 320, 842, 25));
}

void HardwareWindowsTest::pick_data()
{
    QTest::addColumn<HardwareSet>("set");
    QTest::addColumn<Profession>("profession");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("bySpace");
    QTest::newRow("click, programmer's processor") << HardwareSet::Basic << Profession::Programmer << 10 << false;
    QTest::newRow("space, writer's memory") << HardwareSet::Basic << Profession::Writer << 13 << true;
    QTest::newRow("click, dj's last disk") << HardwareSet::Basic << Profession::Dj << 50 << false;
    QTest::newRow("click, animator's monitor") << HardwareSet::Additional << Profession::Animator << 1 << false;
    QTest::newRow("space, office keyboard") << HardwareSet::Additional << Profession::OfficeWorker << 29 << true;
    QTest::newRow("space, programmer's modem") << HardwareSet::Additional << Profession::Programmer << 47 << true;
}

void HardwareWindowsTest::pick()
{
    QFETCH(HardwareSet, set);
    QFETCH(Profession, profession);
    QFETCH(int, n);
    QFETCH(bool, bySpace);
    m_app->game->loadPointTable(set, profession);
    forms::HardwareWindow *w = form(set);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    platform::SkinnedCheckBox *box = w->checkBox(n);
    if (bySpace) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    } else {
        // The click goes near the left edge at half height, so it hits the box whatever the length
        // of its text.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    // The score was 0 before, so after a single pick it must equal the value of that one item.
    QCOMPARE(m_app->game->score(), pointTable(set, profession).value(n));
    QVERIFY(box->isChecked());
    const int k = catalog::categoryOfItem(n);
    for (int i = 1; i <= kItemsPerSet; ++i) {
        // A pick locks its whole category, the picked box included. For item 10 that means boxes 1
        // to 10 are disabled and 11 to 50 stay open, with 10 alone checked.
        QCOMPARE(w->checkBox(i)->isEnabled(), catalog::categoryOfItem(i) != k);
        QCOMPARE(w->checkBox(i)->isChecked(), i == n);
    }
    // The two sets are locked independently, so a pick in one window must leave all fifty boxes of
    // the other enabled.
    const HardwareSet other = set == HardwareSet::Basic ? HardwareSet::Additional : HardwareSet::Basic;
    for (int i = 1; i <= kItemsPerSet; ++i)
        QVERIFY(form(other)->checkBox(i)->isEnabled());
}

void HardwareWindowsTest::disabledCategoryTakesNoClick()
{
    m_app->game->loadPointTable(HardwareSet::Basic, Profession::Writer);
    forms::HardwareWindow *w = form(HardwareSet::Basic);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::mouseClick(w->checkBox(3), Qt::LeftButton, {}, QPoint(6, 9));
    const int score = m_app->game->score();
    // Point values start at 1, so any pick raises the score. At 0 the click would have missed, and
    // the checks below would prove nothing.
    QVERIFY(score > 0);
    // Neither the pick nor its neighbours can be taken back or added to.
    for (int n : {3, 4}) {
        platform::SkinnedCheckBox *box = w->checkBox(n);
        // The key is sent straight to the box because a disabled widget cannot hold the focus.
        // Item 3 is the pick itself and item 4 an unpicked one from the same category.
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(m_app->game->score(), score);
        // Item 3 must stay checked and item 4 unchecked, so the key neither takes back the pick
        // nor adds a second one.
        QCOMPARE(box->isChecked(), n == 3);
    }
}

void HardwareWindowsTest::resetMirroredInWidgets()
{
    m_app->game->loadPointTable(HardwareSet::Basic, Profession::Programmer);
    m_app->game->loadPointTable(HardwareSet::Additional, Profession::Dj);
    forms::HardwareWindow *basic = form(HardwareSet::Basic);
    forms::HardwareWindow *additional = form(HardwareSet::Additional);
    // Item 10 is in category 1 of its set and item 35 in category 4 of the other. These are the
    // two locked categories that the loop after the first press expects.
    QTest::mouseClick(basic->checkBox(10), Qt::LeftButton, {}, QPoint(6, 9));
    QTest::mouseClick(additional->checkBox(35), Qt::LeftButton, {}, QPoint(6, 9));
    const int picked = pointTable(HardwareSet::Basic, Profession::Programmer).value(10) +
        pointTable(HardwareSet::Additional, Profession::Dj).value(35);
    QCOMPARE(m_app->game->score(), picked);

    auto *reset = child<platform::SkinnedButton>(m_app->windows->mainWindow, QStringLiteral("sBitBtn1"));
    QTest::mouseClick(reset, Qt::LeftButton);
    // The first press unchecks the picks, which counts them again and
    // locks their categories again.
    QCOMPARE(m_app->game->score(), picked);
    // Both pairs must have the same type to form one list, which is why the windows are held as
    // pointers to their common class.
    for (auto [w, lockedCategory] : {std::pair{basic, 1}, std::pair{additional, 4}}) {
        for (int n = 1; n <= kItemsPerSet; ++n) {
            // The marks are gone although the categories are locked, so after the first press a
            // locked category no longer shows which item was picked.
            QVERIFY(!w->checkBox(n)->isChecked());
            QCOMPARE(w->checkBox(n)->isEnabled(), catalog::categoryOfItem(n) != lockedCategory);
        }
    }

    // No box is checked any more, so this press unchecks nothing and nothing is counted again. The
    // score stays at 0 and all categories open.
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(m_app->game->score(), 0);
    for (forms::HardwareWindow *w : {basic, additional}) {
        for (int n = 1; n <= kItemsPerSet; ++n) {
            QVERIFY(!w->checkBox(n)->isChecked());
            QVERIFY(w->checkBox(n)->isEnabled());
        }
    }
}

void HardwareWindowsTest::professionCommandShowsWindowAndStatus_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<HardwareSet>("set");
    QTest::addColumn<Profession>("profession");
    QTest::addColumn<QString>("status");
    QTest::newRow("N7") << "N7" << HardwareSet::Basic << Profession::Animator
                        << "Сейчас Вы выбираете основное железо для мудьтипликатора!";
    QTest::newRow("N9") << "N9" << HardwareSet::Basic << Profession::Programmer
                        << "Сейчас Вы выбираете основное железо для программиста!";
    QTest::newRow("N11") << "N11" << HardwareSet::Additional << Profession::OfficeWorker
                         << "Сейчас Вы выбираете дополнительное железо для офисного работника!";
    QTest::newRow("N12") << "N12" << HardwareSet::Additional << Profession::Animator
                         << "Сейчас Вы выбираете дополнительное железо для мультипликатора!";
}

void HardwareWindowsTest::professionCommandShowsWindowAndStatus()
{
    QFETCH(QString, command);
    QFETCH(HardwareSet, set);
    QFETCH(Profession, profession);
    QFETCH(QString, status);
    // The action is triggered directly, without opening the menu, and this must load the table and
    // show the window in one go.
    child<QAction>(m_app->windows->mainWindow, command)->trigger();
    forms::HardwareWindow *w = form(set);
    const HardwareSet other = set == HardwareSet::Basic ? HardwareSet::Additional : HardwareSet::Basic;
    QVERIFY(w->isVisible());
    // A command concerns one set. The other window stays hidden and, as checked below, keeps the
    // caption it was built with.
    QVERIFY(!form(other)->isVisible());
    QCOMPARE(w->statusLabel()->caption(), status);
    QCOMPARE(form(other)->statusLabel()->caption(), QStringLiteral("sLabel1"));
    QTest::mouseClick(w->checkBox(21), Qt::LeftButton, {}, QPoint(6, 9));
    // The caption alone would not show which table is in force. A pick that scores by the expected
    // table does.
    QCOMPARE(m_app->game->score(), pointTable(set, profession).value(21));
}

void HardwareWindowsTest::reopenedWindowKeepsPicks()
{
    auto *mainWindow = m_app->windows->mainWindow;
    forms::HardwareWindow *w = form(HardwareSet::Additional);
    // This command loads the additional set for one profession, and the one triggered after
    // closing loads the same set for the programmer.
    child<QAction>(mainWindow, QStringLiteral("N10"))->trigger();
    QTest::mouseClick(w->checkBox(12), Qt::LeftButton, {}, QPoint(6, 9));
    const int score = m_app->game->score();
    w->close();
    QVERIFY(!w->isVisible());

    child<QAction>(mainWindow, QStringLiteral("N14"))->trigger();
    QVERIFY(w->isVisible());
    QCOMPARE(w->statusLabel()->caption(),
             QStringLiteral("Сейчас Вы выбираете дополнительное железо для программиста!"));
    // Changing the profession does not count old picks again: item 12 keeps the points it brought
    // under the first table.
    QCOMPARE(m_app->game->score(), score);
    QVERIFY(w->checkBox(12)->isChecked());
    // Item 12 is in the second category, items 11 to 20, and that stays locked although the window
    // was closed and a new table loaded.
    for (int n = 11; n <= 20; ++n)
        QVERIFY(!w->checkBox(n)->isEnabled());
    // Open categories now count the new profession's points.
    QTest::mouseClick(w->checkBox(41), Qt::LeftButton, {}, QPoint(6, 9));
    // The total mixes two tables on purpose, the old points of item 12 and the programmer's points
    // for item 41.
    QCOMPARE(m_app->game->score(), score + pointTable(HardwareSet::Additional, Profession::Programmer).value(41));
}

void HardwareWindowsTest::statusLinePressStartsDragOnly_data()
{
    QTest::addColumn<HardwareSet>("set");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("drags");
    QTest::newRow("Form2, left") << HardwareSet::Basic << Qt::LeftButton << 1;
    QTest::newRow("Form3, left") << HardwareSet::Additional << Qt::LeftButton << 1;
    QTest::newRow("Form2, right") << HardwareSet::Basic << Qt::RightButton << 0;
    QTest::newRow("Form3, middle") << HardwareSet::Additional << Qt::MiddleButton << 0;
}

void HardwareWindowsTest::statusLinePressStartsDragOnly()
{
    QFETCH(HardwareSet, set);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, drags);
    m_app->game->loadPointTable(set, Profession::Writer);
    forms::HardwareWindow *w = form(set);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    platform::SkinnedLabel *status = w->statusLabel();
    QList<platform::SkinnedLabel *> started;
    // The real drag is replaced by one that just notes the label. The test can then count the
    // starts, and the window does not move.
    status->setDragRunner([&](platform::SkinnedLabel *label) { started << label; });
    const QPoint start = w->pos();
    const QString caption = status->caption();

    QTest::mousePress(status, button, {}, QPoint(420, 12));
    QCOMPARE(started.size(), drags);
    if (drags)
        QCOMPARE(started.first(), status);
    // A press on the label must go through the label's own drag and not also start the one for the
    // window's background, or two drags would move the same window.
    QVERIFY(!w->drag()->dragging());
    QTest::mouseMove(status, QPoint(300, 2));
    QTest::mouseRelease(status, button, {}, QPoint(300, 2));
    QCOMPARE(w->pos(), start);
    QCOMPARE(status->caption(), caption);
    // The label must stay where it is inside the window as well, since the drag is meant for the
    // window and not for the label.
    QCOMPARE(status->geometry(), QRect(0, 320, 842, 25));
    QCOMPARE(m_app->game->score(), 0);
}

void HardwareWindowsTest::statusLineClickWithRealDragReturns()
{
    // The real drag runner: a click that is over must not enter a drag loop
    // that waits for a release.
    forms::HardwareWindow *w = form(HardwareSet::Basic);
    // No point table is loaded in this test, so the window has to be shown by hand.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QPoint start = w->pos();
    QTest::mousePress(w->statusLabel(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(w->statusLabel(), Qt::LeftButton, {}, QPoint(10, 10));
    // A short run of the event loop lets anything the click has left behind act before position
    // and drag state are checked.
    QTest::qWait(20);
    QCOMPARE(w->pos(), start);
    QVERIFY(!w->drag()->dragging());
}

void HardwareWindowsTest::backgroundStillDrags()
{
    forms::HardwareWindow *w = form(HardwareSet::Additional);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QPoint start = w->pos();
    const QPoint strip(420, 10); // above the group boxes
    // The group boxes start at y = 32, so y = 10 is bare background. With a child there, the press
    // would not reach the window.
    QVERIFY(!w->childAt(strip));
    QTest::mousePress(w, Qt::LeftButton, {}, strip);
    // The drag begins with the press, before any movement, so this holds even if the pointer stays
    // still.
    QVERIFY(w->drag()->dragging());
    QTest::mouseMove(w, strip + QPoint(25, 15));
    // The window moves by the same distance as the pointer, 25 to the right and 15 down. It is
    // polled because the move may arrive a little later.
    QTRY_COMPARE(w->pos(), start + QPoint(25, 15));
    QTest::mouseRelease(w, Qt::LeftButton, {}, strip + QPoint(25, 15));
    QVERIFY(!w->drag()->dragging());
}

VORNAL_TEST_MAIN(HardwareWindowsTest)
#include "HardwareWindowsTest.moc"
