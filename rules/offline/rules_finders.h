#pragma once
// Definitions of Rules::find_pers and Rules::find_pairs, which work on any card item.
// Both are greedy single passes with restarts; they do not look for the best cover of a hand.

#include "card.h"
#include "rules.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace vorta {

namespace detail {

// The record of each item, or null for an item that takes part in no group: one without a
// well-formed card, or one whose record an earlier item already holds.
template <class Item> std::vector<const CardData*> finder_cards(const std::vector<Item>& items) {
    std::vector<const CardData*> cards(items.size(), nullptr);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CardData* c = item_card(items[i]).get();
        if (!is_well_formed(c)) continue;
        if (std::find(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(i), c) !=
            cards.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        cards[i] = c;
    }
    return cards;
}

// The hand as the finders see it: positions of the real cards (the pool) and of the jokers,
// in input order. Items without a well-formed card take part in nothing.
template <class Item> struct FinderHand {
    const std::vector<Item>& items;
    std::vector<const CardData*> cards;
    std::vector<std::size_t> pool;
    std::vector<std::size_t> jokers;

    explicit FinderHand(const std::vector<Item>& items_)
        : items(items_), cards(finder_cards(items_)) {
        pool.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            if (cards[i]) (cards[i]->is_joker() ? jokers : pool).push_back(i);
    }
    const CardData& card(std::size_t item) const { return *cards[item]; }
    const CardData& at(std::size_t pos) const { return card(pool[pos]); }

    // Moves the pool entries at the given positions into a new group, in the order given.
    std::vector<Item> take(std::vector<std::size_t> positions) {
        std::vector<Item> group;
        group.reserve(positions.size() + 1);
        for (std::size_t p : positions)
            group.push_back(items[pool[p]]);
        std::sort(positions.begin(), positions.end());
        for (auto it = positions.rbegin(); it != positions.rend(); ++it)
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(*it));
        return group;
    }

    // The first rank (in order of first appearance) with three or more suits in the pool:
    // the pool positions of the first card of each suit, in pool order; empty when none.
    std::vector<std::size_t> next_kut() const {
        std::vector<std::size_t> found;
        for (std::size_t a = 0; a < pool.size(); ++a) {
            const int rank = at(a).rank;
            bool earlier = false;
            for (std::size_t b = 0; b < a && !earlier; ++b)
                earlier = at(b).rank == rank;
            if (earlier) continue;
            found.clear();
            unsigned suits = 0;
            for (std::size_t b = a; b < pool.size(); ++b) {
                const CardData& c = at(b);
                if (c.rank != rank || (suits & (1u << c.suit))) continue;
                suits |= 1u << c.suit;
                found.push_back(b);
            }
            if (found.size() >= 3) return found;
        }
        found.clear();
        return found;
    }

    // The first suit (in order of first appearance) whose longest stretch of consecutive rank
    // orders has three or more cards: its pool positions, lowest card first; empty when none.
    std::vector<std::size_t> next_run() const {
        std::vector<std::size_t> best;
        std::vector<std::size_t> of_suit;
        unsigned seen_suits = 0;
        for (std::size_t a = 0; a < pool.size(); ++a) {
            const int suit = at(a).suit;
            if (seen_suits & (1u << suit)) continue;
            seen_suits |= 1u << suit;
            // The suit's cards by rank order, one per order (the first in pool order).
            std::array<std::ptrdiff_t, 13> by_order;
            by_order.fill(-1);
            for (std::size_t b = a; b < pool.size(); ++b) {
                const CardData& c = at(b);
                if (c.suit != suit) continue;
                auto& slot = by_order[static_cast<std::size_t>(rank_order(c.rank))];
                if (slot < 0) slot = static_cast<std::ptrdiff_t>(b);
            }
            // Longest stretch; the first (lowest) among equals.
            best.clear();
            of_suit.clear();
            for (std::size_t o = 0; o <= 13; ++o) {
                if (o < 13 && by_order[o] >= 0) {
                    of_suit.push_back(static_cast<std::size_t>(by_order[o]));
                    continue;
                }
                if (of_suit.size() > best.size()) best = of_suit;
                of_suit.clear();
            }
            if (best.size() >= 3) return best;
        }
        best.clear();
        return best;
    }
};

} // namespace detail

template <class Item>
std::vector<std::vector<Item>> Rules::find_pers(const std::vector<Item>& items) {
    detail::FinderHand<Item> hand(items);
    std::vector<std::vector<Item>> kuts;
    std::vector<std::vector<Item>> runs;
    std::vector<std::vector<Item>> triples;

    // Same-rank groups first, each search starting again from the first rank.
    for (auto found = hand.next_kut(); !found.empty(); found = hand.next_kut())
        kuts.push_back(hand.take(found));

    // Then runs of one suit, lowest card first.
    for (auto found = hand.next_run(); !found.empty(); found = hand.next_run())
        runs.push_back(hand.take(found));

    // Last, each joker makes a triple with two cards that want only it: two of one rank in
    // different suits, or else two neighbours of one suit.
    for (std::size_t joker : hand.jokers) {
        const std::size_t n = hand.pool.size();
        std::size_t lower = n;
        std::size_t higher = n;
        for (std::size_t i = 0; i < n && lower == n; ++i)
            for (std::size_t j = i + 1; j < n && lower == n; ++j)
                if (hand.at(i).rank == hand.at(j).rank && hand.at(i).suit != hand.at(j).suit) {
                    lower = i;
                    higher = j;
                }
        for (std::size_t i = 0; i < n && lower == n; ++i)
            for (std::size_t j = 0; j < n && lower == n; ++j)
                if (j != i && hand.at(i).suit == hand.at(j).suit &&
                    rank_order(hand.at(j).rank) == rank_order(hand.at(i).rank) + 1) {
                    lower = i;
                    higher = j;
                }
        if (lower == n) continue;
        std::vector<Item> group = hand.take({lower, higher});
        group.push_back(items[joker]);
        triples.push_back(std::move(group));
    }

    std::vector<std::vector<Item>> out;
    out.reserve(kuts.size() + runs.size() + triples.size());
    for (auto* list : {&kuts, &runs, &triples})
        for (auto& g : *list)
            out.push_back(std::move(g));
    return out;
}

template <class Item>
std::vector<std::vector<Item>> Rules::find_pairs(const std::vector<Item>& items) {
    const std::size_t n = items.size();
    const std::vector<const CardData*> cards = detail::finder_cards(items);
    const auto real = [&](std::size_t i) { return cards[i] && !cards[i]->is_joker(); };
    std::vector<bool> paired(n, false);
    std::vector<std::vector<Item>> out;

    // Two copies of one card.
    for (std::size_t i = 0; i < n; ++i) {
        if (!real(i) || paired[i]) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!real(j) || paired[j]) continue;
            if (cards[j]->suit == cards[i]->suit && cards[j]->rank == cards[i]->rank) {
                paired[i] = paired[j] = true;
                out.push_back({items[i], items[j]});
                break;
            }
        }
    }
    // Then each joker with the first card left over, whatever it is worth.
    std::size_t next = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (!cards[j] || !cards[j]->is_joker()) continue;
        while (next < n && (!real(next) || paired[next]))
            ++next;
        if (next == n) break;
        paired[next] = true;
        out.push_back({items[next], items[j]});
    }
    return out;
}

} // namespace vorta
