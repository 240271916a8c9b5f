#include "judge.h"

#include <algorithm>

namespace vorta::engine {

namespace {

int sum_points(int start, int end) {
    int s = 0;
    for (int o = start; o <= end; ++o)
        s += points_of_ord(o);
    return s;
}

// Base order of a table run (the order its first place stands for).
int run_base(const Meld& meld) {
    for (size_t i = 0; i < meld.cards.size(); ++i)
        if (!is_joker(meld.cards[i])) return card_info(meld.cards[i]).ord - static_cast<int>(i);
    return 0;
}

int run_suit(const Meld& meld) {
    for (CardIx c : meld.cards)
        if (!is_joker(c)) return card_info(c).suit;
    return -1;
}

struct SetShape {
    int rank = 0;
    int suits_mask = 0;
    int reals = 0;
    int jokers = 0;
};

SetShape set_shape(const Meld& meld) {
    SetShape s;
    for (CardIx c : meld.cards) {
        if (is_joker(c)) {
            ++s.jokers;
        } else {
            ++s.reals;
            s.rank = card_info(c).rank;
            s.suits_mask |= 1 << card_info(c).suit;
        }
    }
    return s;
}

} // namespace

int positional_run_points(std::span<const CardIx> cards) {
    int suit = -1;
    int base = 0;
    bool any = false;
    for (size_t i = 0; i < cards.size(); ++i) {
        if (is_joker(cards[i])) continue;
        const CardInfo& ci = card_info(cards[i]);
        const int b = ci.ord - static_cast<int>(i);
        if (!any) {
            any = true;
            suit = ci.suit;
            base = b;
        } else if (ci.suit != suit || b != base) {
            return -1;
        }
    }
    if (!any) return -1;
    const int end = base + static_cast<int>(cards.size()) - 1;
    if (base < 0 || end > 12) return -1;
    return sum_points(base, end);
}

GroupResult test_pair(std::span<const CardIx> cards) {
    if (cards.size() != 2) return {};
    const bool j0 = is_joker(cards[0]);
    const bool j1 = is_joker(cards[1]);
    if (j0 && j1) return {true, GroupType::Pair, 0};
    if (j0) return {true, GroupType::Pair, 2 * card_info(cards[1]).points};
    if (j1) return {true, GroupType::Pair, 2 * card_info(cards[0]).points};
    if (face_of(cards[0]) == face_of(cards[1]))
        return {true, GroupType::Pair, 2 * card_info(cards[0]).points};
    return {};
}

GroupResult test_set(std::span<const CardIx> cards) {
    if (cards.size() < 3 || cards.size() > 4) return {};
    int rank = 0;
    int mask = 0;
    int suits = 0;
    int jokers = 0;
    for (CardIx c : cards) {
        if (is_joker(c)) {
            ++jokers;
            continue;
        }
        const CardInfo& ci = card_info(c);
        if (rank == 0) rank = ci.rank;
        if (ci.rank != rank || (mask & (1 << ci.suit))) return {};
        mask |= 1 << ci.suit;
        ++suits;
    }
    if (suits == 0 || jokers > 4 - suits) return {};
    const int unit = points_of_ord(rank == 1 ? 12 : rank - 2);
    return {true, GroupType::Set, unit * static_cast<int>(cards.size())};
}

GroupResult test_run(std::span<const CardIx> cards) {
    if (cards.size() < 3 || cards.size() > 13) return {};
    const int pos = positional_run_points(cards);
    if (pos >= 0) return {true, GroupType::Run, pos};
    int suit = -1;
    int seen = 0;
    int lo = 99, hi = -1, reals = 0, jokers = 0;
    for (CardIx c : cards) {
        if (is_joker(c)) {
            ++jokers;
            continue;
        }
        const CardInfo& ci = card_info(c);
        if (suit < 0) suit = ci.suit;
        if (ci.suit != suit || (seen & (1 << ci.ord))) return {};
        seen |= 1 << ci.ord;
        lo = std::min(lo, ci.ord);
        hi = std::max(hi, ci.ord);
        ++reals;
    }
    if (reals == 0) return {};
    const int gaps = (hi - lo + 1) - reals;
    if (gaps > jokers) return {};
    const int spare = jokers - gaps;
    const int above = std::min(spare, 12 - hi);
    const int start = lo - (spare - above);
    const int end = hi + above;
    if (start < 0) return {};
    return {true, GroupType::Run, sum_points(start, end)};
}

GroupResult test_group(std::span<const CardIx> cards) {
    if (cards.size() == 2) return test_pair(cards);
    GroupResult r = test_run(cards);
    if (r.valid) return r;
    return test_set(cards);
}

std::vector<CardIx> table_order(std::span<const CardIx> cards, GroupType type) {
    std::vector<CardIx> out(cards.begin(), cards.end());
    if (type != GroupType::Run || is_positional_run(cards)) return out;
    std::vector<CardIx> jokers;
    std::array<CardIx, 13> at{};
    at.fill(NO_CARD);
    int lo = 99, hi = -1;
    for (CardIx c : cards) {
        if (is_joker(c)) {
            jokers.push_back(c);
            continue;
        }
        const int o = card_info(c).ord;
        at[static_cast<size_t>(o)] = c;
        lo = std::min(lo, o);
        hi = std::max(hi, o);
    }
    const int reals = static_cast<int>(cards.size() - jokers.size());
    const int spare = static_cast<int>(jokers.size()) - ((hi - lo + 1) - reals);
    const int above = std::min(spare, 12 - hi);
    const int start = lo - (spare - above);
    const int end = hi + above;
    out.clear();
    size_t next_joker = 0;
    for (int o = start; o <= end; ++o) {
        const CardIx c = at[static_cast<size_t>(o)];
        out.push_back(c != NO_CARD ? c : jokers[next_joker++]);
    }
    return out;
}

bool fits_bas(CardIx card, const Meld& meld) {
    if (meld.cards.size() < 3 || meld.kind != GroupType::Run) return false;
    const int base = run_base(meld);
    if (is_joker(card)) return base > 0;
    const CardInfo& ci = card_info(card);
    return ci.suit == run_suit(meld) && ci.ord == base - 1;
}

bool fits_son(CardIx card, const Meld& meld) {
    if (meld.cards.size() < 3) return false;
    if (meld.kind == GroupType::Run) {
        const int top = run_base(meld) + static_cast<int>(meld.cards.size()) - 1;
        if (is_joker(card)) return top < 12;
        const CardInfo& ci = card_info(card);
        return ci.suit == run_suit(meld) && ci.ord == top + 1;
    }
    if (meld.kind != GroupType::Set || meld.cards.size() >= 4) return false;
    const SetShape s = set_shape(meld);
    const int suits = __builtin_popcount(static_cast<unsigned>(s.suits_mask));
    if (is_joker(card)) return s.jokers + 1 <= 4 - suits;
    const CardInfo& ci = card_info(card);
    return ci.rank == s.rank && !(s.suits_mask & (1 << ci.suit));
}

int joker_place_for(CardIx card, const Meld& meld) {
    if (is_joker(card)) return -1;
    const CardInfo& ci = card_info(card);
    switch (meld.kind) {
    case GroupType::Run: {
        if (ci.suit != run_suit(meld)) return -1;
        const int i = ci.ord - run_base(meld);
        if (i < 0 || i >= static_cast<int>(meld.cards.size())) return -1;
        return is_joker(meld.cards[static_cast<size_t>(i)]) ? i : -1;
    }
    case GroupType::Set: {
        const SetShape s = set_shape(meld);
        if (s.jokers == 0 || s.reals != 3) return -1;
        if (ci.rank != s.rank || (s.suits_mask & (1 << ci.suit))) return -1;
        break;
    }
    case GroupType::Pair: {
        const SetShape s = set_shape(meld);
        if (s.jokers == 0) return -1;
        if (s.reals == 1) {
            for (CardIx c : meld.cards)
                if (!is_joker(c) && face_of(c) != ci.face) return -1;
        }
        break;
    }
    case GroupType::None: return -1;
    }
    for (size_t i = 0; i < meld.cards.size(); ++i)
        if (is_joker(meld.cards[i])) return static_cast<int>(i);
    return -1;
}

std::vector<LayoffPlace> find_places(CardIx card, const std::vector<Meld>& melds) {
    std::vector<LayoffPlace> out;
    for (size_t m = 0; m < melds.size(); ++m) {
        const int idx = static_cast<int>(m);
        if (joker_place_for(card, melds[m]) >= 0) out.push_back({idx, Place::Joker});
        if (fits_bas(card, melds[m])) out.push_back({idx, Place::Bas});
        if (fits_son(card, melds[m])) out.push_back({idx, Place::Son});
    }
    return out;
}

bool could_lay_off(CardIx card, const std::vector<Meld>& melds) {
    for (const Meld& m : melds)
        if (fits_bas(card, m) || fits_son(card, m)) return true;
    return false;
}

bool holds_both(CardIx card, std::span<const CardIx> hand) {
    if (is_joker(card)) return false;
    const int face = face_of(card);
    int n = 0;
    for (CardIx c : hand)
        if (!is_joker(c) && face_of(c) == face) ++n;
    return n >= 2;
}

bool may_throw(CardIx card, std::span<const CardIx> hand, const std::vector<Meld>& melds) {
    if (melds.empty()) return true;
    if (!could_lay_off(card, melds)) return true;
    if (holds_both(card, hand)) return true;
    if (hand.size() == 1) return true;
    for (CardIx c : hand)
        if (c != card && !could_lay_off(c, melds)) return false;
    return true;
}

bool double_ok(int pairs, int pers, int need) {
    if (pairs < need) return false;
    if (pers > 1) return false;
    if (pairs == 4 && pers != 1) return false;
    return true;
}

} // namespace vorta::engine
