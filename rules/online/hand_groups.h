#pragma once
// The hand as the player arranged it: 40 slots in 4 rows of 10, each empty or holding one card
// id. Every maximal run of occupied slots in a row is a hand group. This header offers the
// reading of the slots into groups with their points, the count of pairs and melds, the
// doubles test, the test that the card taken from the discard pile ended in a valid group,
// and the label of each doubles level.

#include "rules/core/opening.h"
#include "rules/online/meld_check.h"

#include <array>
#include <bitset>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorta::online_rules {

inline constexpr int HAND_COLS = 10;
inline constexpr int HAND_ROWS = 4;
inline constexpr int HAND_SLOT_COUNT = HAND_COLS * HAND_ROWS;

// Slot number = row * HAND_COLS + column; row 0 is the top row. An empty text is an empty slot.
using HandSlots = std::array<CardId, HAND_SLOT_COUNT>;

// A group of the hand: its cards and slots, judged by the group test (`valid`, `type` and
// `points` are the test's result; 0 points when not valid).
struct HandGroup : GroupTestResult {
    CardList cards;                // in slot order
    std::vector<int> slot_numbers; // the slots it lies in (a Qt build reserves the word "slots")
    friend bool operator==(const HandGroup&, const HandGroup&) = default;
};

struct HandAnalysis {
    std::vector<HandGroup> groups; // by row, left to right
    int total = 0;                 // points of the valid groups
    std::bitset<HAND_SLOT_COUNT> valid_slots;
};

// How the hand analysis judges one group: `laid` is its test as laid on the table (a run in
// positional order), and it counts when valid, a group of two only for a player who went
// double. On parsed cards, for a caller that keeps its cards parsed and has seen to it that no
// card is given twice (the server's opening check).
struct GroupVerdict {
    GroupTestResult laid;
    bool counts = false;
};
GroupVerdict judge_group(std::span<const ParsedCard> cards, bool went_double);

// A group counts when it is valid as laid on the table (a run in positional order); a group
// of two counts only for a player who went double.
HandAnalysis _analyze_groups(const HandSlots& hand_slots, bool went_double);
std::vector<CardList> _valid_group_cards(const HandAnalysis& analysis);

// Groups given as card lists (the groups of an opening) judged as the hand analysis judges
// them, in the same order, without slot numbers.
std::vector<HandGroup> read_groups(std::span<const CardList> groups, bool went_double);
// Points of the valid groups.
int total_points(std::span<const HandGroup> groups);

struct PairsPers {
    int pairs = 0;
    int pers = 0; // valid groups of three or more cards
    friend bool operator==(const PairsPers&, const PairsPers&) = default;
};
PairsPers _count_pairs_pers(std::span<const HandGroup> groups);

// Pairs a doubles opening needs at this doubles level.
int double_need(int double_level);
// The first doubles rule these counts break (the online count does not tell a meld's size).
rules_core::DoubleFault double_fault(const PairsPers& counts, int need);
// At least `need` pairs and at most one per; with exactly four pairs, exactly one per.
bool _double_ok(std::span<const HandGroup> groups, int need);
// The card taken under obligation lies in a valid group (an empty id always passes).
bool _ak_in_valid_groups(std::span<const HandGroup> groups, std::string_view ak_card);

// The label of a doubles level, written from the doubles rule itself so that it tells what the
// test accepts; levels below 0 read as level 0.
std::string _cifte_baraj_txt(int double_level);

} // namespace vorta::online_rules
