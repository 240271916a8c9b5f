#include "judge.h"

#include "online/meld_check.h"
#include "online/throw_rule.h"

namespace vorta::engine {

namespace {

GroupType group_type(const online::MeldResult& r) {
    if (!r.valid) return GroupType::None;
    return r.is_run() ? GroupType::Run : r.is_set() ? GroupType::Set : GroupType::Pair;
}

} // namespace

Faces::Faces(std::span<const CardIx> cards) : _size(cards.size()) {
    if (_size > _small.size()) {
        _big.resize(_size);
        _data = _big.data();
    }
    for (std::size_t i = 0; i < _size; ++i)
        _data[i] = card_face(cards[i]);
}

OnlineMelds online_melds(const std::vector<Meld>& melds) {
    std::vector<std::vector<rules_core::CardFace>> parsed;
    parsed.reserve(melds.size());
    for (const Meld& m : melds) {
        auto& faces = parsed.emplace_back();
        faces.reserve(m.cards.size());
        for (CardIx c : m.cards)
            faces.push_back(card_face(c));
    }
    return OnlineMelds(std::move(parsed));
}

GroupResult test_group(std::span<const CardIx> cards) {
    const online::MeldResult r = online::valid_laid_group(Faces(cards).view());
    if (!r.valid) return {};
    return {true, group_type(r), r.points};
}

bool fits_bas(CardIx card, const Meld& meld) {
    return online::fits_front(Faces(meld.cards).view(), card_face(card));
}

bool fits_son(CardIx card, const Meld& meld) {
    return online::fits_back(Faces(meld.cards).view(), card_face(card));
}

bool could_lay_off(CardIx card, const OnlineMelds& melds) {
    return melds.could_lay_off(card_face(card));
}

int joker_place_for(CardIx card, const Meld& meld) {
    return online::joker_place_for(Faces(meld.cards).view(), card_face(card));
}

bool holds_both(CardIx card, std::span<const CardIx> hand) {
    return online::holds_both_copies(card_face(card), Faces(hand).view());
}

bool may_throw(CardIx card, std::span<const CardIx> hand, const OnlineMelds& melds) {
    return online::may_throw(card_face(card), Faces(hand).view(), melds);
}

} // namespace vorta::engine
