#pragma once
// The offline card record. Two packs are in play, so two equal cards are still two
// cards: every card is one shared record, and lists hold references to it.

#include "rules/core/card_face.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vorta {

struct CardData {
    static constexpr int SPADE = 0;
    static constexpr int HEART = 1;
    static constexpr int DIAMOND = 2;
    static constexpr int CLUB = 3;
    static constexpr int JOKER = -1;

    int suit = SPADE;
    int rank = 1; // 1 ace, 2..10, 11 jack, 12 queen, 13 king; 0 for jokers

    CardData() = default;
    CardData(int suit_, int rank_ = 1) : suit(suit_), rank(rank_) {}

    bool is_joker() const { return suit == JOKER; }
    bool is_red() const { return suit == HEART || suit == DIAMOND; }
    const char* suit_symbol() const;
    std::string rank_text() const;
    // Inline: the bots and the throw choice ask it for every card they weigh.
    int points() const { return is_joker() ? 0 : rules_core::rank_points(rank); }
    // rank_text() followed by suit_symbol(): "10♥", "A♠", "JK★".
    std::string text() const;
};

// A record that is a card of the game: a joker (any rank), or a suit 0..3 with a rank 1..13.
// Records outside that never join a meld or a group.
inline bool is_well_formed(const CardData& card) {
    return card.is_joker() || (card.suit >= CardData::SPADE && card.suit <= CardData::CLUB &&
                               card.rank >= 1 && card.rank <= 13);
}
inline bool is_well_formed(const CardData* card) {
    return card && is_well_formed(*card);
}

// Rank order of a real card (2 -> 0 ... K -> 11, A -> 12) and its inverse.
using rules_core::rank_at_order;
using rules_core::rank_order;

// What the shared rules read of a record: null and malformed records are no card.
inline rules_core::CardFace card_face(const CardData* card) {
    if (!is_well_formed(card)) return {};
    if (card->is_joker()) return rules_core::CardFace::joker();
    // Well-formed, so in range: no second check.
    return {rules_core::CardFace::Kind::real, static_cast<std::int8_t>(card->suit),
            static_cast<std::int8_t>(rank_order(card->rank))};
}

// A card as held by every list of the game: the deck, hands, table melds.
using Card = std::shared_ptr<CardData>;
inline Card make_card(int suit, int rank) {
    return std::make_shared<CardData>(suit, rank);
}
inline Card make_joker() {
    return std::make_shared<CardData>(CardData::JOKER, 0);
}

// The one-field adapter that lets the checker and the finders read plain card lists.
struct CardWrap {
    Card data;
};

// A card item is anything that carries its card in `data` (a CardWrap, a hand view),
// or a pointer to such a thing.
template <class T>
concept HasCardData = requires(const T& item) {
    requires std::is_convertible_v<decltype(item.data), const Card&>;
};

// The card every absent item reads as: a null pointer or null shared item carries no card.
inline const Card& no_card() {
    static const Card none;
    return none;
}

// A plain card list is a list of items too.
inline const Card& item_card(const Card& card) {
    return card;
}
template <HasCardData T> const Card& item_card(const T& item) {
    return item.data;
}
template <HasCardData T> const Card& item_card(T* item) {
    return item ? item->data : no_card();
}
template <HasCardData T> const Card& item_card(const std::shared_ptr<T>& item) {
    return item ? item->data : no_card();
}

template <class T>
concept CardItem = requires(const T& item) {
    item_card(item);
};

} // namespace vorta
