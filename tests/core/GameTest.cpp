// The game's rules as its observer hears them: loading a point table, picks, the two-press reset, a profession switch
// mid-game, and the check box contract.
#include "core/Game.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vornal;

namespace {

// Drives a Game through loads, picks and resets, and checks both its own answers and what a
// registered observer hears. The fixture joins a new Game and a Recorder for each test; the
// Recorder turns notifications into lines such as "B4 checked", so that their order can be
// compared as text, and keeps the scores apart for running sums. The helper state() folds the ten
// items of a category into one value that tests compare after a step. Where loading would get in
// the way, a test clears the Recorder first.
constexpr auto B = HardwareSet::Basic;
constexpr auto A = HardwareSet::Additional;

// Records every notification as one line, in order.
class Recorder : public GameObserver {
public:
    std::vector<std::string> events;
    std::vector<int> scores;

    void scoreChanged(std::int32_t score) override
    {
        scores.push_back(score);
        events.push_back("score " + std::to_string(score));
    }
    void itemCheckedChanged(HardwareSet set, int n, bool checked) override
    {
        events.push_back(name(set) + std::to_string(n) + (checked ? " checked" : " unchecked"));
    }
    void itemEnabledChanged(HardwareSet set, int n, bool enabled) override
    {
        events.push_back(name(set) + std::to_string(n) + (enabled ? " enabled" : " disabled"));
    }
    void windowShowRequested(HardwareSet set) override { events.push_back("show " + name(set)); }
    void pointsLoaded(HardwareSet set) override { events.push_back("points " + name(set)); }
    void statusChanged(HardwareSet set, std::string_view message) override
    {
        // The message arrives as a view, so its text is copied to stay readable after the call.
        events.push_back("status " + name(set) + " " + std::string(message));
    }
    // Empties both lists together, so that they keep covering the same stretch of the game.
    void clear()
    {
        events.clear();
        scores.clear();
    }

private:
    static std::string name(HardwareSet set) { return set == B ? "B" : "A"; }
};

// Open is ten enabled and none checked, Picked none enabled and one checked, Locked none of
// either. Mixed is anything else, and no test expects it.
enum class Category { Open, Picked, Locked, Mixed };

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { game.addObserver(&recorder); }

    // A pick is a change of the check state to checked; the points and the lock follow from that
    // inside Game.
    void pick(HardwareSet set, int n) { game.setChecked(set, n, true); }

    Category state(HardwareSet set, int k) const
    {
        int enabled = 0;
        int checked = 0;
        // The flags count as 0 or 1. Category 2 covers items 11 to 20.
        for (int n = 10 * k - 9; n <= 10 * k; ++n) {
            enabled += game.isEnabled(set, n);
            checked += game.isChecked(set, n);
        }
        if (enabled == 10 && checked == 0)
            return Category::Open;
        if (enabled == 0 && checked == 1)
            return Category::Picked;
        if (enabled == 0 && checked == 0)
            return Category::Locked;
        return Category::Mixed;
    }

    Game game;
    Recorder recorder;
};

TEST_F(GameTest, FreshGame)
{
    EXPECT_EQ(game.score(), 0);
    for (HardwareSet set : kAllSets) {
        EXPECT_TRUE(game.status(set).empty());
        for (int n = 1; n <= kItemsPerSet; ++n) {
            // Before a table is loaded an item is worth 0, although it is already enabled.
            EXPECT_EQ(game.tag(set, n), 0);
            EXPECT_FALSE(game.isChecked(set, n));
            EXPECT_TRUE(game.isEnabled(set, n));
        }
    }
}

TEST_F(GameTest, LoadPointTableShowsLoadsAndSetsStatusInOrder)
{
    game.loadPointTable(B, Profession::Programmer);
    // The whole list is compared, so a load that also reported a score or an item change would
    // fail.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"show B", "points B",
                                        "status B Сейчас Вы выбираете основное железо для программиста!"}));
    EXPECT_EQ(game.tag(B, 10), 10);
    EXPECT_EQ(game.tag(A, 10), 0) << "the other set is untouched";
    EXPECT_TRUE(game.status(A).empty());
    EXPECT_EQ(game.score(), 0);
}

