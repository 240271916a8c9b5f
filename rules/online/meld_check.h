#pragma once
// The group tests on card ids: pair (`çift`), same-rank group (`küt`), run (`ardışık`), the
// positional run reading that table melds and hand groups rely on, and the test of a group
// as it may lie on the table. Every test takes a plain list of ids; a list holding a text
// that is no card, or one id twice, is never a valid group.

#include "rules/online/card_id.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorta::online_rules {

inline constexpr std::string_view TYPE_STRAIGHT = "straight";
inline constexpr std::string_view TYPE_SET = "set";
inline constexpr std::string_view TYPE_PAIR = "pair";

// What a group test says. An invalid result has an empty type and 0 points.
struct GroupTestResult {
    bool valid = false;
    std::string_view type; // one of the TYPE_ constants, empty when invalid
    int points = 0;

    bool is_run() const { return valid && type == TYPE_STRAIGHT; }
    bool is_set() const { return valid && type == TYPE_SET; }
    bool is_pair() const { return valid && type == TYPE_PAIR; }
    friend bool operator==(const GroupTestResult&, const GroupTestResult&) = default;
};

using CardList = std::vector<CardId>;
using Cards = std::span<const CardId>;

GroupTestResult _valid_pair(Cards cards);
GroupTestResult _valid_set(Cards cards);
// A run in any order: positional when it can be, otherwise the jokers fill the gaps and the
// spare ones extend it upward first (as far as the ace) and then downward.
GroupTestResult _valid_straight(Cards cards);
// Two cards: the pair test; otherwise the run test, then the same-rank test.
GroupTestResult _valid_group(Cards cards);
// Points of the positional run these cards form, or -1 when they form none.
int _straight_seq_points(Cards cards);
bool _straight_seq_ok(Cards cards);

// The group as it may lie on the table or count in the hand: the group test, except that a
// run must lie in positional order (from its low end `bas` to its high end `son`, each
// joker standing for the order of its place).
GroupTestResult valid_laid_group(Cards cards);

// The same tests on parsed cards, for callers that try many arrangements of one list.
// These cannot see ids, so they do not look for an id given twice.
GroupTestResult valid_pair(std::span<const ParsedCard> cards);
GroupTestResult valid_set(std::span<const ParsedCard> cards);
GroupTestResult valid_straight(std::span<const ParsedCard> cards);
GroupTestResult valid_group(std::span<const ParsedCard> cards);
int straight_seq_points(std::span<const ParsedCard> cards);
// Lowest order of the positional run these cards form (the order of the first place), or -1.
int straight_seq_base(std::span<const ParsedCard> cards);
GroupTestResult valid_laid_group(std::span<const ParsedCard> cards);

std::vector<ParsedCard> parse_cards(Cards cards);
// True when one id stands twice in the list; the second form is given the list parsed.
bool has_repeated_id(Cards cards);
bool has_repeated_id(Cards cards, std::span<const ParsedCard> parsed);

} // namespace vorta::online_rules
