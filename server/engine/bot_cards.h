#pragma once
// The offline bot strategy reads offline card records; a bot seat's cards are
// handed to it as one fixed record per card index, so the records it returns map
// back to the very cards of the hand.

#include "cards.h"
#include "judge.h"
#include "offline/card.h"
#include "offline/table.h"

#include <vector>

namespace vorta::engine {

const Card& bot_card(CardIx c);
// NO_CARD for a record that is none of the 106.
CardIx bot_card_index(const Card& card);
std::vector<Card> bot_hand(const std::vector<CardIx>& hand);
std::vector<TableMeld> bot_melds(const std::vector<Meld>& melds);
std::vector<CardIx> bot_indices(const std::vector<Card>& cards);

} // namespace vorta::engine
