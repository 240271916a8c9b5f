#pragma once
// Definitions of Rules::find_pers and Rules::find_pairs, which work on any card item.
// Both are greedy single passes with restarts; they do not look for the best cover of a hand.

#include "card.h"
#include "rules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorta {

namespace detail {

// The record of each item, or null for an item that takes part in no group: one without a
// well-formed card, or one whose record an earlier item already holds.
template <class Item> std::vector<const CardData*> finder_cards(const std::vector<Item>& items) {
    std::vector<const CardData*> cards(items.size(), nullptr);
    // A record held twice is rare: a bit per address hash rules most repeats out without a
    // search through the records before it.
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CardData* c = item_card(items[i]).get();
        if (!is_well_formed(c)) continue;
        const std::uint64_t hash =
            std::uint64_t(reinterpret_cast<std::uintptr_t>(c)) * 0x9E3779B97F4A7C15ull;
        const std::uint64_t bit = std::uint64_t(1) << (hash >> 58);
        if ((seen & bit) && std::find(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(i),
                                      c) != cards.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        seen |= bit;
        cards[i] = c;
    }
    return cards;
}

// Groups found in a list of items, as item positions: the positions of every group one after
// another, and where each group ends. Building the groups of items is left to the caller, so
// a decision that only needs the points of the groups copies no card.
struct FoundGroups {
    std::vector<std::size_t> items;
    std::vector<std::size_t> ends;
    // find_pers only: the first `kuts` groups are same-rank groups of real cards, the next `runs`
    // runs of real cards; the rest hold a joker.
    std::size_t kuts = 0;
    std::size_t runs = 0;

    std::size_t size() const { return ends.size(); }
    std::size_t begin_of(std::size_t group) const { return group == 0 ? 0 : ends[group - 1]; }
    std::size_t size_of(std::size_t group) const { return ends[group] - begin_of(group); }
};

// The greedy pass of find_pers over the records finder_cards gives (null: no part in any
// group). Same-rank groups first, then runs, then a triple for each joker.
void find_per_positions(const std::vector<const CardData*>& cards, FoundGroups& out);
// The pass of find_pairs over the same records: two copies of one card, then each joker with
// the first real card left over.
void find_pair_positions(const std::vector<const CardData*>& cards, FoundGroups& out);

// The items of the found groups, each group in its own list.
template <class Item>
std::vector<std::vector<Item>> found_items(const std::vector<Item>& items,
                                           const FoundGroups& found) {
    std::vector<std::vector<Item>> out;
    out.reserve(found.size());
    for (std::size_t g = 0; g < found.size(); ++g) {
        std::vector<Item>& group = out.emplace_back();
        group.reserve(found.size_of(g));
        for (std::size_t k = found.begin_of(g); k < found.ends[g]; ++k)
            group.push_back(items[found.items[k]]);
    }
    return out;
}

} // namespace detail

template <class Item>
std::vector<std::vector<Item>> Rules::find_pers(const std::vector<Item>& items) {
    detail::FoundGroups found;
    detail::find_per_positions(detail::finder_cards(items), found);
    return detail::found_items(items, found);
}

template <class Item>
std::vector<std::vector<Item>> Rules::find_pairs(const std::vector<Item>& items) {
    detail::FoundGroups found;
    detail::find_pair_positions(detail::finder_cards(items), found);
    return detail::found_items(items, found);
}

} // namespace vorta
