#pragma once
// A player's own check of a set's shuffle once the server has revealed its seed: the seed is the
// one committed to before the deal, the player's contribution went into it, and what the player
// saw of the deal (the own hand, the indicator, the first discard, the cards the player drew
// from the deck) is what the seed deals. Pure: the client notes what it sees while the set is
// played (note_state) and checks at the set's end (check_deal).

#include "shuffle.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace vorta::fair {

// What one player saw of one set.
struct SeenSet {
    int set_no = 0;
    int seat = -1;
    std::string commitment;   // the commitment seen before the set was dealt; empty: none seen
    std::string contribution; // what this player sent for the set; empty: nothing sent
    bool deal_seen = false;   // the state right after the deal was seen, and noted below
    std::vector<std::string> dealt_hand;
    std::string indicator;
    std::string first_discard;
    // The player's own draws from the deck: (cards left in the deck after it, the card).
    std::vector<std::pair<int, std::string>> draws;
};

// The shuffle of a set as the server reveals it at the set's end.
struct RevealedSet {
    int set_no = 0;
    int version = 0;
    int start_seat = -1;
    std::string server_seed;
    std::string commitment;
    std::array<std::string, SEATS> contributions; // by seat; empty: none
};

// The first thing that failed, in the order checked.
enum class DealFault {
    None,
    UnknownVersion,      // a shuffle version this client does not know
    NoCommitmentSeen,    // nothing was committed to before the deal, as far as seen here
    CommitmentChanged,   // the revealed commitment is not the one shown before the deal
    SeedNotCommitted,    // the revealed seed does not hash to the commitment
    NoContributionSent,  // this player sent nothing for the set, so cannot see it used
    ContributionNotUsed, // the player's contribution is not the one the seed was mixed with
    HandDiffers,         // the own hand as dealt is not what the seed deals
    IndicatorDiffers,    // the indicator turned up is not the seed's
    DiscardDiffers,      // the first discard is not the seed's
    DrawDiffers,         // a card drawn from the deck is not the seed's card at that place
};

DealFault check_deal(const SeenSet& seen, const RevealedSet& revealed);

// One moment of a set as a player sees it.
struct Glance {
    int set_no = 0;
    bool playing = false;
    int deck_count = 0;
    int turn_seat = -1;
    bool turn_drawn = false;
    bool anyone_played = false; // a seat has played a turn this set
    std::vector<std::string> hand;
    std::string indicator;
    bool indicator_taken = false;     // the indicator was exchanged for a hand card
    std::vector<std::string> discard; // oldest first
};

// Notes into `seen` what the step from `before` to `now` shows of `seen`'s set: the deal, when
// `now` is the state right after it, and a card the player drew from the deck.
void note_state(SeenSet& seen, const Glance& before, const Glance& now);

} // namespace vorta::fair
