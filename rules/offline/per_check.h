#pragma once
// The single judge of groups: pairs, küts (same rank) and runs (same suit).
// The order of the cards given never matters.

#include "card.h"
#include "meld_result.h"

#include <span>
#include <vector>

namespace vorta {

class PerCheck {
public:
    // Any list of card items (CardWrap, hand views or pointers to them).
    template <class Items> static MeldResult check(const Items& items) {
        return check_cards(gather(items));
    }
    template <class Items> static MeldResult check_pair(const Items& items) {
        return check_pair_cards(gather(items));
    }
    template <class Items> static MeldResult check_kut(const Items& items) {
        return check_kut_cards(gather(items));
    }
    template <class Items> static MeldResult check_ardisik(const Items& items) {
        return check_ardisik_cards(gather(items));
    }

    // The same checks on bare card records (null entries make a group invalid).
    static MeldResult check_cards(std::span<const CardData* const> cards);
    static MeldResult check_pair_cards(std::span<const CardData* const> cards);
    static MeldResult check_kut_cards(std::span<const CardData* const> cards);
    static MeldResult check_ardisik_cards(std::span<const CardData* const> cards);

    // Rank order: ace 12, otherwise rank - 2 (the ace is only high).
    static int order_of(int rank);
    // Points of the card at rank order o: 11 for the ace, 10 for J Q K, else rank.
    static int points_of_order(int o);

private:
    template <class Items> static std::vector<const CardData*> gather(const Items& items) {
        std::vector<const CardData*> out;
        out.reserve(std::size(items));
        for (const auto& item : items)
            out.push_back(item_card(item).get());
        return out;
    }
};

// Convenience for plain card lists.
MeldResult check_cards(const std::vector<Card>& cards);

} // namespace vorta
