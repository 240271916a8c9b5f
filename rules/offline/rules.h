#pragma once
// Stateless rules over cards: rank order and sameness, table melds and lay-offs,
// joker swaps, and the greedy group finders over a hand.

#include "card.h"
#include "meld_fit.h"
#include "per_check.h"
#include "table.h"

#include <string>
#include <vector>

namespace vorta {

// Where each card could be laid off on one table, the melds read once: for asking about many
// cards while the table stays as it is. options() of a card is Rules::can_meld of it.
using LayoffTable = detail::TableFit;

class Rules {
public:
    // --- cards
    // Rank order: 2 -> 0 ... K -> 11, A -> 12. For real cards only.
    static int ord_of(int rank);
    // Value sameness: any two jokers are the same card; an absent card is never the same.
    static bool is_same(const CardData* a, const CardData* b);
    static bool is_same(const Card& a, const Card& b) { return is_same(a.get(), b.get()); }
    static std::vector<CardWrap> wrap_cards(const std::vector<Card>& cards);

    // --- table melds
    // "kut", "run" or "belirsiz".
    static std::string meld_kind(const std::vector<Card>& cards);
    // Suit of the first real card, -1 when there is none.
    static int run_suit(const std::vector<Card>& cards);
    // Orders a run meld in place as it lies on the table; any other list (one real card with
    // jokers among them) gets its real cards by rank order, then its jokers.
    static void sort_run(std::vector<Card>& cards);
    // Rank order of the place just below / just above the run; -99 without a real card.
    static int run_front_ord(const std::vector<Card>& cards);
    static int run_back_ord(const std::vector<Card>& cards);
    // Every place over all melds where the card can be laid off, in meld order.
    static std::vector<LayOffOption> can_meld(const CardData& card,
                                              const std::vector<TableMeld>& melds);
    // Taking every joker of one table meld against cards of the hand (reading order).
    static SwapOffer joker_swap(const std::vector<Card>& cards, const std::vector<Card>& hand);

    // --- hand groups (greedy finders). Groups hold the very items given.
    template <class Item>
    static std::vector<std::vector<Item>> find_pers(const std::vector<Item>& items);
    template <class Item>
    static std::vector<std::vector<Item>> find_pairs(const std::vector<Item>& items);

    // --- doubles
    static PairPerCount count_pairs_pers(const std::vector<GroupInfo>& group_info);
    static bool double_ok(const std::vector<GroupInfo>& group_info, int need);
    // "ÇİFTE: %d çift + %d per — %s"
    static std::string double_desc(const std::vector<GroupInfo>& group_info, int need);
};

} // namespace vorta

#include "rules_finders.h" // definitions of the finder templates
