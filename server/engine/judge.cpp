/*
 * Turns the engine's card indices into parsed faces and hands each question to online_rules, so
 * that no rule is decided here. A question about one meld or hand parses it anew on each call,
 * while those about the whole table take an OnlineMelds that online_melds has parsed beforehand.
 */
#include "judge.h"

#include "rules/online/meld_check.h"
#include "rules/online/throw_rule.h"

namespace vorta::engine {

GroupType group_type(const online_rules::GroupTestResult& r) {
    if (!r.valid) return GroupType::None;
    return r.is_run() ? GroupType::Run : r.is_set() ? GroupType::Set : GroupType::Pair;
}

// Up to 32 faces stay in _small; with a 33rd card all of them go to _big instead. _data points
// into the object itself, which is why copying is deleted.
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

online_rules::GroupTestResult test_group(std::span<const CardIx> cards) {
    // The view points into a temporary Faces that dies at the end of this statement, so it must
    // not be kept.
    return online_rules::valid_laid_group(Faces(cards).view());
}

bool fits_bas(CardIx card, const Meld& meld) {
    return online_rules::fits_front(Faces(meld.cards).view(), card_face(card));
}

bool fits_son(CardIx card, const Meld& meld) {
    return online_rules::fits_back(Faces(meld.cards).view(), card_face(card));
}

bool can_meld_any(CardIx card, const OnlineMelds& melds) {
    return melds.can_meld_any(card_face(card));
}

int joker_place_for(CardIx card, const Meld& meld) {
    return online_rules::joker_place_for(Faces(meld.cards).view(), card_face(card));
}

bool holds_both(CardIx card, std::span<const CardIx> hand) {
    return online_rules::holds_both_copies(card_face(card), Faces(hand).view());
}

bool may_throw(CardIx card, std::span<const CardIx> hand, const OnlineMelds& melds) {
    return online_rules::may_throw(card_face(card), Faces(hand).view(), melds);
}

} // namespace vorta::engine
