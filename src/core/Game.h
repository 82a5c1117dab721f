#pragma once

#include "core/GameObserver.h"
#include "core/Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vornal {

// The game state and its rules: per item its points (Tag), Checked and
// Enabled, and the score. Item numbers outside 1..kItemsPerSet throw
// std::out_of_range.
class Game {
public:
    Game() = default;
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    void addObserver(GameObserver *observer);
    void removeObserver(GameObserver *observer);

    std::int32_t score() const { return m_score; }
    std::int32_t tag(HardwareSet set, int n) const;
    bool isChecked(HardwareSet set, int n) const;
    bool isEnabled(HardwareSet set, int n) const;
    // Empty until the first profession command for the set.
    std::string_view status(HardwareSet set) const { return m_sets[setIndex(set)].status; }

    // A profession command: show the set's window, load the table's points and message.
    void loadPointTable(HardwareSet set, Profession profession);

    // The check box contract: a change of the check state, whoever makes it,
    // runs selectItem for that item before returning; setting the same value
    // does nothing. Works on disabled items too.
    void setChecked(HardwareSet set, int n, bool checked);
    // Changing Enabled never fires selectItem.
    void setEnabled(HardwareSet set, int n, bool enabled);

    // Adds the item's current points to the score and locks its category.
    void selectItem(HardwareSet set, int n);
    // Score to 0, then per window enable all items and uncheck them in
    // ascending order; each uncheck re-runs selectItem, so clearing a game in
    // progress takes two presses.
    void resetScore();

private:
    struct Item {
        std::int32_t tag = 0;
        bool checked = false;
        bool enabled = true;
    };
    struct SetState {
        std::array<Item, kItemsPerSet> items{};
        std::string status;
    };

    Item &itemRef(HardwareSet set, int n);
    const Item &itemRef(HardwareSet set, int n) const;
    void setScore(std::int32_t score);

    template<typename F> void notify(F &&f)
    {
        // By index: an observer may add or remove observers while told.
        // NOLINTNEXTLINE(modernize-loop-convert)
        for (std::size_t i = 0; i < m_observers.size(); ++i)
            f(*m_observers[i]);
    }

    std::array<SetState, kSetCount> m_sets{};
    std::int32_t m_score = 0;
    std::vector<GameObserver *> m_observers;
};

} // namespace vornal
