#pragma once
// The single judge of groups: pairs, küts (same rank) and runs (same suit).
// The order of the cards given never matters.

#include "card.h"
#include "per_check_result.h"
#include "rules/core/groups.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

namespace vorta {

// Where the checker puts the cards of a run: the shared free-order placement, the jokers in
// the gaps first, then upward as far as the ace, then downward.
using RunPlacement = rules_core::RunPlacement;

class PerCheck {
public:
    // No meld has more cards than the full run from the two to the ace.
    static constexpr std::size_t max_meld = rules_core::MAX_RUN;

    // Any list of card items (CardWrap, hand views or pointers to them).
    template <class Items> static PerCheckResult check(const Items& items) {
        return with_cards(items, [](std::span<const CardData* const> c) { return check_cards(c); });
    }
    template <class Items> static PerCheckResult check_pair(const Items& items) {
        return with_cards(items,
                          [](std::span<const CardData* const> c) { return check_pair_cards(c); });
    }
    template <class Items> static PerCheckResult check_kut(const Items& items) {
        return with_cards(items,
                          [](std::span<const CardData* const> c) { return check_kut_cards(c); });
    }
    template <class Items> static PerCheckResult check_ardisik(const Items& items) {
        return with_cards(
            items, [](std::span<const CardData* const> c) { return check_ardisik_cards(c); });
    }

    // The same checks on bare card records (null or malformed entries, or one record listed
    // twice, make a group invalid).
    static PerCheckResult check_cards(std::span<const CardData* const> cards);
    static PerCheckResult check_pair_cards(std::span<const CardData* const> cards);
    static PerCheckResult check_kut_cards(std::span<const CardData* const> cards);
    static PerCheckResult check_ardisik_cards(std::span<const CardData* const> cards);

    // How the checker lays out the cards as one run, whatever their number (even below
    // three); `ok` false when they cannot be one run (no real card, a null or malformed
    // record, one record twice, two suits, a rank twice, more gaps than jokers, more than 13
    // cards).
    static RunPlacement place_run(std::span<const CardData* const> cards);

    // Rank order: ace 12, otherwise rank - 2 (the ace is only high).
    static int order_of(int rank) { return rules_core::rank_order(rank); }
    // Points of the card at rank order o: 11 for the ace, 10 for J Q K, else rank.
    // 0 for an order outside 0..12.
    static int points_of_order(int o) { return rules_core::order_points(o); }

private:
    // Reads the cards of the items into a buffer on the stack: a group longer than any meld
    // is refused before its cards are read.
    template <class Items, class Check>
    static PerCheckResult with_cards(const Items& items, const Check& check_fn) {
        if (std::size(items) > max_meld) return {};
        std::array<const CardData*, max_meld> buf{};
        std::size_t n = 0;
        for (const auto& item : items) {
            if (n == max_meld) return {}; // a range that grew while read
            buf[n++] = item_card(item).get();
        }
        return check_fn(std::span<const CardData* const>(buf.data(), n));
    }
};

// Convenience for plain card lists.
PerCheckResult check_cards(const std::vector<Card>& cards);

} // namespace vorta
