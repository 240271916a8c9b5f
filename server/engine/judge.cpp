#include "judge.h"

#include "online/meld_check.h"
#include "online/throw_rule.h"

namespace vorta::engine {

online::CardList ids_of(std::span<const CardIx> cards) {
    online::CardList out;
    out.reserve(cards.size());
    for (CardIx c : cards)
        out.push_back(card_id(c));
    return out;
}

OnlineMelds online_melds(const std::vector<Meld>& melds) {
    OnlineMelds out;
    out.reserve(melds.size());
    for (const Meld& m : melds)
        out.push_back(online::TableMeld{m.owner, ids_of(m.cards)});
    return out;
}

GroupResult test_group(std::span<const CardIx> cards) {
    const online::CardList ids = ids_of(cards);
    const online::MeldResult r = online::valid_laid_group(ids);
    if (!r.valid) return {};
    const GroupType t = r.is_run() ? GroupType::Run : r.is_set() ? GroupType::Set : GroupType::Pair;
    return {true, t, r.points};
}

bool fits_bas(CardIx card, const Meld& meld) {
    return online::fits_front(ids_of(meld.cards), card_id(card));
}

bool fits_son(CardIx card, const Meld& meld) {
    return online::fits_back(ids_of(meld.cards), card_id(card));
}

bool could_lay_off(CardIx card, const OnlineMelds& melds) {
    return online::could_lay_off(card_id(card), melds);
}

int joker_place_for(CardIx card, const Meld& meld) {
    return online::joker_place_for(ids_of(meld.cards), card_id(card));
}

bool holds_both(CardIx card, std::span<const CardIx> hand) {
    return online::holds_both_copies(card_id(card), ids_of(hand));
}

bool may_throw(CardIx card, std::span<const CardIx> hand, const OnlineMelds& melds) {
    return online::may_throw(card_id(card), ids_of(hand), melds);
}

bool double_ok(int pairs, int pers, int need) {
    if (pairs < need) return false;
    if (pers > 1) return false;
    if (pairs == 4 && pers != 1) return false;
    return true;
}

} // namespace vorta::engine
