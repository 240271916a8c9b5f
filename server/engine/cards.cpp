/*
 * Builds the lookup tables for the 106 cards once and answers every card query from them. An index
 * leads straight to a card's properties, rule face and id, while a hash map leads from an id back
 * to its index. The accessors do no range check, so callers must pass 0 to 105 and never NO_CARD.
 */
#include "cards.h"

#include "rules/fair/shuffle.h"

#include <unordered_map>

namespace vorta::engine {

// The ids are read from the shuffle by index, so both sides must agree on the number of cards.
static_assert(CARD_COUNT == fair::CARD_COUNT);

namespace {

struct CardTables {
    std::array<CardInfo, CARD_COUNT> info{};
    std::array<rules_core::CardFace, CARD_COUNT> faces{};
    std::array<std::string, CARD_COUNT> ids{};
    std::unordered_map<std::string, CardIx> by_id;

    CardTables() {
        // The order of the shuffle's cards, which every player's check of a deal counts on.
        for (CardIx c = 0; c < 104; ++c) {
            // Two decks of 52 in a row, 13 cards to a suit: index 70 gives 70 % 52 / 13 = suit 1
            // and 70 % 13 + 1 = rank 6, with face 18. Index 18 has the same face but its own id.
            const int suit = (c % 52) / 13;
            const int rank = c % 13 + 1;
            CardInfo& ci = info[c];
            ci.joker = false;
            ci.suit = suit;
            ci.rank = rank;
            ci.ord = rules_core::rank_order(rank);
            ci.points = rules_core::order_points(ci.ord);
            faces[c] = rules_core::CardFace::real(suit, ci.ord);
            ci.face = suit * 13 + rank - 1;
            ids[c] = fair::card_id_at(c);
        }
        for (CardIx c = JOKER_A; c <= JOKER_B; ++c) {
            info[c] = CardInfo{true, -1, 0, -1, 0, 52};
            faces[c] = rules_core::CardFace::joker();
            ids[c] = fair::card_id_at(c);
        }
        // Runs last because it needs every id filled in.
        for (CardIx c = 0; c < CARD_COUNT; ++c)
            by_id.emplace(ids[c], c);
    }
};

const CardTables& tables() {
    static const CardTables t;
    return t;
}

} // namespace

const CardInfo& card_info(CardIx c) {
    return tables().info[static_cast<size_t>(c)];
}

const rules_core::CardFace& card_face(CardIx c) {
    return tables().faces[static_cast<size_t>(c)];
}

const std::string& card_id(CardIx c) {
    return tables().ids[static_cast<size_t>(c)];
}

CardIx card_from_id(std::string_view id) {
    const auto& m = tables().by_id;
    auto it = m.find(std::string(id));
    return it == m.end() ? NO_CARD : it->second;
}

std::string card_text(CardIx c) {
    // Jokers must leave here: their rank 0 and suit -1 would index before the start of both
    // arrays.
    if (is_joker(c)) return "JK★";
    static const char* rank_texts[] = {"A", "2", "3",  "4", "5", "6", "7",
                                       "8", "9", "10", "J", "Q", "K"};
    static const char* symbols[] = {"♠", "♥", "♦", "♣"};
    const CardInfo& ci = card_info(c);
    return std::string(rank_texts[ci.rank - 1]) + symbols[ci.suit];
}

} // namespace vorta::engine
