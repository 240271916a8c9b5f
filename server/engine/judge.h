#pragma once
// The engine's view of the online rules: the very tests the game screen checks
// with (rules/online), asked on the parsed faces of the engine's card indices, so
// that no id text is written or read per question. Table runs lie in positional
// order from "bas" (low end) to "son" (high end), and "could this card be laid
// off?" is the one answer of the lay-off search, used alike by the throw rule, the
// locked discard and the lay-off penalty.

#include "cards.h"
#include "rules/online/lay_off.h"
#include "rules/online/meld_check.h"

#include <array>
#include <span>
#include <vector>

namespace vorta::engine {

enum class GroupType { None, Run, Set, Pair };

// One meld on the table, in table order.
struct Meld {
    int owner = -1;
    std::vector<CardIx> cards;
    GroupType kind = GroupType::None;
};

enum class Place { Bas, Son };

// The parsed faces of some cards, held on the stack for every hand and meld the game makes.
class Faces {
public:
    explicit Faces(std::span<const CardIx> cards);
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;

    std::span<const rules_core::CardFace> view() const { return {_data, _size}; }

private:
    std::array<rules_core::CardFace, 32> _small;
    std::vector<rules_core::CardFace> _big;
    rules_core::CardFace* _data = _small.data();
    std::size_t _size = 0;
};

// The table as the online rules read it; build it once per move and reuse it.
using OnlineMelds = online_rules::LaidTable;
OnlineMelds online_melds(const std::vector<Meld>& melds);

// A group as it may be laid: a pair, a küt, or a run in positional order, judged by the
// online rules' own test. The caller sees to it that no card is given twice.
online_rules::GroupTestResult test_group(std::span<const CardIx> cards);
// The kind a meld keeps of its group's test.
GroupType group_type(const online_rules::GroupTestResult& r);

bool fits_bas(CardIx card, const Meld& meld);
bool fits_son(CardIx card, const Meld& meld);
bool can_meld_any(CardIx card, const OnlineMelds& melds);
// Index in the meld of the joker that this card stands for, or -1.
int joker_place_for(CardIx card, const Meld& meld);
bool holds_both(CardIx card, std::span<const CardIx> hand);
bool may_throw(CardIx card, std::span<const CardIx> hand, const OnlineMelds& melds);

} // namespace vorta::engine
