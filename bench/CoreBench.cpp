// The game rules on their own: a pick, a reset press, loading a point table
// and the catalog lookups, with their arguments as the table of cases.

#include "core/Catalog.h"
#include "core/Game.h"
#include "core/PointTable.h"

#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

using namespace vornal;

namespace {

// Stands in for a window: looks at every notification, does nothing with it.
class SinkObserver : public GameObserver {
public:
    void scoreChanged(std::int32_t score) override { benchmark::DoNotOptimize(m_last = score); }
    void itemCheckedChanged(HardwareSet /*unused*/, int n, bool /*unused*/) override
    {
        benchmark::DoNotOptimize(m_last = n);
    }
    void itemEnabledChanged(HardwareSet /*unused*/, int n, bool /*unused*/) override
    {
        benchmark::DoNotOptimize(m_last = n);
    }
    void pointsLoaded(HardwareSet set) override { benchmark::DoNotOptimize(m_last = setIndex(set)); }
    void statusChanged(HardwareSet /*unused*/, std::string_view message) override
    {
        benchmark::DoNotOptimize(m_last = int(message.size()));
    }

private:
    int m_last = 0;
};

HardwareSet setArg(std::int64_t a)
{
    return a == 0 ? HardwareSet::Basic : HardwareSet::Additional;
}

// Every pick and reset changes the game for good, so each iteration takes
// the next game of a pool; putting the pool back (refill) is left out of the
// timing and happens once per 512 iterations, so pausing the clock costs little.
class GamePool {
public:
    using Step = std::function<void(Game &)>;

    GamePool(int observers, const Step &init, Step refill)
        : m_refill(std::move(refill))
        , m_observers(static_cast<std::size_t>(observers))
    {
        for (auto &game : m_games) {
            game = std::make_unique<Game>();
            for (SinkObserver &o : m_observers)
                game->addObserver(&o);
            init(*game);
        }
    }

    Game &next(benchmark::State &state)
    {
        if (m_next == m_games.size()) {
            state.PauseTiming();
            for (auto &game : m_games)
                m_refill(*game);
            m_next = 0;
            state.ResumeTiming();
        }
        return *m_games[m_next++];
    }

private:
    Step m_refill;
    std::vector<SinkObserver> m_observers;
    std::array<std::unique_ptr<Game>, 512> m_games;
    std::size_t m_next = 0;
};

// Two presses clear any game: the first unpicks, the second unlocks.
void clear(Game &game)
{
    game.resetScore();
    game.resetScore();
}

void loadTables(Game &game)
{
    game.loadPointTable(HardwareSet::Basic, Profession::Programmer);
    game.loadPointTable(HardwareSet::Additional, Profession::Programmer);
}

// One item in each of the first `categories` categories, Basic set first.
void pickCategories(Game &game, int categories)
{
    clear(game);
    for (int c = 0; c < categories; ++c)
        game.setChecked(c < kCategoriesPerSet ? HardwareSet::Basic : HardwareSet::Additional,
                        kItemsPerCategory * (c % kCategoriesPerSet) + 1 + c % kItemsPerCategory, true);
}

// A pick as the check box makes it: setChecked, which runs selectItem.
void BM_Pick(benchmark::State &state)
{
    const HardwareSet set = setArg(state.range(0));
    const int n = int(state.range(1));
    const int first = kItemsPerCategory * (catalog::categoryOfItem(n) - 1) + 1;
    // Undoing a pick: unchecking counts it again, which does not matter here,
    // and unlocking its category.
    GamePool pool(int(state.range(2)), loadTables, [set, n, first](Game &game) {
        game.setChecked(set, n, false);
        for (int i = first; i < first + kItemsPerCategory; ++i)
            game.setEnabled(set, i, true);
    });
    for (auto _ : state) {
        Game &game = pool.next(state);
        game.setChecked(set, n, true);
        benchmark::DoNotOptimize(game.score());
    }
}
BENCHMARK(BM_Pick)
    ->ArgNames({"set", "item", "observers"})
    ->Args({0, 1, 0})
    ->Args({0, 25, 0})
    ->Args({1, 50, 0})
    ->Args({0, 1, 1})
    ->Args({0, 25, 3})
    ->Args({1, 50, 3});

// The first press of "Сброс баллов": score to 0, all hundred items enabled
// and unchecked, every picked one counted again.
void BM_ResetPress(benchmark::State &state)
{
    const int picked = int(state.range(0));
    const auto pick = [picked](Game &game) { pickCategories(game, picked); };
    GamePool pool(
        int(state.range(1)),
        [pick](Game &game) {
            loadTables(game);
            pick(game);
        },
        pick);
    for (auto _ : state) {
        Game &game = pool.next(state);
        game.resetScore();
        benchmark::DoNotOptimize(game.score());
    }
    state.SetItemsProcessed(state.iterations() * kSetCount * kItemsPerSet);
}
BENCHMARK(BM_ResetPress)
    ->ArgNames({"picked", "observers"})
    ->Args({0, 0})
    ->Args({5, 0})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({10, 3});

// A profession command: fifty points and the status line into one set.
void BM_LoadPointTable(benchmark::State &state)
{
    const HardwareSet set = setArg(state.range(0));
    const auto profession = static_cast<Profession>(state.range(1));
    Game game;
    std::vector<SinkObserver> observers(static_cast<std::size_t>(state.range(2)));
    for (SinkObserver &o : observers)
        game.addObserver(&o);
    for (auto _ : state) {
        game.loadPointTable(set, profession);
        benchmark::DoNotOptimize(game.tag(set, 1));
    }
}
BENCHMARK(BM_LoadPointTable)
    ->ArgNames({"set", "profession", "observers"})
    ->Args({0, 0, 0})
    ->Args({0, 4, 0})
    ->Args({1, 2, 0})
    ->Args({1, 4, 0})
    ->Args({0, 0, 3})
    ->Args({1, 4, 3});

void BM_PointTableLookup(benchmark::State &state)
{
    const HardwareSet set = setArg(state.range(0));
    const auto profession = static_cast<Profession>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(pointTable(set, profession));
}
BENCHMARK(BM_PointTableLookup)->ArgNames({"set", "profession"})->Args({0, 0})->Args({1, 4});

void BM_CatalogItem(benchmark::State &state)
{
    const HardwareSet set = setArg(state.range(0));
    const int n = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog::item(set, n));
}
BENCHMARK(BM_CatalogItem)->ArgNames({"set", "item"})->Args({0, 1})->Args({0, 9})->Args({1, 50});

void BM_CatalogCategory(benchmark::State &state)
{
    const HardwareSet set = setArg(state.range(0));
    const int k = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog::category(set, k));
}
BENCHMARK(BM_CatalogCategory)->ArgNames({"set", "category"})->Args({0, 1})->Args({1, 5});

void BM_CatalogSetInfo(benchmark::State &state)
{
    const HardwareSet set = setArg(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(&catalog::setInfo(set));
}
BENCHMARK(BM_CatalogSetInfo)->ArgNames({"set"})->Arg(0)->Arg(1);

// All hundred items' texts, as building both hardware windows reads them.
void BM_CatalogAllItems(benchmark::State &state)
{
    for (auto _ : state)
        for (HardwareSet set : kAllSets)
            for (int n = 1; n <= kItemsPerSet; ++n)
                benchmark::DoNotOptimize(catalog::item(set, n));
    state.SetItemsProcessed(state.iterations() * kSetCount * kItemsPerSet);
}
BENCHMARK(BM_CatalogAllItems);

} // namespace

BENCHMARK_MAIN();
