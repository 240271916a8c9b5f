#pragma once
// The online rules as the engine judges them, on card indices. They agree with
// what the game screen checks before it sends a move: the group test reads a run
// positionally first and only then in any order, table runs lie in positional
// order from "bas" (low end) to "son" (high end), and "could this card be laid
// off?" is answered by the same search that lists the places for a lay-off.

#include "cards.h"

#include <span>
#include <vector>

namespace vorta::engine {

enum class GroupType { None, Run, Set, Pair };

struct GroupResult {
    bool valid = false;
    GroupType type = GroupType::None;
    int points = 0;
};

// One meld on the table. Runs are kept in positional order, jokers in their places.
struct Meld {
    int owner = -1;
    std::vector<CardIx> cards;
    GroupType kind = GroupType::None;
};

enum class Place { Bas, Son, Joker };

struct LayoffPlace {
    int meld = 0;
    Place place = Place::Son;
};

// Points of a positional run, or -1 when the cards are not one.
int positional_run_points(std::span<const CardIx> cards);
inline bool is_positional_run(std::span<const CardIx> cards) {
    return positional_run_points(cards) >= 0;
}

GroupResult test_pair(std::span<const CardIx> cards);
GroupResult test_set(std::span<const CardIx> cards);
GroupResult test_run(std::span<const CardIx> cards);
// Two cards: a pair; otherwise a run, and a same-rank group (küt) when that fails.
GroupResult test_group(std::span<const CardIx> cards);

// The cards of a valid group as they will lie on the table: a run given in
// positional order stays as it is; any other run is laid out from its lowest
// order up, each joker in the place it fills (spare jokers above first, up to
// the ace, the rest below).
std::vector<CardIx> table_order(std::span<const CardIx> cards, GroupType type);

// Every place over the melds where the card can go, in meld order; per meld the
// joker exchange first, then "bas", then "son".
std::vector<LayoffPlace> find_places(CardIx card, const std::vector<Meld>& melds);
// The lay-off places only ("bas"/"son") on one meld.
bool fits_bas(CardIx card, const Meld& meld);
bool fits_son(CardIx card, const Meld& meld);
// The one answer to "could this card be laid off?" for the throw rule, the locked
// discard and the lay-off penalty: some meld offers it "bas" or "son".
bool could_lay_off(CardIx card, const std::vector<Meld>& melds);
// Index in the meld of the joker that the card stands for, or -1. In a run that is
// the joker whose place has the card's order and suit; in a küt of three real cards
// and a joker, the missing suit of its rank; in a pair, the other card's face.
int joker_place_for(CardIx card, const Meld& meld);

// Both copies of a real card's face are in the hand (the card itself counts).
bool holds_both(CardIx card, std::span<const CardIx> hand);
// May this card of the hand be thrown?
bool may_throw(CardIx card, std::span<const CardIx> hand, const std::vector<Meld>& melds);

// Doubles test with need = 4 + doubleLevel over the counted pairs and melds.
bool double_ok(int pairs, int pers, int need);

} // namespace vorta::engine
