#pragma once
// The offline bots' decisions. Every operation reads a hand (the bot's own order:
// dealt cards first, drawn cards appended), the table melds and a few numbers, and
// returns a plan; none changes its inputs. Cards in results are the very records
// of the hand given, so the caller removes them by identity.

#include "card.h"
#include "rules.h"
#include "table.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vorta {

struct OpenPlan {
    bool ok = false;
    std::vector<std::vector<Card>> pers;
    int points = 0;
};

struct DoublePlan {
    bool ok = false;
    std::vector<std::vector<Card>> groups; // the one meld first, then the pairs
    int pairs = 0;
};

struct MeldPlan {
    bool ok = false;
    Card card;
    LayOffOption opt;
};

// The greedy melds of one hand (best_pers) with what each counts: a bot's turn reads them for
// taking the discard, opening and going double, so they are worked out once per hand the turn
// sees. A meld is kept as positions in that hand; its cards are copied only for a plan.
struct HandMelds {
    std::vector<std::size_t> positions; // every meld's positions, one meld after another
    std::vector<std::size_t> ends;      // where each meld ends in positions
    std::vector<int> points;            // per_points of each meld
    int potential = 0;                  // open_potential: the sum of points

    std::size_t count() const { return ends.size(); }
    std::size_t size_of(std::size_t meld) const { return ends[meld] - begin_of(meld); }
    std::vector<Card> cards_of(const std::vector<Card>& hand, std::size_t meld) const;
    // The hand positions of a meld's cards.
    std::span<const std::size_t> positions_of(std::size_t meld) const {
        return {positions.data() + begin_of(meld), size_of(meld)};
    }

private:
    std::size_t begin_of(std::size_t meld) const { return meld == 0 ? 0 : ends[meld - 1]; }
};

struct DiscardChoice {
    Card card;
    std::string reason; // for the log
};

class AI {
public:
    static int per_points(const std::vector<Card>& cards);
    static std::vector<std::vector<Card>> best_pers(const std::vector<Card>& hand);
    static std::vector<std::vector<Card>> find_pairs_data(const std::vector<Card>& hand);
    static int open_potential(const std::vector<Card>& hand);
    // What a joker laid at pos ("bas"/"son") of this table meld would count.
    static int joker_value(const std::vector<Card>& meld_cards, const std::string& pos);
    static bool should_take_discard(const std::vector<Card>& hand, const Card& top,
                                    const std::vector<TableMeld>& melds, bool opened);
    // The same with the table's answers from elsewhere (a bot that has opened asks the table).
    static bool should_take_discard(const std::vector<Card>& hand, const Card& top,
                                    const TableQuestions& table, bool opened);
    static HandMelds hand_melds(const std::vector<Card>& hand);
    // Whether the hand's open_potential grows with the card.
    static bool raises_potential(const std::vector<Card>& hand, const Card& card);
    // False when best_pers of the hand with this card added leaves the card out and finds the
    // melds of the hand alone: no card of the hand shares its rank or sits next to it in its
    // suit. A joker, a malformed card or a record the hand already holds may always join.
    static bool may_join(const std::vector<Card>& hand, const Card& card);
    static OpenPlan plan_open(const std::vector<Card>& hand, int barrier);
    static DoublePlan plan_double(const std::vector<Card>& hand, int need);
    // The same plans from the hand's melds already worked out (hand_melds of this very hand).
    static OpenPlan plan_open(const std::vector<Card>& hand, int barrier, const HandMelds& melds);
    static DoublePlan plan_double(const std::vector<Card>& hand, int need, const HandMelds& melds);
    static MeldPlan next_meld(const std::vector<Card>& hand, const std::vector<TableMeld>& melds);
    // The same with the table's answers already worked out: a LayoffTable of the table's melds
    // (asked directly), or the answers of another game's rules.
    static MeldPlan next_meld(const std::vector<Card>& hand, const LayoffTable& table);
    static MeldPlan next_meld(const std::vector<Card>& hand, const TableQuestions& table);
    // The hand must not be empty.
    static DiscardChoice choose_discard(const std::vector<Card>& hand,
                                        const std::vector<TableMeld>& melds, bool opened);
    static DiscardChoice choose_discard(const std::vector<Card>& hand, const LayoffTable& table);
    static DiscardChoice choose_discard(const std::vector<Card>& hand, const TableQuestions& table);
};

} // namespace vorta
