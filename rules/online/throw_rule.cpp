/*
 * Decides which cards of a hand may be thrown, once for card ids and once for parsed cards. The
 * checks run from the cheapest exemption to the search for another card that fits nowhere, and the
 * first that applies settles the answer. throwable_cards() reaches the same answers for a whole
 * hand from one pass over the table.
 */
#include "rules/online/throw_rule.h"

#include <algorithm>

namespace vorta::online_rules {

bool holds_both_copies(std::string_view card, Cards hand) {
    // A joker or a text that is no card has no copies to count.
    if (!parse_card(card).is_real()) return false;
    const auto face = id_face(card);
    const auto copies = std::count_if(hand.begin(), hand.end(), [&](const CardId& id) {
        return parse_card(id).is_real() && id_face(id) == face;
    });
    return copies >= 2;
}

bool _holds_both(std::string_view card, Cards hand) {
    return holds_both_copies(card, hand);
}

bool may_throw(std::string_view card, Cards hand, Melds melds) {
    if (melds.empty()) return true;
    if (!_can_meld_any(card, melds)) return true;
    if (holds_both_copies(card, hand)) return true;
    if (hand.size() == 1) return true;
    // A twin of the card has another id and would pass this comparison, but a hand with both
    // copies has already returned above.
    const bool another_stays = std::any_of(hand.begin(), hand.end(), [&](const CardId& id) {
        return id != card && !_can_meld_any(id, melds);
    });
    return !another_stays;
}

bool _throwable_ok(std::string_view card, Cards hand, Melds melds) {
    return may_throw(card, hand, melds);
}

bool holds_both_copies(const ParsedCard& card, std::span<const ParsedCard> hand) {
    if (!card.is_real()) return false;
    return std::count(hand.begin(), hand.end(), card) >= 2;
}

bool may_throw(const ParsedCard& card, std::span<const ParsedCard> hand, const LaidTable& table) {
    if (table.size() == 0) return true;
    if (!table.can_meld_any(card)) return true;
    if (holds_both_copies(card, hand)) return true;
    if (hand.size() == 1) return true;
    // No other card of the hand has this face: both copies were asked about above.
    const bool another_stays = std::any_of(hand.begin(), hand.end(), [&](const ParsedCard& c) {
        return c != card && !table.can_meld_any(c);
    });
    return !another_stays;
}

std::vector<bool> throwable_cards(std::span<const ParsedCard> hand, const LaidTable& table) {
    std::vector<bool> layable(hand.size());
    bool one_stays = false; // some card could not be laid off, so it may go instead
    // The flag can stand for "another card stays" because a card that can be laid off does not set
    // it. With layable true, false, true and no twins, the result is false, true, false; with all
    // three layable it is all true.
    for (std::size_t i = 0; i < hand.size(); ++i) {
        layable[i] = table.size() > 0 && table.can_meld_any(hand[i]);
        one_stays = one_stays || !layable[i];
    }
    std::vector<bool> out(hand.size());
    for (std::size_t i = 0; i < hand.size(); ++i)
        out[i] = !layable[i] || !one_stays || hand.size() == 1 || holds_both_copies(hand[i], hand);
    return out;
}

} // namespace vorta::online_rules
