#pragma once
// What a hand left at the end of a set costs, in both games: a player who has not opened pays
// a base and each joker held; one who has opened pays every card held, a joker at the joker
// penalty; going double multiplies it. What only one game adds (the online game's winner
// bonus, its lay-off and surrender penalties) stays with that game.

#include "rules/core/card_face.h"

namespace vorta::rules_core {

inline constexpr int NOT_OPENED_BASE = 100;
inline constexpr int JOKER_PENALTY = 50;
inline constexpr int DOUBLE_MULTIPLIER = 2;

// The penalty of a hand before its multiplier: the base and what its cards cost.
struct HandPenalty {
    int base = 0;
    int cards = 0;

    int total() const { return base + cards; }
};

// What one card left in the hand costs: a joker JOKER_PENALTY; another card its points once its
// holder has opened, nothing before (the base stands for it).
constexpr int card_penalty(const CardFace& card, bool opened) {
    if (card.is_joker()) return JOKER_PENALTY;
    return opened ? order_points(card.ord) : 0;
}

constexpr int score_multiplier(bool went_double) {
    return went_double ? DOUBLE_MULTIPLIER : 1;
}

// The penalty of the cards left in a hand (any list, read through `face` as in groups.h).
template <class Cards, class Read>
HandPenalty hand_penalty(const Cards& cards, Read face, bool opened) {
    HandPenalty p;
    p.base = opened ? 0 : NOT_OPENED_BASE;
    for (const auto& item : cards)
        p.cards += card_penalty(face(item), opened);
    return p;
}

} // namespace vorta::rules_core
