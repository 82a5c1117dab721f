// The game rules: points per pick, checked and enabled states, the two-press reset, the observers told.
#include "core/Game.h"

#include "core/Catalog.h"
#include "core/PointTable.h"

#include <algorithm>

namespace vornal {

void Game::addObserver(GameObserver *observer)
{
    // Null pointers and repeats are dropped, so notify can dereference each entry and tells an
    // observer once per event. The list does not own its observers.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Game::removeObserver(GameObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

Game::Item &Game::itemRef(HardwareSet set, int n)
{
    catalog::checkItemNumber(n);
    return m_sets[setIndex(set)].items[static_cast<std::size_t>(n - 1)];
}

const Game::Item &Game::itemRef(HardwareSet set, int n) const
{
    catalog::checkItemNumber(n);
    return m_sets[setIndex(set)].items[static_cast<std::size_t>(n - 1)];
}

std::int32_t Game::tag(HardwareSet set, int n) const
{
    return itemRef(set, n).tag;
}
bool Game::isChecked(HardwareSet set, int n) const
{
    return itemRef(set, n).checked;
}
bool Game::isEnabled(HardwareSet set, int n) const
{
    return itemRef(set, n).enabled;
}

void Game::setScore(std::int32_t score)
{
    // Stored before the observers are told, so one that calls score() reads the new value. They
    // are told even when the score stays the same.
    m_score = score;
    notify([score](GameObserver &o) { o.scoreChanged(score); });
}

void Game::loadPointTable(HardwareSet set, Profession profession)
{
    // Sent before the tags change: an observer that reads tag() here still gets the previous
    // points.
    notify([set](GameObserver &o) { o.windowShowRequested(set); });

    // Loading replaces only points and message. Checks, locks and the score carry over, and points
    // already added are not recalculated.
    const PointTable table = pointTable(set, profession);
    SetState &state = m_sets[setIndex(set)];
    for (int n = 1; n <= kItemsPerSet; ++n)
        state.items[static_cast<std::size_t>(n - 1)].tag = table.value(n);
    notify([set](GameObserver &o) { o.pointsLoaded(set); });

    state.status = std::string(table.message);
    const std::string_view message = state.status;
    notify([set, message](GameObserver &o) { o.statusChanged(set, message); });
}

void Game::setChecked(HardwareSet set, int n, bool checked)
{
    Item &item = itemRef(set, n);
    if (item.checked == checked)
        return;
    // Written before the notification, so an observer that sets the same value again stops at the
    // test above instead of recursing.
    item.checked = checked;
    notify([set, n, checked](GameObserver &o) { o.itemCheckedChanged(set, n, checked); });
    selectItem(set, n);
}

void Game::setEnabled(HardwareSet set, int n, bool enabled)
{
    Item &item = itemRef(set, n);
    if (item.enabled == enabled)
        return;
    item.enabled = enabled;
    notify([set, n, enabled](GameObserver &o) { o.itemEnabledChanged(set, n, enabled); });
}

void Game::selectItem(HardwareSet set, int n)
{
    // An item number out of range throws here, before the score or any lock has changed.
    const int k = catalog::categoryOfItem(n);
    // A plain 32-bit addition that wraps instead of being undefined.
    const auto sum = static_cast<std::uint32_t>(m_score) + static_cast<std::uint32_t>(tag(set, n));
    setScore(static_cast<std::int32_t>(sum));
    // Locks the whole category, the picked item included: item 13 is in category 2, so items
    // 11..20 are disabled.
    for (int i = kItemsPerCategory * (k - 1) + 1; i <= kItemsPerCategory * k; ++i)
        setEnabled(set, i, false);
}

void Game::resetScore()
{
    setScore(0);
    for (HardwareSet set : kAllSets) {
        // Enabling is a separate pass because unchecking locks again. If item 13 is checked with 5
        // points, its uncheck adds 5 to the zeroed score and disables 11..20; in a single merged
        // loop, 14..20 would then be enabled again. On the next press nothing is checked, so the
        // score stays 0 and all items stay enabled.
        for (int n = 1; n <= kItemsPerSet; ++n)
            setEnabled(set, n, true);
        // Unchecking a picked item re-runs selectItem in the middle of this loop.
        for (int n = 1; n <= kItemsPerSet; ++n)
            setChecked(set, n, false);
    }
}

} // namespace vornal