TEST_F(GameTest, PickAddsPointsAndLocksOnlyItsCategory)
{
    game.loadPointTable(B, Profession::Writer);
    // Drops the events of the load, so that index 0 is the first event of the pick.
    recorder.clear();
    pick(B, 4); // worth 7
    EXPECT_EQ(game.score(), 7);
    // Stops the test here if events are missing, because the lines below index up to 11.
    ASSERT_GE(recorder.events.size(), 12U);
    EXPECT_EQ(recorder.events[0], "B4 checked");
    EXPECT_EQ(recorder.events[1], "score 7");
    EXPECT_EQ(recorder.events[2], "B1 disabled");
    EXPECT_EQ(recorder.events[11], "B10 disabled");
    // One check, one score and ten disabled items, the picked one included, make 12.
    EXPECT_EQ(recorder.events.size(), 12U);
    EXPECT_EQ(state(B, 1), Category::Picked);
    EXPECT_EQ(state(A, 1), Category::Open);
    for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(state(B, k), Category::Open);
}

TEST_F(GameTest, SettingTheSameCheckStateOrEnabledFiresNothing)
{
    game.loadPointTable(B, Profession::Writer);
    recorder.clear();
    // Item 3 is already unchecked and enabled, so neither call changes anything.
    game.setChecked(B, 3, false);
    game.setEnabled(B, 3, true);
    EXPECT_TRUE(recorder.events.empty());
    game.setEnabled(B, 3, false);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"B3 disabled"}));
    EXPECT_EQ(game.score(), 0) << "changing Enabled never selects";
}

TEST_F(GameTest, ProgramChangeOfCheckStateSelectsEvenWhenDisabled)
{
    game.loadPointTable(A, Profession::Dj);
    game.setEnabled(A, 20, false);
    // setChecked() does not ask whether the item is enabled.
    game.setChecked(A, 20, true); // worth 10
    EXPECT_EQ(game.score(), 10);
    // A change in either direction adds the points: 0 + 10 + 10 = 20.
    game.setChecked(A, 20, false); // unchecking selects again
    EXPECT_EQ(game.score(), 20);
    // Item 20 ends unchecked while its category stays disabled, which is what Locked means.
    EXPECT_EQ(state(A, 2), Category::Locked);
}

TEST_F(GameTest, CategoryStateMachineAndTwoPressReset)
{
    game.loadPointTable(B, Profession::Writer);
    pick(B, 4); // 7
    ASSERT_EQ(state(B, 1), Category::Picked);

    // The score goes to 0 and the items are enabled; then unchecking item 4 selects it again,
    // which adds its 7 and disables the category.
    game.resetScore(); // picked -> locked, the pick counted again
    EXPECT_EQ(game.score(), 7);
    EXPECT_EQ(state(B, 1), Category::Locked);
    EXPECT_EQ(state(B, 2), Category::Open);

    // Nothing is checked by now, so no uncheck adds points or locks a category again.
    game.resetScore(); // locked -> open
    EXPECT_EQ(game.score(), 0);
    for (HardwareSet set : kAllSets)
        for (int k = 1; k <= kCategoriesPerSet; ++k)
            EXPECT_EQ(state(set, k), Category::Open);

    game.resetScore(); // open -> open
    EXPECT_EQ(game.score(), 0);
    EXPECT_EQ(state(B, 1), Category::Open);
}

TEST_F(GameTest, ResetRunningSumsSeenByObserver)
{
    game.loadPointTable(B, Profession::Dj);
    game.loadPointTable(A, Profession::Animator);
    pick(B, 8);  // 10
    pick(B, 41); // 6
    pick(A, 2);  // 2
    pick(A, 50); // 7
    ASSERT_EQ(game.score(), 25);
    recorder.clear();

    game.resetScore();
    // After the 0 the picks come back in item order, Basic first: 10, 10 + 6 = 16, 16 + 2 = 18, 18
    // + 7 = 25.
    EXPECT_EQ(recorder.scores, (std::vector<int>{0, 10, 16, 18, 25}));
    EXPECT_EQ(game.score(), 25);

    // The nested pick of B8 comes between the uncheck of B8 and of B9 (no
    // event for B9 since it was not checked) and after all of B enabled.
    const auto &e = recorder.events;
    // Index of the first event with this text; one that is absent gets e.size(), past the real
    // ones.
    const auto at = [&e](const std::string &s) { return std::find(e.begin(), e.end(), s) - e.begin(); };
    EXPECT_LT(at("B50 enabled"), at("B8 unchecked"));
    EXPECT_EQ(at("score 10"), at("B8 unchecked") + 1);
    EXPECT_EQ(at("B1 disabled"), at("score 10") + 1);
    // The uncheck of the last pick in Basic comes before Additional is enabled.
    EXPECT_LT(at("B41 unchecked"), at("A1 enabled"));
    // The nested pick of A50 disables items 41 to 50 again, so its last event ends the reset.
    EXPECT_EQ(e.back(), "A50 disabled");
}

