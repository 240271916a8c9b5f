#pragma once
// Records of the offline table that the rules read: table melds, lay-off options,
// joker swap offers and the hand grid's group info.

#include "card.h"

#include <string>
#include <vector>

namespace vorta {

// One meld on the table. Melds are appended in the order laid and never removed
// during a set, so an index names a meld for the whole set ("P%d").
struct TableMeld {
    int owner = 0;           // seat that laid it
    std::vector<Card> cards; // table order
    bool is_double = false;  // laid in a doubles opening
};

// A place where a card can be laid off: meld index and "bas" (front) or "son" (back).
struct LayOffOption {
    int meld = 0;
    std::string pos;

    friend bool operator==(const LayOffOption&, const LayOffOption&) = default;
};

// What taking the jokers out of a table meld would cost.
struct SwapOffer {
    bool ok = false;
    std::vector<Card> give;   // hand cards, one per joker position, in the order needed
    std::vector<Card> jokers; // the meld's jokers, in table order
};

// One group of the hand grid: a maximal run of occupied adjacent slots in a row.
struct GroupInfo {
    int row = 0;
    int start = 0;
    int end = 0; // inclusive
    bool valid = false;
    std::string type;
    int points = 0;

    int size() const { return end - start + 1; }
};

// What the bots ask of the table: where a card could be laid off, and what a joker laid at a
// place would count. The offline table answers from its melds as the offline checker reads
// them (LayoffTable, rules.h); the server's bots answer from the online rules that judge their
// moves, where runs lie in positional order.
class TableQuestions {
public:
    virtual ~TableQuestions() = default;
    // Every place for the card, in meld order, "bas" before "son".
    virtual std::vector<LayOffOption> options(const CardData& card) const = 0;
    // Whether the card fits anywhere at all.
    virtual bool any(const CardData& card) const = 0;
    // The first place for the card; false when there is none.
    virtual bool first(const CardData& card, LayOffOption& opt) const = 0;
    // What a joker laid at this place counts; 0 where a joker adds nothing.
    virtual int joker_value(const LayOffOption& place) const = 0;
};

// Pairs and melds among the valid groups of the hand.
struct PairPerCount {
    int pairs = 0;
    int pers = 0;
    bool bad_per = false; // a meld of other than 3 or 4 cards

    friend bool operator==(const PairPerCount&, const PairPerCount&) = default;
};

} // namespace vorta
