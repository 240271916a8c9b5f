#pragma once
// Table melds and what a hand card can do with them: lay it off at a meld's low end (`bas`)
// or high end (`son`), or give it for a joker that stands for exactly that card. Runs on the
// table lie in positional order, so a place is offered only where the card keeps the meld a
// positional run (or, on a `küt`, a valid same-rank group). One rule serves the search for
// places, the question "could this card be laid off?" that the throw rule, the lock of the
// discard pile and the penalty for laid-off-able throws ask, and the server's judgement of
// the moves that lay off a card or take a joker.

#include "rules/online/meld_check.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorta::online_rules {

// A meld on the table as the game document has it: the seat that laid it (below 0: nobody)
// and its cards from `bas` to `son`.
struct TableMeld {
    int owner = -1;
    CardList cards;
    friend bool operator==(const TableMeld&, const TableMeld&) = default;
};
using Melds = std::span<const TableMeld>;

inline constexpr std::string_view POS_BAS = "bas";
inline constexpr std::string_view POS_SON = "son";
inline constexpr std::string_view POS_JOKER = "joker";

// A place offered for a card: the meld's number on the table, "bas", "son" or "joker", and
// the meld's cards for showing.
struct LayOffOption {
    int idx = -1;
    std::string pos;
    CardList cards;
    friend bool operator==(const LayOffOption&, const LayOffOption&) = default;
};

// The card before the meld's first card keeps it a run (the meld must be a laid run).
bool fits_run_front(Cards meld, std::string_view card);
// The card after the meld's last card keeps it a run.
bool fits_run_back(Cards meld, std::string_view card);
// The card added to a laid `küt` keeps it a same-rank group (of at most four).
bool fits_set(Cards meld, std::string_view card);
// The places of one meld: `bas` is only ever a run's; `son` is a run's or a küt's. Melds of
// fewer than three cards (pairs) take no lay-offs.
bool fits_front(Cards meld, std::string_view card);
bool fits_back(Cards meld, std::string_view card);

// Could this card be laid off anywhere on the table? True exactly when the lay-off search
// offers it a "bas" or "son" place. The throw rule, the pile's lock and the game screen all
// ask this; the engine asks the same of its parsed table (LaidTable::can_meld_any).
bool _can_meld_any(std::string_view card, Melds melds);

// The meld after laying the card at `pos` ("bas" or "son"), or ok = false with no cards when
// that place is not open to the card.
struct LaidMeld {
    bool ok = false;
    CardList cards;
};
LaidMeld lay_off(Cards meld, std::string_view card, std::string_view pos);

// The face a meld's joker stands for in the positional reading: in a run the card of its
// place, in a küt the one missing suit of its rank (none while two or more suits are
// missing), in a pair the other card. Empty when the place holds no joker or the joker
// stands for no one card.
std::string joker_stands_for(Cards meld, std::size_t place);
// The place of the joker that this card stands for, or -1.
int joker_place_for(Cards meld, std::string_view card);
bool may_take_joker(Cards meld, std::string_view card);

// The joker swap: the meld with the card in the joker's place, and the joker taken.
struct JokerSwap {
    bool ok = false;
    CardList cards;
    CardId joker;
    int place = -1;
};
JokerSwap take_joker(Cards meld, std::string_view card);

// Every option for the card, melds in table order; per meld the joker swap first, then
// "bas", then "son".
std::vector<LayOffOption> _find_all_melds_for(std::string_view card, Melds melds);

// --- The same rules on parsed cards, for a caller that keeps its cards parsed (the server's
// engine and its bots), so that no id is written or read per question. Parsed cards cannot
// tell two copies apart: the caller sees to it that a card asked about is none of the meld's.
bool fits_front(std::span<const ParsedCard> meld, const ParsedCard& card);
bool fits_back(std::span<const ParsedCard> meld, const ParsedCard& card);
int joker_place_for(std::span<const ParsedCard> meld, const ParsedCard& card);

// The table's melds, each read once, for asking about many cards while the table stays as it
// is. Meld numbers are positions in the list given.
class LaidTable {
public:
    LaidTable() = default;
    explicit LaidTable(std::vector<std::vector<ParsedCard>> melds);

    std::size_t size() const { return _melds.size(); }
    // The meld as laid on the table: its group test in positional order.
    const GroupTestResult& reading(std::size_t meld) const { return _laid[meld]; }
    bool fits_front(std::size_t meld, const ParsedCard& card) const;
    bool fits_back(std::size_t meld, const ParsedCard& card) const;
    // True exactly when fits_front or fits_back holds for some meld.
    bool can_meld_any(const ParsedCard& card) const;
    // The meld's reading with the card added at its front or back (whether or not it fits).
    GroupTestResult with_card(std::size_t meld, const ParsedCard& card, bool front) const;

private:
    std::vector<std::vector<ParsedCard>> _melds;
    std::vector<GroupTestResult> _laid;
};

} // namespace vorta::online_rules
