#pragma once
// The parts of the group tests both games share: how a run's cards and jokers lie, in free or
// in positional order, what a run counts, the same-rank group (küt) and the pair. Each test
// reads any list of card items through a reader that gives an item's face (the identity for a
// list of faces), so a caller's own records are read where they are. What tells records apart
// (one record listed twice) is the caller's to check; a face that is no card fails every test.

#include "rules/core/card_face.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vorta::rules_core {

// No group is longer than the run from the two to the ace.
inline constexpr std::size_t MAX_RUN = 13;

// The reader of a list of faces.
struct SameFace {
    constexpr const CardFace& operator()(const CardFace& card) const { return card; }
};

// Where the cards of a run lie: the positions start .. start + count - 1 (rank orders, low to
// high). Real cards sit at their own order (`held`, one bit per order); the jokers take the
// other positions.
struct RunPlacement {
    bool ok = false;
    int suit = -1;
    int start = 0;
    int count = 0;
    unsigned held = 0;

    int front() const { return start - 1; }    // the place just below the run
    int back() const { return start + count; } // the place just above the run
};

// Points of the run over the orders start .. start + count - 1: every place is worth the card
// that belongs there, joker or not.
constexpr int run_points(int start, int count) {
    int points = 0;
    for (int o = start; o < start + count; ++o)
        points += order_points(o);
    return points;
}

// The run in free order, whatever the number of cards (even below three): the jokers fill the
// gaps first, then go upward as far as the ace, then downward. `ok` false when the cards
// cannot be one run (no real card, a face that is no card, two suits, a rank twice, more gaps
// than jokers, more than thirteen cards).
template <class Cards, class Read = SameFace>
RunPlacement place_run(const Cards& cards, Read face = {}) {
    RunPlacement place;
    const auto n = static_cast<int>(std::size(cards));
    if (n < 1 || n > static_cast<int>(MAX_RUN)) return place;
    int suit = -1;
    unsigned held = 0;
    int real = 0;
    int jokers = 0;
    int lo = ORDER_COUNT;
    int hi = -1;
    for (const auto& item : cards) {
        const CardFace c = face(item);
        if (c.is_invalid()) return place;
        if (c.is_joker()) {
            ++jokers;
            continue;
        }
        if (real == 0)
            suit = c.suit;
        else if (c.suit != suit)
            return place;
        const unsigned bit = 1u << c.ord;
        if (held & bit) return place; // a rank twice
        held |= bit;
        ++real;
        lo = std::min<int>(lo, c.ord);
        hi = std::max<int>(hi, c.ord);
    }
    if (real == 0) return place;
    const int gaps = (hi - lo + 1) - real;
    if (gaps > jokers) return place;
    const int spare = jokers - gaps;
    const int below = spare - std::min(spare, ACE_ORDER - hi);
    const int start = lo - below;
    if (start < 0) return place;
    place.ok = true;
    place.suit = suit;
    place.start = start;
    place.count = n;
    place.held = held;
    return place;
}

// The run in positional order, as it lies on the online table: the card at place i has the
// order base + i, each joker standing for the order of its place. The base (the order of the
// first place), or -1 when the cards lie as no run (no real card, two suits, a card off its
// place, a face that is no card, past the ace).
template <class Cards, class Read = SameFace>
int positional_run_base(const Cards& cards, Read face = {}) {
    const auto n = static_cast<int>(std::size(cards));
    if (n < 1 || n > static_cast<int>(MAX_RUN)) return -1;
    int base = -1;
    int suit = -1;
    int place = 0;
    for (const auto& item : cards) {
        const CardFace c = face(item);
        if (c.is_invalid()) return -1;
        if (!c.is_joker()) {
            const int b = c.ord - place;
            if (suit < 0) {
                base = b;
                suit = c.suit;
            } else if (b != base || c.suit != suit) {
                return -1;
            }
        }
        ++place;
    }
    if (suit < 0 || base < 0 || base + n - 1 > ACE_ORDER) return -1;
    return base;
}

// The küt (same-rank group) read card by card: three or four cards of one rank, each suit
// once, no more jokers than suits missing. Kept as a shape, so that a meld on the table is read
// once and each card asked about is judged against it.
struct KutShape {
    bool sound = true; // no face that is no card, no second rank, no suit twice
    int ord = -1;
    unsigned suits = 0;
    int real = 0;
    int jokers = 0;

    constexpr void add(const CardFace& c) {
        if (c.is_invalid()) {
            sound = false;
        } else if (c.is_joker()) {
            ++jokers;
        } else {
            const unsigned bit = 1u << c.suit;
            if ((real > 0 && c.ord != ord) || (suits & bit)) sound = false;
            ord = c.ord;
            suits |= bit;
            ++real;
        }
    }
    constexpr int size() const { return real + jokers; }
    constexpr bool valid() const {
        return sound && real > 0 && size() >= 3 && size() <= 4 && jokers <= SUIT_COUNT - real;
    }
    // Every place is worth the rank, joker or not.
    constexpr int points() const { return order_points(ord) * size(); }
    // Whether the küt stays one with this card added.
    constexpr bool takes(const CardFace& c) const {
        KutShape next = *this;
        next.add(c);
        return next.valid();
    }
};

// Points of the küt these cards make, or -1 when they make none.
template <class Cards, class Read = SameFace> int kut_points(const Cards& cards, Read face = {}) {
    const auto n = std::size(cards);
    if (n < 3 || n > 4) return -1;
    KutShape kut;
    for (const auto& item : cards)
        kut.add(face(item));
    return kut.valid() ? kut.points() : -1;
}

// Whether two jokers make a pair: in the online game they do (worth nothing), in the offline
// game they do not.
enum class JokerPairs { refused, allowed };

// Points of the pair of these two cards (two of one face, or a real card and a joker), or -1.
constexpr int pair_points(const CardFace& a, const CardFace& b, JokerPairs joker_pairs) {
    if (a.is_invalid() || b.is_invalid()) return -1;
    if (a.is_joker() && b.is_joker()) return joker_pairs == JokerPairs::allowed ? 0 : -1;
    if (a.is_joker()) return 2 * order_points(b.ord);
    if (b.is_joker() || a == b) return 2 * order_points(a.ord);
    return -1;
}

} // namespace vorta::rules_core
