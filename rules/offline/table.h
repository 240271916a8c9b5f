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
    int owner = 0;            // seat that laid it
    std::vector<Card> cards;  // table order
    bool is_double = false;   // laid in a doubles opening
};

// A place where a card can be laid off: meld index and "bas" (front) or "son" (back).
struct LayoffOption {
    int meld = 0;
    std::string pos;

    friend bool operator==(const LayoffOption&, const LayoffOption&) = default;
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

// Pairs and melds among the valid groups of the hand.
struct PairPerCount {
    int pairs = 0;
    int pers = 0;
    bool bad_per = false; // a meld of other than 3 or 4 cards

    friend bool operator==(const PairPerCount&, const PairPerCount&) = default;
};

} // namespace vorta
