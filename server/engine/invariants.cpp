/*
 * Looks for contradictions in a game state without changing it, and returns the text of a problem
 * or an empty string. The cards are counted first and any fault there ends the check, so the meld
 * tests that follow see only card numbers within range. Totals, the turn and the held seats come
 * after that.
 */
#include "invariants.h"

namespace vorta::engine {

std::string check_invariants(const EngineState& st) {
    std::array<int, CARD_COUNT> seen{};
    std::string err;
    auto count = [&](CardIx c, const char* where) {
        // Has to return before `seen` is indexed. An unknown card replaces an earlier message,
        // while a duplicate is noted only if there is none yet.
        if (c < 0 || c >= CARD_COUNT) {
            err = std::string("unknown card in ") + where;
            return;
        }
        if (++seen[static_cast<size_t>(c)] > 1 && err.empty())
            err = "card " + card_id(c) + " twice (last in " + where + ")";
    };
    for (CardIx c : st.deck)
        count(c, "deck");
    for (const DiscardEntry& d : st.discard)
        count(d.card, "discard");
    for (const PlayerState& p : st.players)
        for (CardIx c : p.hand)
            count(c, "hand");
    for (const Meld& m : st.melds)
        for (CardIx c : m.cards)
            count(c, "meld");
    // The turned-up card is a place of its own; left out, it would be reported as missing.
    if (st.gosterge != NO_CARD) count(st.gosterge, "gosterge");
    if (!err.empty()) return err;
    // Before the first deal (waiting for the contributions to its shuffle) no card is out.
    const int expected = st.current_set == 0 ? 0 : 1;
    // Duplicates have already been returned above, so a wrong count here is 0 after the deal or 1
    // before it.
    for (int c = 0; c < CARD_COUNT; ++c)
        if (seen[static_cast<size_t>(c)] != expected)
            return "card " + card_id(c) + (expected ? " missing" : " out before the deal");

    for (size_t i = 0; i < st.melds.size(); ++i) {
        const Meld& m = st.melds[i];
        // The kind is worked out afresh from the cards and must match the stored one.
        const online_rules::GroupTestResult r = test_group(m.cards);
        if (!r.valid) return "meld " + std::to_string(i) + " is no valid group in table order";
        if (group_type(r) != m.kind) return "meld " + std::to_string(i) + " changed its kind";
        if (m.owner < 0 || m.owner >= SEATS) return "meld " + std::to_string(i) + " has no owner";
    }

    // Scores can be negative: a seat with -50 and then 30 must have a total of -20.
    std::array<int, SEATS> sum{};
    for (const SetResult& r : st.set_results)
        for (const ScoreRow& row : r.scores)
            if (row.seat >= 0 && row.seat < SEATS) sum[static_cast<size_t>(row.seat)] += row.score;
    if (sum != st.scores) return "totals differ from the sum of the set scores";

    if (st.ak_card != NO_CARD) {
        if (st.current_turn_seat < 0) return "AK card without a seat on turn";
        const auto& hand = st.players[static_cast<size_t>(st.current_turn_seat)].hand;
        bool in = false;
        for (CardIx c : hand)
            in = in || c == st.ak_card;
        if (!in) return "AK card not in the hand of the seat on turn";
    }
    // A set that has ended needs no seat on turn, so -1 is accepted in the other phases.
    if (st.phase == Phase::Playing) {
        if (st.current_turn_seat < 0 || st.current_turn_seat >= SEATS) return "no seat on turn";
    }
    // Only a person's seat is held, and only while the game runs.
    for (const SeatInfo& si : st.seats)
        if ((si.away_until > 0 || si.stand_in) && (si.is_ai || st.phase == Phase::GameEnd))
            return "a seat held that is no person's in a running game";
    if (st.empty_until > 0 && st.phase == Phase::GameEnd) return "a game over waits for its people";
    return {};
}

} // namespace vorta::engine
