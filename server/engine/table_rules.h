#pragma once
// What a table decides for its game, and the one check of those choices. The request that
// opens a table, the store that reads it back and the engine that deals its game all ask
// refused_rule(): a value it refuses is refused everywhere, never swapped for a default.

#include "rules/core/opening.h"

#include <cstdint>
#include <string>

namespace vorta::engine {

struct TableRules {
    int set_count = 9;
    int baraj = rules_core::DEFAULT_BARRIER; // the opening barrier
    bool escalating = true;                  // KDV: the barrier rises with every opening
    int move_secs = 60;
    // Who may sit down: the game itself never reads these.
    int64_t entry_chips = 0;
    int min_wins_required = 0;
    int min_games_required = 0;

    int64_t draw_ms() const { return static_cast<int64_t>(move_secs) * 400; }
    int64_t throw_ms() const { return static_cast<int64_t>(move_secs) * 1000; }
};

struct RuleRange {
    int64_t min;
    int64_t max;
    bool holds(int64_t v) const { return v >= min && v <= max; }
};
inline constexpr RuleRange SET_COUNT_RANGE{1, 20};
inline constexpr RuleRange BARAJ_RANGE{1, 500};
inline constexpr RuleRange MOVE_SECS_RANGE{5, 600};
inline constexpr RuleRange ENTRY_CHIPS_RANGE{0, 1'000'000'000};
inline constexpr RuleRange REQUIRED_COUNT_RANGE{0, 1'000'000};

// The Turkish refusal of the first value out of range; empty when every value holds.
std::string refused_rule(const TableRules& rules);

} // namespace vorta::engine
