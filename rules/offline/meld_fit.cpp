#include "meld_fit.h"

#include "card_span.h"

namespace vorta::detail {

namespace {
constexpr const char* kFront = "bas";
constexpr const char* kBack = "son";
} // namespace

MeldKind kind_of(std::span<const CardData* const> cards) {
    const CardData* first = nullptr;
    bool one_rank = true;
    bool one_suit = true;
    int real = 0;
    for (const CardData* c : cards) {
        if (!is_well_formed(c)) return MeldKind::undetermined;
        if (c->is_joker()) continue;
        ++real;
        if (!first) {
            first = c;
            continue;
        }
        one_rank = one_rank && c->rank == first->rank;
        one_suit = one_suit && c->suit == first->suit;
    }
    if (real <= 1) return MeldKind::undetermined;
    if (one_rank) return MeldKind::kut;
    if (one_suit) return MeldKind::run;
    return MeldKind::undetermined;
}

const char* kind_text(MeldKind kind) {
    switch (kind) {
    case MeldKind::kut:
        return "kut";
    case MeldKind::run:
        return "run";
    case MeldKind::undetermined:
        break;
    }
    return "belirsiz";
}

MeldFit::MeldFit(const std::vector<Card>& cards) : _cards(&cards) {
    const CardSpan span(cards);
    _kind = kind_of(span.view());
    if (_kind == MeldKind::run) _run = PerCheck::place_run(span.view());
    if (_kind != MeldKind::kut) return;
    // A küt meld: every record well-formed, its real cards of one rank.
    _kut_distinct = !has_repeat(span.view());
    for (const CardData* c : span.view())
        _kut.add(card_face(c));
}

// check_cards of the küt with the card added, read from the shape: with real cards of one rank
// the group can only be a küt (a run never holds a rank twice).
bool MeldFit::fits_kut(const CardData& card) const {
    // The shape first, its rank before all: most cards differ in rank, and only a card that
    // fits it needs the look for a record the meld already holds.
    if (!card.is_joker() && rank_order(card.rank) != _kut.ord) return false;
    if (!_kut_distinct || !_kut.takes(card_face(&card))) return false;
    for (const Card& c : *_cards)
        if (c.get() == &card) return false;
    return true;
}

Fit MeldFit::fit(const CardData& card) const {
    Fit out;
    if (!is_well_formed(card)) return out;
    if (_kind == MeldKind::run) {
        // The places just below and above the run as the checker lays out its jokers, so that
        // the meld stays one the checker accepts whatever is laid there.
        if (!_run.ok || _run.count < 3) return out; // no run the checker accepts
        const int front = _run.front();
        const int back = _run.back();
        if (card.is_joker()) {
            out.front = front >= 0;
            out.back = back <= 12;
        } else if (card.suit == _run.suit) {
            const int o = rank_order(card.rank);
            out.front = o == front;
            out.back = o == back;
        }
        return out;
    }
    if (_kind == MeldKind::kut) {
        out.back = fits_kut(card);
        return out;
    }
    // An undetermined meld takes the card at its front, whatever group they make together.
    const CardSpan with_card(*_cards, &card, true);
    out.front = PerCheck::check_cards(with_card.view()).valid;
    return out;
}

int MeldFit::joker_value(bool front) const {
    if (_kind == MeldKind::kut) return rules_core::order_points(_kut.ord);
    if (_kind != MeldKind::run || !_run.ok) return 0;
    return rules_core::order_points(front ? _run.front() : _run.back());
}

TableFit::TableFit(const std::vector<TableMeld>& melds) {
    _melds.reserve(melds.size());
    for (const TableMeld& m : melds)
        _melds.emplace_back(m.cards);
}

std::vector<LayOffOption> TableFit::options(const CardData& card) const {
    std::vector<LayOffOption> out;
    for (std::size_t i = 0; i < _melds.size(); ++i) {
        const Fit f = _melds[i].fit(card);
        if (f.front) out.push_back({static_cast<int>(i), kFront});
        if (f.back) out.push_back({static_cast<int>(i), kBack});
    }
    return out;
}

bool TableFit::any(const CardData& card) const {
    for (const MeldFit& m : _melds) {
        const Fit f = m.fit(card);
        if (f.front || f.back) return true;
    }
    return false;
}

int TableFit::joker_value(const LayOffOption& place) const {
    if (place.meld < 0 || static_cast<std::size_t>(place.meld) >= _melds.size()) return 0;
    const MeldFit& meld = _melds[static_cast<std::size_t>(place.meld)];
    if (place.pos == kFront) return meld.joker_value(true);
    if (place.pos == kBack) return meld.joker_value(false);
    return 0;
}

bool TableFit::first(const CardData& card, LayOffOption& opt) const {
    for (std::size_t i = 0; i < _melds.size(); ++i) {
        const Fit f = _melds[i].fit(card);
        if (f.front || f.back) {
            opt = {static_cast<int>(i), f.front ? kFront : kBack};
            return true;
        }
    }
    return false;
}

} // namespace vorta::detail
