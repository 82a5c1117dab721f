// The skinned controls' signals: a check box clicks on every change of its state, after the change, and the track bar
// reports only the player's moves.
#include "TestSupport.h"

#include "platform/skin/SkinnedCheckBox.h"
#include "platform/skin/SkinnedTrackBar.h"

#include <QSignalSpy>
#include <QTest>

using namespace vornal::platform;

// The contracts the game rules rest on.
class SkinnedControlsTest : public QObject {
    Q_OBJECT

private slots:
    void checkBoxClicksOnEveryChange_data();
    void checkBoxClicksOnEveryChange();
    void checkBoxClickComesAfterTheNewState();
    void trackBarReportsOnlyThePlayersMoves();
};

// The rows differ only in the two flags; every row expects the same two clicks, so neither a
// disabled nor a hidden box may swallow one.
void SkinnedControlsTest::checkBoxClicksOnEveryChange_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");
    QTest::newRow("enabled, shown") << true << true;
    QTest::newRow("disabled") << false << true;
    QTest::newRow("hidden") << true << false;
    QTest::newRow("disabled and hidden") << false << false;
}

void SkinnedControlsTest::checkBoxClicksOnEveryChange()
{
    QFETCH(bool, enabled);
    QFETCH(bool, shown);
    SkinnedCheckBox box(QStringLiteral("SATA-II 1Tb"));
    box.setEnabled(enabled);
    if (shown)
        box.show();
    // The spy is attached after the set-up, so it counts only what the calls below emit.
    QSignalSpy clicks(&box, &SkinnedCheckBox::checkToggled);
    box.setChecked(true);
    box.setChecked(true);     // same state: nothing
    box.setEnabled(!enabled); // Enabled never clicks
    box.setChecked(false);
    // Of the four calls only two change the state: false to true, then true to false. The
    // arguments prove that each click carries the new state.
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(clicks.at(0).at(0).toBool(), true);
    QCOMPARE(clicks.at(1).at(0).toBool(), false);
    QVERIFY(!box.isTristate());
}

void SkinnedControlsTest::checkBoxClickComesAfterTheNewState()
{
    SkinnedCheckBox box(QStringLiteral("ACorp"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QList<bool> seen;
    // The slot reads the box itself, not the signal's argument. A click sent before the state
    // changed would record false, then true, the reverse of what is expected below.
    connect(&box, &SkinnedCheckBox::checkToggled, this, [&] { seen << box.isChecked(); });
    QTest::mouseClick(&box, Qt::LeftButton);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Space);
    QCOMPARE(seen, (QList<bool>{true, false}));
}

void SkinnedControlsTest::trackBarReportsOnlyThePlayersMoves()
{
    SkinnedTrackBar bar;
    bar.setRange(0, 255);
    bar.setPosition(240);
    bar.show();
    QSignalSpy moves(&bar, &SkinnedTrackBar::positionChangedByUser);
    bar.setPosition(100);
    QCOMPARE(moves.size(), 0);
    bar.setFocus();
    // From 100 there is room to the right, so this key reports one move whatever the step. The
    // first End then reports 255, which makes two signals, the second carrying the end of the
    // range.
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_End);
    QTest::keyClick(&bar, Qt::Key_End); // already there: nothing
    QCOMPARE(moves.size(), 2);
    QCOMPARE(moves.at(1).at(0).toInt(), 255);
}

VORNAL_TEST_MAIN(SkinnedControlsTest)
#include "SkinnedControlsTest.moc"
