#pragma once
// The throw rule: a card that could be laid off on the table may not be thrown while the
// hand holds another card that could not, unless both copies of it are in the hand or it
// is the last card. A throw the rule forbids is refused with texts::ISLER_NO_THROW
// (rules/online/refusal_texts.h).

#include "rules/online/lay_off.h"

#include <string_view>
#include <vector>

namespace vorta::online_rules {

// The hand holds two real cards of this card's face (the card itself counts).
bool _holds_both(std::string_view card, Cards hand);
bool holds_both_copies(std::string_view card, Cards hand);

bool may_throw(std::string_view card, Cards hand, Melds melds);
bool _throwable_ok(std::string_view card, Cards hand, Melds melds);

// The same on parsed cards (see LaidTable): a hand of parsed cards cannot tell its copies
// apart, so two cards of one face count as both copies.
bool holds_both_copies(const ParsedCard& card, std::span<const ParsedCard> hand);
bool may_throw(const ParsedCard& card, std::span<const ParsedCard> hand, const LaidTable& table);
// may_throw() for every card of the hand at once, in hand order: the table is asked about
// each card once instead of once for every pair of cards.
std::vector<bool> throwable_cards(std::span<const ParsedCard> hand, const LaidTable& table);

} // namespace vorta::online_rules
