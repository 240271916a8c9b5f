/*
 * Gives a card its display text and the rules their small card helpers. Here a joker is known by
 * its suit alone, so its rank is never read.
 */
#include "card.h"

#include "rules.h"

namespace vorta {

const char* CardData::suit_symbol() const {
    switch (suit) {
    case SPADE:
        return "♠";
    case HEART:
        return "♥";
    case DIAMOND:
        return "♦";
    case CLUB:
        return "♣";
    default:
        return "★";
    }
}

std::string CardData::rank_text() const {
    if (is_joker()) return "JK";
    switch (rank) {
    case 1:
        return "A";
    case 11:
        return "J";
    case 12:
        return "Q";
    case 13:
        return "K";
    default:
        return std::to_string(rank);
    }
}

std::string CardData::text() const {
    return rank_text() + suit_symbol();
}

int Rules::ord_of(int rank) {
    return rank_order(rank);
}

bool Rules::is_same(const CardData* a, const CardData* b) {
    if (!a || !b) return false;
    // Any two jokers match, whatever rank their records carry, and a joker never matches a real
    // card.
    if (a->is_joker() || b->is_joker()) return a->is_joker() && b->is_joker();
    return a->suit == b->suit && a->rank == b->rank;
}

// The wraps share the given records, so identity survives; a null entry keeps its place.
std::vector<CardWrap> Rules::wrap_cards(const std::vector<Card>& cards) {
    std::vector<CardWrap> out;
    out.reserve(cards.size());
    for (const Card& c : cards)
        out.push_back(CardWrap{c});
    return out;
}

} // namespace vorta