TEST_F(GameTest, ProfessionSwitchMidGameKeepsPicksAndMixesPoints)
{
    game.loadPointTable(B, Profession::Writer);
    pick(B, 2); // Writer: 10
    EXPECT_EQ(game.score(), 10);

    game.loadPointTable(B, Profession::Programmer);
    // Loading does not recount: the 10 earned under the first table stays in the score.
    EXPECT_EQ(game.score(), 10);
    EXPECT_TRUE(game.isChecked(B, 2));
    EXPECT_EQ(state(B, 1), Category::Picked);

    pick(B, 20); // Programmer: 10 (Writer would give 1)
    EXPECT_EQ(game.score(), 20);

    // The reset adds the items' points under the table loaded last: B2 is
    // worth 2 for the programmer, B20 is worth 10.
    game.resetScore();
    // 2 for B2 plus 10 for B20; the 10 that B2 brought when it was picked is gone.
    EXPECT_EQ(game.score(), 12);
    EXPECT_EQ(state(B, 1), Category::Locked);
    EXPECT_EQ(state(B, 2), Category::Locked);
}

TEST_F(GameTest, PicksBetweenTwoPressesCountOnTheSecond)
{
    game.loadPointTable(A, Profession::Writer);
    pick(A, 3); // 10
    game.resetScore();
    ASSERT_EQ(game.score(), 10);
    ASSERT_EQ(state(A, 1), Category::Locked);

    pick(A, 22); // 10, in an open category
    // The 10 left by the first press plus 10 for item 22.
    EXPECT_EQ(game.score(), 20);
    game.resetScore();
    EXPECT_EQ(game.score(), 10) << "only the pick made after the first press counts";
    // Item 3 was unchecked by the first press, so nothing locks its category again.
    EXPECT_EQ(state(A, 1), Category::Open);
    EXPECT_EQ(state(A, 3), Category::Locked);
}

TEST_F(GameTest, BestPicksUnderTwoProfessionsGiveOneHundred)
{
    game.loadPointTable(B, Profession::Dj);
    game.loadPointTable(A, Profession::Animator);
    // One item from each category, since a pick disables the other nine; the ten picks of both
    // sets add up to 100.
    for (int n : {8, 18, 25, 37, 43})
        pick(B, n);
    for (int n : {7, 11, 27, 37, 48})
        pick(A, n);
    EXPECT_EQ(game.score(), 100);
    for (HardwareSet set : kAllSets)
        for (int k = 1; k <= kCategoriesPerSet; ++k)
            EXPECT_EQ(state(set, k), Category::Picked);
}

TEST_F(GameTest, LoadingLeavesChecksEnablesAndOtherWindowAlone)
{
    game.loadPointTable(A, Profession::OfficeWorker);
    pick(A, 15); // 8
    pick(A, 35); // 9
    // Again: the same values.
    game.loadPointTable(A, Profession::OfficeWorker);
    EXPECT_EQ(game.tag(A, 15), 8);
    EXPECT_EQ(game.tag(A, 17), 8);
    EXPECT_EQ(game.tag(A, 16), 10);
    game.loadPointTable(B, Profession::Writer);
    // 8 for item 15 plus 9 for item 35; neither the repeated load nor the one for Basic changes
    // it.
    EXPECT_EQ(game.score(), 17);
    EXPECT_EQ(state(A, 2), Category::Picked);
    EXPECT_EQ(state(A, 4), Category::Picked);
    EXPECT_EQ(game.status(A), "Сейчас Вы выбираете дополнительное железо для офисного работника!");
}

TEST_F(GameTest, ObserverRemovedIsNoLongerTold)
{
    // SetUp() has registered the recorder, and nothing has happened yet, so its list is still
    // empty.
    game.removeObserver(&recorder);
    game.loadPointTable(B, Profession::Dj);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(GameTest, ItemNumbersOutOfRangeThrow)
{
    EXPECT_THROW(game.setChecked(B, 0, true), std::out_of_range);
    EXPECT_THROW(game.selectItem(A, 51), std::out_of_range);
    EXPECT_THROW((void)game.tag(B, -3), std::out_of_range);
    // A rejected number must leave the score as it was.
    EXPECT_EQ(game.score(), 0);
}

} // namespace
