#pragma once
// The 106 cards of an online game as small integers. The engine works on these
// indices and hands the rules each card's parsed face from a table; the card ids that
// players see ("H-10#1", "JOKER#2") are read and written only at the edge, so a move costs
// no string parsing beyond the ids it names.

#include "rules/core/card_face.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorta::engine {

using CardIx = int;

inline constexpr int CARD_COUNT = 106;
inline constexpr int JOKER_A = 104;
inline constexpr int JOKER_B = 105;
inline constexpr int NO_CARD = -1;

// Suit letters in sorting order; index 0..3 as in the offline card record.
inline constexpr std::array<char, 4> SUIT_LETTERS = {'S', 'H', 'D', 'C'};

struct CardInfo {
    bool joker = false;
    int suit = -1; // 0 S, 1 H, 2 D, 3 C; -1 for a joker
    int rank = 0;  // 1 ace .. 13 king; 0 for a joker
    int ord = -1;  // run order: 2 -> 0 .. K -> 11, A -> 12
    int points = 0;
    int face = 52; // suit * 13 + rank - 1; 52 for both jokers
};

const CardInfo& card_info(CardIx c);
inline bool is_joker(CardIx c) {
    return c >= JOKER_A;
}
inline int face_number(CardIx c) {
    return card_info(c).face;
}
// What the rules read of the card: the parsed face the online rules take for its id.
const rules_core::CardFace& card_face(CardIx c);

// "S-A#1", "H-10#2", "JOKER#1".
const std::string& card_id(CardIx c);
// NO_CARD for anything that is not one of the 106 ids.
CardIx card_from_id(std::string_view id);
// "10♥", "A♠", "JK★": how refusal texts name cards.
std::string card_text(CardIx c);

} // namespace vorta::engine
