/*
 * Tests a table's choices one after another and stops at the first that is out of range, filling
 * the limits of that same range into its text. A set_count of 21 gives BAD_SET_COUNT with 1 and
 * 20, even when baraj is 0 as well.
 */
#include "table_rules.h"

#include "texts.h"

namespace vorta::engine {

namespace {

std::string out_of(const char* text, RuleRange range) {
    return texts::fill(text, {std::to_string(range.min), std::to_string(range.max)});
}

} // namespace

std::string refused_rule(const TableRules& r) {
    if (!SET_COUNT_RANGE.holds(r.set_count)) return out_of(texts::BAD_SET_COUNT, SET_COUNT_RANGE);
    if (!BARAJ_RANGE.holds(r.baraj)) return out_of(texts::BAD_BARAJ, BARAJ_RANGE);
    if (!MOVE_SECS_RANGE.holds(r.move_secs)) return out_of(texts::BAD_MOVE_SECS, MOVE_SECS_RANGE);
    if (!ENTRY_CHIPS_RANGE.holds(r.entry_chips))
        return out_of(texts::BAD_ENTRY_CHIPS, ENTRY_CHIPS_RANGE);
    if (!REQUIRED_COUNT_RANGE.holds(r.min_wins_required))
        return out_of(texts::BAD_MIN_WINS, REQUIRED_COUNT_RANGE);
    if (!REQUIRED_COUNT_RANGE.holds(r.min_games_required))
        return out_of(texts::BAD_MIN_GAMES, REQUIRED_COUNT_RANGE);
    return {};
}

} // namespace vorta::engine
