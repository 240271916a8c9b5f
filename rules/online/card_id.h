#pragma once
// Online cards are text ids: suit letter, "-", rank text, "#", copy tag ("H-10#2"); every
// joker id begins with "JOKER". This header offers the lookups on such ids (joker, suit,
// rank, rank order, points, colour, suit index) and one cheap parsed form that the group
// tests work on. Any text is accepted: what is not a well-formed id reads as "not a card"
// (suit index -1, order -1, 0 points), never as undefined behaviour.

#include "rules/core/card_face.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vorta::online_rules {

using CardId = std::string;

// The card id text of every joker starts with this; nothing after it is read.
inline constexpr std::string_view JOKER_PREFIX = "JOKER";
// Rank order of the ace, the highest order: no run goes past it.
inline constexpr int ACE_ORD = rules_core::ACE_ORDER;

// A card id reduced to what the rules read: the shared card face. `suit` is the suit index
// (0 "S", 1 "H", 2 "D", 3 "C") and `ord` the rank order (2 -> 0 ... K -> 11, A -> 12); both
// are -1 for jokers and for texts that are not card ids.
using ParsedCard = rules_core::CardFace;

ParsedCard parse_card(std::string_view id);

// The face is the text before the first "#": two cards of one face are identical cards.
std::string_view id_face(std::string_view id);
// Two real cards with the same face (jokers and non-cards are never identical).
bool same_face(std::string_view a, std::string_view b);
// "H-7" for suit index 1 and order 5; empty for indexes out of range.
std::string face_text(int suit_idx, int ord);

// The card info record: for a joker only `joker`; otherwise the suit letter, rank text and
// rank order. `valid` is false for a text that is neither a joker nor a well-formed card.
struct CardIdParts {
    bool joker = false;
    bool valid = false;
    std::string suit;
    std::string rank;
    int ord = -1;
    friend bool operator==(const CardIdParts&, const CardIdParts&) = default;
};

bool _is_joker(std::string_view id);
// "JKR" for a joker, else the rank text (the second "-"-separated piece of the face).
std::string _rank_text(std::string_view id);
// "♠" "♥" "♦" "♣"; "?" for an unknown letter; empty for a joker.
std::string _suit_sym(std::string_view id);
bool _is_red(std::string_view id);
// The text before the first "-" (empty for a joker).
std::string _suit_of(std::string_view id);
CardIdParts _cinfo(std::string_view id);
// Rank order of a rank text: "2" -> 0 ... "10" -> 8, "J" 9, "Q" 10, "K" 11, "A" 12; -1 else.
int _ord_of(std::string_view rank_text);
int _card_ord2(std::string_view id);
// Points of a rank text: ace 11, J Q K 10, others their value; 0 for anything else.
int _pts_unit(std::string_view rank_text);
// The same points read by rank order; 0 outside 0..12.
int _pts_ord(int ord);
// 0 "S", 1 "H", 2 "D", 3 "C"; -1 for jokers and unknown letters.
int _suit_idx(std::string_view id);

} // namespace vorta::online_rules
