#pragma once
// The offline bot strategy reads offline card records; a bot seat's cards are
// handed to it as one fixed record per card index, so the records it returns map
// back to the very cards of the hand. What the strategy asks of the table is
// answered by the online rules the engine judges the bot's moves by (BotTable).

#include "cards.h"
#include "judge.h"
#include "rules/offline/card.h"
#include "rules/offline/table.h"

#include <vector>

namespace vorta::engine {

const Card& bot_card(CardIx c);
// NO_CARD for a record that is none of the 106.
CardIx bot_card_index(const Card& card);
std::vector<Card> bot_hand(const std::vector<CardIx>& hand);
std::vector<CardIx> bot_indices(const std::vector<Card>& cards);

// The card a seat throws when nobody chooses for it: a bot's throw, and a person's whose time
// ran out. It is the bots' discard choice, asked first about the real cards that lie in none of
// the hand's own melds (nor, for a seat that went double, in its pairs), so that a group the
// hand holds is broken only when no other card may go; then about every card the throw rule
// allows (jokers last). Always a card the throw rule allows; NO_CARD for an empty hand.
CardIx discard_choice(const std::vector<CardIx>& hand, const std::vector<Meld>& melds,
                      bool went_double);

// The table as a bot seat asks it: where a card could be laid off and what a joker laid
// there counts, both as the online rules read the table (runs in positional order, pairs
// taking nothing). Cards asked about are the bot's own, so none lies on the table.
class BotTable final : public TableQuestions {
public:
    explicit BotTable(const std::vector<Meld>& melds);

    std::vector<LayOffOption> options(const CardData& card) const override;
    bool any(const CardData& card) const override;
    bool first(const CardData& card, LayOffOption& opt) const override;
    int joker_value(const LayOffOption& place) const override;

    const OnlineMelds& rules() const { return _table; }

private:
    OnlineMelds _table;
};

} // namespace vorta::engine
