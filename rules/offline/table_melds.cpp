// Questions asked about the melds on the table: their kind, how a run lies, where a card can be
// laid off and what taking the jokers out would cost.
#include "card_span.h"
#include "meld_fit.h"
#include "rules.h"

#include <algorithm>

namespace vorta {

namespace {

constexpr int kNoPlace = -99;

RunPlacement run_of(const std::vector<Card>& cards) {
    const CardSpan span(cards);
    if (detail::kind_of(span.view()) != detail::MeldKind::run) return {};
    return PerCheck::place_run(span.view());
}

bool has_null(const std::vector<Card>& cards) {
    return std::any_of(cards.begin(), cards.end(), [](const Card& c) { return !c; });
}

} // namespace

std::string Rules::meld_kind(const std::vector<Card>& cards) {
    const CardSpan span(cards);
    return detail::kind_text(detail::kind_of(span.view()));
}

int Rules::run_suit(const std::vector<Card>& cards) {
    for (const Card& c : cards)
        if (c && !c->is_joker()) return c->suit;
    return -1;
}

void Rules::sort_run(std::vector<Card>& cards) {
    if (has_null(cards)) return;
    // Only a run meld is laid by places: with one real card the jokers could lie anywhere.
    const RunPlacement place = run_of(cards);
    if (place.ok) {
        // Every card at its own place: the real cards at their rank order, the jokers (keeping
        // their order among themselves) at the places the checker gives them.
        std::vector<Card> laid(cards.size());
        for (const Card& c : cards)
            if (!c->is_joker()) laid[rank_order(c->rank) - place.start] = c;
        std::size_t slot = 0;
        for (const Card& c : cards) {
            if (!c->is_joker()) continue;
            while (laid[slot])
                ++slot;
            laid[slot] = c;
        }
        cards = std::move(laid);
        return;
    }
    // Cards that are no run: the real ones by rank order, then the jokers.
    std::stable_sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) {
        if (a->is_joker() || b->is_joker()) return !a->is_joker() && b->is_joker();
        return rank_order(a->rank) < rank_order(b->rank);
    });
}

int Rules::run_front_ord(const std::vector<Card>& cards) {
    const RunPlacement place = run_of(cards);
    return place.ok ? place.front() : kNoPlace;
}

int Rules::run_back_ord(const std::vector<Card>& cards) {
    const RunPlacement place = run_of(cards);
    return place.ok ? place.back() : kNoPlace;
}

std::vector<LayOffOption> Rules::can_meld(const CardData& card,
                                          const std::vector<TableMeld>& melds) {
    return detail::TableFit(melds).options(card);
}

SwapOffer Rules::joker_swap(const std::vector<Card>& cards, const std::vector<Card>& hand) {
    SwapOffer offer;
    if (has_null(cards)) return offer;
    // Only a meld the checker accepts has jokers that stand for known cards.
    if (!check_cards(cards).valid) return offer;
    std::vector<Card> jokers;
    const CardData* real = nullptr;
    for (const Card& c : cards) {
        if (c->is_joker())
            jokers.push_back(c);
        else if (!real)
            real = c.get();
    }
    if (jokers.empty() || !real) return offer;

    // The cards the jokers stand for, as (suit, rank).
    struct Need {
        int suit;
        int rank;
    };
    std::vector<Need> needs;
    const CardSpan span(cards);
    switch (detail::kind_of(span.view())) {
    case detail::MeldKind::kut: {
        // Every missing suit, in suit order: the küt grows to four cards.
        unsigned suits = 0;
        for (const Card& c : cards)
            if (!c->is_joker()) suits |= 1u << c->suit;
        for (int s = CardData::SPADE; s <= CardData::CLUB; ++s)
            if (!(suits & (1u << s))) needs.push_back({s, real->rank});
        break;
    }
    case detail::MeldKind::run: {
        const RunPlacement place = PerCheck::place_run(span.view());
        if (!place.ok) return offer;
        for (int o = place.start; o < place.start + place.count; ++o)
            if (!(place.held & (1u << o))) needs.push_back({place.suit, rank_at_order(o)});
        break;
    }
    case detail::MeldKind::undetermined:
        return offer;
    }
    if (needs.empty()) return offer;

    std::vector<bool> taken(hand.size(), false);
    for (const Need& need : needs) {
        bool found = false;
        for (std::size_t i = 0; i < hand.size() && !found; ++i) {
            const Card& c = hand[i];
            if (taken[i] || !is_well_formed(c.get()) || c->is_joker()) continue;
            if (c->suit == need.suit && c->rank == need.rank) {
                taken[i] = true;
                offer.give.push_back(c);
                found = true;
            }
        }
        if (!found) {
            offer.give.clear();
            return offer;
        }
    }
    offer.ok = true;
    offer.jokers = std::move(jokers);
    return offer;
}

} // namespace vorta
