/*
 * Turns a set's seeds and contributions into a deal that can be computed again from the same
 * inputs. deal_seed mixes the server seed with the players' contributions, shuffled_order drives a
 * CounterStream from the result, and deal_from cuts that order into indicator, hands, first
 * discard and remaining deck. The number and order of the draws therefore decide the deal just as
 * the seed does.
 */
#include "shuffle.h"

#include <algorithm>
#include <unordered_map>

namespace vorta::fair {

namespace {

struct IdTable {
    std::array<std::string, CARD_COUNT> ids;
    std::unordered_map<std::string, int> by_id;
    IdTable() {
        static const char* ranks[] = {"A", "2", "3",  "4", "5", "6", "7",
                                      "8", "9", "10", "J", "Q", "K"};
        static const char suits[] = {'S', 'H', 'D', 'C'};
        // For c = 75: 75 % 52 = 23 and 23 / 13 = 1 give H, 75 % 13 = 10 gives J, 75 / 52 + 1 = 2
        // gives the copy, so the id is H-J#2.
        for (int c = 0; c < 104; ++c)
            ids[static_cast<size_t>(c)] = std::string(1, suits[(c % 52) / 13]) + "-" +
                                          ranks[c % 13] + "#" + std::to_string(c / 52 + 1);
        ids[104] = "JOKER#1";
        ids[105] = "JOKER#2";
        for (int c = 0; c < CARD_COUNT; ++c)
            by_id.emplace(ids[static_cast<size_t>(c)], c);
    }
};

const IdTable& id_table() {
    static const IdTable t;
    return t;
}

std::string be_bytes(uint64_t v, int n) {
    std::string out(static_cast<size_t>(n), '\0');
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * (n - 1 - i)));
    return out;
}

} // namespace

const std::string& card_id_at(int index) {
    return id_table().ids[static_cast<size_t>(index)];
}

int card_index_of(std::string_view id) {
    const auto& m = id_table().by_id;
    const auto it = m.find(std::string(id));
    return it == m.end() ? -1 : it->second;
}

bool is_contribution(std::string_view hex) {
    if (hex.empty()) return true;
    return hex.size() == 2 * CONTRIBUTION_BYTES && from_hex(hex).has_value();
}

Digest server_seed_for(std::string_view game_secret, int set_no) {
    return hmac_sha256(game_secret,
                       std::string(SERVER_SEED_LABEL) + be_bytes(static_cast<uint32_t>(set_no), 4));
}

Digest commitment_of(const Digest& server_seed) {
    return sha256(bytes_of(server_seed));
}

Digest deal_seed(const Digest& server_seed, const std::array<std::string, SEATS>& contributions,
                 int set_no) {
    std::string message = DEAL_LABEL;
    for (const std::string& hex : contributions) {
        const std::string bytes = from_hex(hex).value_or(std::string());
        // The length byte, 0 for no contribution and 32 for a full one, keeps the seats apart: the
        // same bytes sent from another seat give another message.
        message += static_cast<char>(bytes.size());
        message += bytes;
    }
    message += be_bytes(static_cast<uint32_t>(set_no), 4);
    return hmac_sha256(bytes_of(server_seed), message);
}

uint64_t CounterStream::next64() {
    // _used starts at 32, so the first call already hashes a block, with counter 0; each block
    // then serves four words.
    if (_used + 8 > _block.size()) {
        Sha256 h;
        h.update(_seed);
        h.update(be_bytes(_counter++, 8));
        _block = h.finish();
        _used = 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | _block[_used++];
    return v;
}

uint64_t CounterStream::below(uint64_t n) {
    // 2^64 mod n, computed without 2^64: the words from 2^64 - that up are drawn again.
    const uint64_t reject_from = UINT64_MAX - (UINT64_MAX % n + 1) % n;
    // For n = 3, 2^64 mod 3 is 1, so only the word UINT64_MAX is redrawn; for a power of two none
    // is.
    uint64_t r = next64();
    while (r > reject_from)
        r = next64();
    return r % n;
}

std::vector<int> shuffled_order(const Digest& seed) {
    std::vector<int> d(CARD_COUNT);
    for (int i = 0; i < CARD_COUNT; ++i)
        d[static_cast<size_t>(i)] = i;
    CounterStream rng(seed);
    // Drawing below i + 1 lets a card stay where it is, which an unbiased shuffle needs.
    for (size_t i = d.size() - 1; i > 0; --i)
        std::swap(d[i], d[static_cast<size_t>(rng.below(i + 1))]);
    return d;
}

Deal deal_from(std::vector<int> deck, int start_seat) {
    Deal out;
    // The front of the vector is the bottom of the deck. With two jokers on top, the second ends
    // up below the first.
    while (is_joker_index(deck.back())) {
        const int j = deck.back();
        deck.pop_back();
        deck.insert(deck.begin(), j);
    }
    out.indicator = deck.back();
    deck.pop_back();
    for (int k = 0; k < SEATS; ++k) {
        // Each seat gets its 14 cards in one run, not card by card; a start_seat of 2 serves seats
        // 2, 3, 0, 1.
        auto& hand = out.hands[static_cast<size_t>((start_seat + k) % SEATS)];
        for (int i = 0; i < HAND_SIZE; ++i) {
            hand.push_back(deck.back());
            deck.pop_back();
        }
    }
    out.first_discard = deck.back();
    deck.pop_back();
    out.deck = std::move(deck);
    return out;
}

} // namespace vorta::fair
