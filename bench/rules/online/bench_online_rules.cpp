// The group test runs for every hand group at every redraw of the game screen and for every
// meld the server judges; the lay-off search runs over the whole table for a selected card.

#include "rules/online/hand_sort.h"
#include "rules/online/lay_off.h"
#include "rules/online/throw_rule.h"

#include <benchmark/benchmark.h>

using namespace vorta::online_rules;

namespace {

// The ace stands last, above the king, so all thirteen ranks of one suit form a single run.
CardList thirteen_card_run(bool with_jokers) {
    CardList run = {"H-2#1", "H-3#1",  "H-4#1", "H-5#1", "H-6#1", "H-7#1", "H-8#1",
                    "H-9#1", "H-10#1", "H-J#1", "H-Q#1", "H-K#1", "H-A#1"};
    if (with_jokers) {
        // Both jokers replace cards inside the run, the six and the jack, so the length stays 13
        // and each joker has real neighbours to fix its rank.
        run[4] = "JOKER#1";
        run[9] = "JOKER#2";
    }
    return run;
}

// Ten melds of every kind: runs with and without jokers, küts, a pair.
std::vector<TableMeld> ten_melds() {
    return {
        {0, {"H-5#1", "H-6#1", "H-7#1"}},
        {1, {"JOKER#1", "D-6#1", "D-7#1"}},
        {2, {"S-9#1", "H-9#1", "D-9#1"}},
        {3, {"C-2#1", "C-3#1", "C-4#1", "C-5#1", "C-6#1"}},
        {0, {"S-J#1", "S-Q#1", "S-K#1", "S-A#1"}},
        {1, {"S-4#1", "H-4#1", "D-4#1", "JOKER#2"}},
        {2, {"H-10#2", "H-J#2", "H-Q#2"}},
        {3, {"D-2#2", "D-3#2", "D-4#2", "D-5#2", "D-6#2", "D-7#2", "D-8#2"}},
        {0, {"C-K#2", "H-K#2", "S-K#2"}},
        {1, {"C-8#2", "C-8#1"}},
    };
}

void valid_group_13(benchmark::State& state) {
    // Built before the timed loop, so only the group test is measured; argument 0 gives the plain
    // run, 1 the one with jokers.
    const auto run = thirteen_card_run(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(_valid_group(run));
}
BENCHMARK(valid_group_13)->Arg(0)->Arg(1)->ArgName("jokers");

void find_all_melds_for_10(benchmark::State& state) {
    const auto melds = ten_melds();
    // H-8#2 continues the first meld, 5-6-7 of hearts. JOKER#3 is an id that no meld on the table
    // holds.
    const CardId card = state.range(0) != 0 ? "JOKER#3" : "H-8#2";
    for (auto _ : state)
        benchmark::DoNotOptimize(_find_all_melds_for(card, melds));
}
BENCHMARK(find_all_melds_for_10)->Arg(0)->Arg(1)->ArgName("joker");

void may_throw_14_cards_10_melds(benchmark::State& state) {
    const auto melds = ten_melds();
    // The thrown card must be in the hand. Others fit the table too, such as C-7#1 after the clubs
    // 2 to 6, while S-2#1 fits nowhere.
    const CardList hand = {"H-8#2", "H-4#2", "S-2#1", "S-3#2", "D-K#1",  "C-J#1", "C-9#1",
                           "H-2#2", "D-A#1", "S-6#2", "C-7#1", "D-10#2", "S-8#1", "H-3#1"};
    for (auto _ : state)
        benchmark::DoNotOptimize(may_throw("H-8#2", hand, melds));
}
BENCHMARK(may_throw_14_cards_10_melds);

void sort_hand_duz_14(benchmark::State& state) {
    // S-4#1 suits both the spade run 4-5-6-7 and the fours, and the joker could also join C-9 and
    // C-10, so the sort has competing groupings to settle.
    const CardList hand = {"S-4#1", "S-5#1",  "S-6#1", "S-7#1", "H-4#1", "D-4#1", "JOKER#1",
                           "C-9#1", "C-10#1", "H-K#1", "D-K#1", "S-K#2", "H-2#2", "D-A#1"};
    // Kept across iterations: from the second pass on, the sort starts with the slots the previous
    // pass filled.
    HandSlots slots;
    for (auto _ : state) {
        _sort_hand(slots, hand, SORT_MODE_DUZ);
        benchmark::DoNotOptimize(slots);
    }
}
BENCHMARK(sort_hand_duz_14);

} // namespace

BENCHMARK_MAIN();
