#pragma once
// The online game's shuffle, which every player can check once the set is over (the byte
// layout and the reasons are written out in docs/fair-shuffle.md):
//
//   commitment  = SHA-256(server seed)                          shown before the set is dealt
//   deal seed   = HMAC-SHA256(server seed, DEAL_LABEL ‖ each seat's contribution ‖ set number)
//   deck        = Fisher–Yates over the 106 cards, drawing from SHA-256 in counter mode
//   deal        = indicator, four hands of 14 from the starting seat on, the first discard
//
// A changed layout or generator is a new SHUFFLE_VERSION, written with every set, so that a
// set dealt by an older version can still be checked by the version that dealt it.

#include "sha256.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorta::fair {

inline constexpr int SHUFFLE_VERSION = 1;
inline constexpr int SEATS = 4;
inline constexpr int CARD_COUNT = 106;
inline constexpr int HAND_SIZE = 14;
// The cards left in the deck after a deal: 106 less the indicator, four hands and the discard.
inline constexpr int DECK_AFTER_DEAL = CARD_COUNT - 1 - SEATS * HAND_SIZE - 1;
// A player's contribution: this many random bytes, sent as lower-case hex.
inline constexpr std::size_t CONTRIBUTION_BYTES = 32;
inline constexpr char DEAL_LABEL[] = "vorta deal v1";
inline constexpr char SERVER_SEED_LABEL[] = "vorta server seed v1";

// The cards in their fixed order before any shuffle: 0..103 are two packs of S, H, D, C, each
// ace to king ("S-A#1" .. "C-K#2"), 104 and 105 the jokers ("JOKER#1", "JOKER#2").
const std::string& card_id_at(int index);
// -1 for a text that is none of the 106 ids.
int card_index_of(std::string_view id);
inline bool is_joker_index(int index) {
    return index >= 104;
}

// A contribution as it arrived: empty (none), or exactly CONTRIBUTION_BYTES as hex.
bool is_contribution(std::string_view hex);

// The server's seed of one set, derived from the game's secret so that a saved game needs no
// generator state; revealing one set's seed tells nothing of another's.
Digest server_seed_for(std::string_view game_secret, int set_no);
Digest commitment_of(const Digest& server_seed);
// `contributions` in seat order, each empty or valid hex (is_contribution).
Digest deal_seed(const Digest& server_seed, const std::array<std::string, SEATS>& contributions,
                 int set_no);

// SHA-256 in counter mode: block k is SHA-256(seed ‖ k as 8 bytes, big-endian), read as
// big-endian 64-bit words in turn.
class CounterStream {
public:
    explicit CounterStream(const Digest& seed) : _seed(seed) {}
    uint64_t next64();
    // Uniform in [0, n) for n > 0: words at or above the largest multiple of n are drawn again.
    uint64_t below(uint64_t n);

private:
    Digest _seed;
    Digest _block{};
    uint64_t _counter = 0;
    std::size_t _used = 32; // bytes of _block already read
};

// The deck after the shuffle, as card indices; the last element is the top card.
std::vector<int> shuffled_order(const Digest& deal_seed);

struct Deal {
    int indicator = -1;
    std::array<std::vector<int>, SEATS> hands; // by seat, in the order dealt
    int first_discard = -1;
    std::vector<int> deck; // what is left; the last element is the next card drawn
};
// The deal from a shuffled deck: the top card is turned up as the indicator (a joker there goes
// to the bottom and the next is tried), then 14 cards each from the top for `start_seat` and
// the seats after it, then the top card starts the discard pile.
Deal deal_from(std::vector<int> deck, int start_seat);

} // namespace vorta::fair
