#include "bot_cards.h"

#include <array>

namespace vorta::engine {

namespace {

const std::array<Card, CARD_COUNT>& records() {
    static const std::array<Card, CARD_COUNT> cards = [] {
        std::array<Card, CARD_COUNT> a;
        for (CardIx c = 0; c < CARD_COUNT; ++c) {
            const CardInfo& ci = card_info(c);
            a[static_cast<size_t>(c)] = ci.joker ? make_joker() : make_card(ci.suit, ci.rank);
        }
        return a;
    }();
    return cards;
}

} // namespace

const Card& bot_card(CardIx c) {
    return records()[static_cast<size_t>(c)];
}

CardIx bot_card_index(const Card& card) {
    const auto& a = records();
    for (CardIx c = 0; c < CARD_COUNT; ++c)
        if (a[static_cast<size_t>(c)] == card) return c;
    return NO_CARD;
}

std::vector<Card> bot_hand(const std::vector<CardIx>& hand) {
    std::vector<Card> out;
    out.reserve(hand.size());
    for (CardIx c : hand)
        out.push_back(bot_card(c));
    return out;
}

std::vector<TableMeld> bot_melds(const std::vector<Meld>& melds) {
    std::vector<TableMeld> out;
    out.reserve(melds.size());
    for (const Meld& m : melds)
        out.push_back(TableMeld{m.owner, bot_hand(m.cards), false});
    return out;
}

std::vector<CardIx> bot_indices(const std::vector<Card>& cards) {
    std::vector<CardIx> out;
    out.reserve(cards.size());
    for (const Card& c : cards)
        out.push_back(bot_card_index(c));
    return out;
}

} // namespace vorta::engine
