#pragma once
// Keeping the hand slots in step with the hand the server sends, and the two sort buttons:
// "duz" lays the hand out in runs and same-rank groups (with the jokers where they gain the
// most), "cift" in pairs. A sort first plans groups, a rest and spare jokers, then lays the
// plan out row by row; a run longer than a row is split into two valid runs, and any card
// that the layout cannot place is put back the way new cards are, so no card is lost.

#include "rules/online/hand_groups.h"

#include <span>
#include <string_view>
#include <vector>

namespace vorta::online_rules {

inline constexpr std::string_view SORT_MODE_DUZ = "duz";
inline constexpr std::string_view SORT_MODE_CIFT = "cift";

// Empty every slot whose card left the hand (and any second slot of one id), then put each
// hand card that has no slot, in hand order, into the first empty slot of the bottom row,
// then of the rows above it. A hand of more than 40 cards keeps only what fits.
void _sync_hand_slots(HandSlots& hand_slots, Cards hand);

// One meld of three from these cards (jokers and texts that are no card are passed over):
// the first three neighbours of one suit, by rank, that form a run; else three suits of the
// first rank that has them. Empty when there is none.
CardList _find_one_per_from(Cards cards);

struct SortPlan {
    std::vector<CardList> groups;
    CardList rest;   // cards in no group, in the mode's order
    CardList jokers; // jokers that found no place
    CardList others; // texts that are no card, kept so that nothing vanishes
};
SortPlan plan_sort_duz(Cards hand);
SortPlan plan_sort_cift(Cards hand);

// The plan laid out from the top row: groups apart by one empty slot, each group that does
// not fit the rest of its row on a new row; then, from a fresh row, the rest, the jokers and
// the other texts, one to a slot. Cards left over take free slots from the bottom row up.
HandSlots lay_out_plan(const SortPlan& plan, Cards hand);

// Sort in "duz" or "cift"; false (and the slots untouched) for any other mode.
bool _sort_hand(HandSlots& hand_slots, Cards hand, std::string_view mode);

} // namespace vorta::online_rules
