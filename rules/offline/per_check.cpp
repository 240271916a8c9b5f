#include "per_check.h"

#include "card_span.h"

#include <algorithm>
#include <string>

namespace vorta {

namespace {

constexpr const char* kPairType = "ÇiftliEş";
constexpr const char* kKutType = "%dlü Küt";
constexpr const char* kRunType = "%dlü Ardışık";

std::string with_count(const char* pattern, int count) {
    std::string text(pattern);
    const auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

// Points of one card of the given rank inside a küt.
int rank_points(int rank) {
    if (rank == 1) return 11;
    if (rank >= 11) return 10;
    return rank;
}

} // namespace

int PerCheck::order_of(int rank) {
    return rank_order(rank);
}

int PerCheck::points_of_order(int o) {
    if (o < 0 || o > 12) return 0;
    if (o == 12) return 11;
    return std::min(o + 2, 10);
}

MeldResult PerCheck::check_cards(std::span<const CardData* const> cards) {
    if (cards.size() < 2) return {};
    if (cards.size() == 2) return check_pair_cards(cards);
    if (has_repeat(cards)) return {};
    // A group that is both (one real card and jokers) counts as a küt.
    MeldResult kut = check_kut_cards(cards);
    if (kut.valid) return kut;
    return check_ardisik_cards(cards);
}

MeldResult PerCheck::check_pair_cards(std::span<const CardData* const> cards) {
    if (cards.size() != 2) return {};
    const CardData* a = cards[0];
    const CardData* b = cards[1];
    if (!is_well_formed(a) || !is_well_formed(b) || a == b) return {};
    if (a->is_joker() && b->is_joker()) return {}; // two jokers are no pair
    if (a->is_joker() || b->is_joker()) {
        const CardData* real = a->is_joker() ? b : a;
        return {true, kPairType, 2 * real->points()};
    }
    if (a->suit != b->suit || a->rank != b->rank) return {};
    return {true, kPairType, 2 * a->points()};
}

MeldResult PerCheck::check_kut_cards(std::span<const CardData* const> cards) {
    const int n = static_cast<int>(cards.size());
    if (n < 3 || n > 4 || has_repeat(cards)) return {};
    int rank = 0;
    unsigned suits = 0;
    int real = 0;
    int jokers = 0;
    for (const CardData* c : cards) {
        if (!is_well_formed(c)) return {};
        if (c->is_joker()) {
            ++jokers;
            continue;
        }
        if (real == 0)
            rank = c->rank;
        else if (c->rank != rank)
            return {};
        const unsigned bit = 1u << c->suit;
        if (suits & bit) return {}; // a suit twice
        suits |= bit;
        ++real;
    }
    if (real == 0) return {};
    if (jokers > 4 - real) return {}; // more jokers than missing suits
    return {true, with_count(kKutType, n), rank_points(rank) * n};
}

RunPlacement PerCheck::place_run(std::span<const CardData* const> cards) {
    RunPlacement place;
    const int n = static_cast<int>(cards.size());
    if (n < 1 || n > static_cast<int>(max_meld) || has_repeat(cards)) return place;
    int suit = -1;
    unsigned held = 0;
    int real = 0;
    int jokers = 0;
    int lo = 13;
    int hi = -1;
    for (const CardData* c : cards) {
        if (!is_well_formed(c)) return place;
        if (c->is_joker()) {
            ++jokers;
            continue;
        }
        if (real == 0)
            suit = c->suit;
        else if (c->suit != suit)
            return place;
        const int o = rank_order(c->rank);
        const unsigned bit = 1u << o;
        if (held & bit) return place; // a rank twice
        held |= bit;
        ++real;
        lo = std::min(lo, o);
        hi = std::max(hi, o);
    }
    if (real == 0) return place;
    const int gaps = (hi - lo + 1) - real;
    if (gaps > jokers) return place;
    // Spare jokers go above the top card as far as the ace, the rest below the bottom.
    const int extra = jokers - gaps;
    const int room = 12 - hi;
    const int below = extra - std::min(extra, room);
    const int start = lo - below;
    if (start < 0) return place;
    place.ok = true;
    place.suit = suit;
    place.start = start;
    place.count = n;
    place.held = held;
    return place;
}

MeldResult PerCheck::check_ardisik_cards(std::span<const CardData* const> cards) {
    const int n = static_cast<int>(cards.size());
    if (n < 3) return {};
    const RunPlacement place = place_run(cards);
    if (!place.ok) return {};
    // Every position is worth the card that belongs there, joker or not.
    int points = 0;
    for (int o = place.start; o < place.start + n; ++o)
        points += points_of_order(o);
    return {true, with_count(kRunType, n), points};
}

MeldResult check_cards(const std::vector<Card>& cards) {
    if (cards.size() > PerCheck::max_meld) return {};
    const CardSpan span(cards);
    return PerCheck::check_cards(span.view());
}

} // namespace vorta
