/*
 * Rebuilds a set's deal from the seed and contributions revealed for it and compares it with what
 * one player saw. While the set runs, note_state gathers the dealt hand, indicator, first discard
 * and deck draws into a SeenSet from successive table states. Afterwards check_deal tests the
 * revealed values against that record, deals again and returns the first difference. The record's
 * set_no and seat must be in place before note_state runs, since it filters by both.
 */
#include "deal_check.h"

#include <algorithm>

namespace vorta::fair {

namespace {

std::vector<std::string> ids_of(const std::vector<int>& cards) {
    std::vector<std::string> out;
    out.reserve(cards.size());
    for (const int c : cards)
        out.push_back(card_id_at(c));
    return out;
}

// Takes copies so that sorting leaves the callers' lists alone; order is ignored, but a repeated
// id must repeat equally in both.
bool same_cards(std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

bool holds(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

// The order matters: the seed, seat and start seat are checked before the deal is built and
// indexed with them.
DealFault check_deal(const SeenSet& seen, const RevealedSet& revealed) {
    if (revealed.version != SHUFFLE_VERSION) return DealFault::UnknownVersion;
    if (seen.commitment.empty()) return DealFault::NoCommitmentSeen;
    if (seen.commitment != revealed.commitment) return DealFault::CommitmentChanged;
    const std::optional<Digest> seed = digest_from_hex(revealed.server_seed);
    if (!seed || to_hex(commitment_of(*seed)) != seen.commitment)
        return DealFault::SeedNotCommitted;
    if (seen.contribution.empty()) return DealFault::NoContributionSent;
    if (seen.seat < 0 || seen.seat >= SEATS ||
        revealed.contributions[static_cast<size_t>(seen.seat)] != seen.contribution)
        return DealFault::ContributionNotUsed;
    for (const std::string& c : revealed.contributions)
        if (!is_contribution(c)) return DealFault::ContributionNotUsed;
    if (revealed.start_seat < 0 || revealed.start_seat >= SEATS) return DealFault::HandDiffers;

    const Deal deal =
        deal_from(shuffled_order(deal_seed(*seed, revealed.contributions, revealed.set_no)),
                  revealed.start_seat);
    // Without a noted deal these three comparisons are skipped, yet noted draws are still checked.
    if (seen.deal_seen) {
        if (!same_cards(seen.dealt_hand, ids_of(deal.hands[static_cast<size_t>(seen.seat)])))
            return DealFault::HandDiffers;
        if (seen.indicator != card_id_at(deal.indicator)) return DealFault::IndicatorDiffers;
        if (seen.first_discard != card_id_at(deal.first_discard)) return DealFault::DiscardDiffers;
    }
    // The deck is drawn from its end, so the count left after a draw is the drawn card's index:
    // going from 40 to 39 means deck[39].
    for (const auto& [left, card] : seen.draws)
        if (left < 0 || left >= static_cast<int>(deal.deck.size()) ||
            card_id_at(deal.deck[static_cast<size_t>(left)]) != card)
            return DealFault::DrawDiffers;
    return DealFault::None;
}

void note_state(SeenSet& seen, const Glance& before, const Glance& now) {
    if (!now.playing || now.set_no != seen.set_no) return;
    if (!seen.deal_seen && now.deck_count == DECK_AFTER_DEAL && !now.anyone_played &&
        !now.turn_drawn && !now.indicator_taken && now.discard.size() == 1) {
        seen.deal_seen = true;
        seen.dealt_hand = now.hand;
        seen.indicator = now.indicator;
        seen.first_discard = now.discard.front();
    }
    // A draw from the deck in the player's own turn: the deck is one card shorter and the hand
    // holds one card more that came from nowhere on the table.
    if (!before.playing || before.set_no != now.set_no || now.turn_seat != seen.seat ||
        before.turn_seat != seen.seat || now.deck_count != before.deck_count - 1)
        return;
    std::vector<std::string> added;
    for (const std::string& id : now.hand)
        if (!holds(before.hand, id) && !holds(before.discard, id) && id != before.indicator)
            added.push_back(id);
    // With no new card, or several, the draw cannot be told and is not noted.
    if (added.size() == 1) seen.draws.emplace_back(now.deck_count, added.front());
}

} // namespace vorta::fair
