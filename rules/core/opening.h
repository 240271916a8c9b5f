#pragma once
// The rules of opening that both games share: what going double asks for at each doubles
// level, and how the barrier rises after an opening (KDV) and after a doubles opening.

#include <algorithm>

namespace vorta::rules_core {

// The opening barrier a table starts with unless it chooses another.
inline constexpr int DEFAULT_BARRIER = 71;
// The barrier of plain openings once somebody has opened with pairs.
inline constexpr int DOUBLE_BARRIER = 100;
// A player who went double lays at most one meld of three or more, however many times they lay.
inline constexpr int DOUBLE_PER_LIMIT = 1;
// With exactly this many pairs a doubles opening needs its one meld beside them.
inline constexpr int BARE_PAIRS_NEED_PER = 4;

// Pairs a doubles opening needs at this doubles level (the number of doubles openings so far
// in the set): four, and one more for each.
constexpr int double_need(int double_level) {
    return 4 + double_level;
}

// The first rule a doubles opening of these groups breaks.
enum class DoubleFault {
    none,
    few_pairs,      // fewer pairs than needed
    many_pers,      // more melds than DOUBLE_PER_LIMIT
    per_size,       // the one meld is not of three or four cards
    four_pairs_bare // exactly four pairs need the one meld with them
};

// `bad_per_size`: a meld among the groups is not of three or four cards (a game whose count
// of melds does not tell passes false).
constexpr DoubleFault double_fault(int pairs, int pers, bool bad_per_size, int need) {
    if (pairs < need) return DoubleFault::few_pairs;
    if (pers > DOUBLE_PER_LIMIT) return DoubleFault::many_pers;
    if (pers == 1 && bad_per_size) return DoubleFault::per_size;
    if (pairs == BARE_PAIRS_NEED_PER && pers != 1) return DoubleFault::four_pairs_bare;
    return DoubleFault::none;
}

// Whether a player who went double, with `laid` melds on the table already, may lay `more`.
constexpr bool double_pers_allowed(int laid, int more) {
    return laid + more <= DOUBLE_PER_LIMIT;
}

// The barrier after a plain opening of `points`: with KDV on it rises to one above them.
constexpr int barrier_after_opening(int barrier, int points, bool escalating) {
    return escalating ? std::max(barrier, points + 1) : barrier;
}

// The barrier after a doubles opening: it rises to DOUBLE_BARRIER, KDV or not.
constexpr int barrier_after_double(int barrier) {
    return std::max(barrier, DOUBLE_BARRIER);
}

// The doubles level after a doubles opening: the next one needs a pair more.
constexpr int double_level_after_double(int double_level) {
    return double_level + 1;
}

} // namespace vorta::rules_core
