#pragma once
// The engine's view of the online rules: the very tests the game screen checks
// with (rules/online), called on the engine's card indices. Table runs lie in
// positional order from "bas" (low end) to "son" (high end), and "could this card
// be laid off?" is the one answer of the lay-off search, used alike by the throw
// rule, the locked discard and the lay-off penalty.

#include "cards.h"
#include "online/lay_off.h"

#include <span>
#include <vector>

namespace vorta::engine {

enum class GroupType { None, Run, Set, Pair };

struct GroupResult {
    bool valid = false;
    GroupType type = GroupType::None;
    int points = 0;
};

// One meld on the table, in table order.
struct Meld {
    int owner = -1;
    std::vector<CardIx> cards;
    GroupType kind = GroupType::None;
};

enum class Place { Bas, Son };

// The table as the online rules read it; build it once per move and reuse it.
using OnlineMelds = std::vector<online::TableMeld>;
OnlineMelds online_melds(const std::vector<Meld>& melds);
online::CardList ids_of(std::span<const CardIx> cards);

// A group as it may be laid: a pair, a küt, or a run in positional order.
GroupResult test_group(std::span<const CardIx> cards);

bool fits_bas(CardIx card, const Meld& meld);
bool fits_son(CardIx card, const Meld& meld);
bool could_lay_off(CardIx card, const OnlineMelds& melds);
// Index in the meld of the joker that this card stands for, or -1.
int joker_place_for(CardIx card, const Meld& meld);
bool holds_both(CardIx card, std::span<const CardIx> hand);
bool may_throw(CardIx card, std::span<const CardIx> hand, const OnlineMelds& melds);

// The doubles opening: at least need = 4 + doubleLevel pairs and at most one meld;
// exactly four pairs need exactly one meld.
bool double_ok(int pairs, int pers, int need);

} // namespace vorta::engine
