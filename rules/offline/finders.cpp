// The greedy group pass behind Rules::find_pers. It runs for every bot turn and every change
// of the person's hand, so each search is one pass over the pool into tables on the stack.
#include "rules.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vorta::detail {

namespace {

// Up to one full run of pool positions.
struct Positions {
    std::array<std::size_t, 13> at{};
    std::size_t size = 0;

    void push(std::size_t p) { at[size++] = p; }
    // Keeps the positions in ascending order (an insertion sort, for the few of a küt).
    void insert_ordered(std::size_t p) {
        std::size_t k = size++;
        for (; k > 0 && at[k - 1] > p; --k)
            at[k] = at[k - 1];
        at[k] = p;
    }
    const std::size_t* begin() const { return at.data(); }
    const std::size_t* end() const { return at.data() + size; }
};

// Card positions, at most as many as the cards: held on the stack for a hand of any size the
// game deals, so that a search allocates nothing of its own.
class PositionList {
public:
    explicit PositionList(std::size_t capacity) {
        if (capacity > _inline.size()) {
            _heap.resize(capacity);
            _data = _heap.data();
        }
    }
    PositionList(const PositionList&) = delete;
    PositionList& operator=(const PositionList&) = delete;

    std::size_t size() const { return _size; }
    std::size_t operator[](std::size_t i) const { return _data[i]; }
    const std::size_t* begin() const { return _data; }
    const std::size_t* end() const { return _data + _size; }
    void push_back(std::size_t p) { _data[_size++] = p; }
    void erase_at(std::size_t i) {
        std::copy(_data + i + 1, _data + _size, _data + i);
        --_size;
    }

private:
    std::array<std::size_t, 32> _inline;
    std::vector<std::size_t> _heap;
    std::size_t* _data = _inline.data();
    std::size_t _size = 0;
};

class PerFinder {
public:
    PerFinder(const std::vector<const CardData*>& cards, FoundGroups& out)
        : _cards(cards), _out(out), _pool(cards.size()), _jokers(cards.size()) {
        for (std::size_t i = 0; i < cards.size(); ++i)
            if (cards[i]) (cards[i]->is_joker() ? _jokers : _pool).push_back(i);
    }

    void run() {
        Positions found;
        // Same-rank groups first, each search starting again from the first rank.
        for (; next_kut(found); ++_out.kuts)
            take(found);
        // Then runs of one suit, lowest card first.
        for (; next_run(found); ++_out.runs)
            take(found);
        for (std::size_t joker : _jokers)
            joker_triple(joker);
    }

private:
    const CardData& at(std::size_t pos) const { return *_cards[_pool[pos]]; }

    // Moves the pool entries at the given positions into a new group, in the order given.
    void take(const Positions& found) {
        for (std::size_t p : found)
            _out.items.push_back(_pool[p]);
        _out.ends.push_back(_out.items.size());
        Positions sorted = found;
        std::sort(sorted.at.begin(), sorted.at.begin() + static_cast<std::ptrdiff_t>(sorted.size));
        for (std::size_t k = sorted.size; k-- > 0;)
            _pool.erase_at(sorted.at[k]);
    }

    // The first rank (in order of first appearance) with three or more suits in the pool:
    // the pool positions of the first card of each suit, in pool order.
    bool next_kut(Positions& found) const {
        std::array<std::array<std::ptrdiff_t, 4>, 14> first; // by rank, then suit
        for (auto& suits : first)
            suits.fill(-1);
        std::array<int, 14> suit_count{};
        std::array<int, 13> ranks_seen{};
        std::size_t ranks = 0;
        for (std::size_t p = 0; p < _pool.size(); ++p) {
            const CardData& c = at(p);
            const auto r = static_cast<std::size_t>(c.rank);
            if (suit_count[r] == 0) ranks_seen[ranks++] = c.rank;
            auto& slot = first[r][static_cast<std::size_t>(c.suit)];
            if (slot >= 0) continue;
            slot = static_cast<std::ptrdiff_t>(p);
            ++suit_count[r];
        }
        for (std::size_t k = 0; k < ranks; ++k) {
            const auto r = static_cast<std::size_t>(ranks_seen[k]);
            if (suit_count[r] < 3) continue;
            // One position per suit, at most four: each goes in at its place in pool order.
            found.size = 0;
            for (std::ptrdiff_t p : first[r])
                if (p >= 0) found.insert_ordered(static_cast<std::size_t>(p));
            return true;
        }
        return false;
    }

    // The first suit (in order of first appearance) whose longest stretch of consecutive rank
    // orders has three or more cards: its pool positions, lowest card first.
    bool next_run(Positions& found) const {
        std::array<std::array<std::ptrdiff_t, 13>, 4> by_order; // one per order: the first
        for (auto& orders : by_order)
            orders.fill(-1);
        std::array<unsigned, 4> present{}; // per suit, bit o for rank order o
        std::array<int, 4> suits_seen{};
        std::size_t suits = 0;
        unsigned seen = 0;
        for (std::size_t p = 0; p < _pool.size(); ++p) {
            const CardData& c = at(p);
            const unsigned bit = 1u << c.suit;
            if (!(seen & bit)) suits_seen[suits++] = c.suit;
            seen |= bit;
            const auto order = static_cast<std::size_t>(rank_order(c.rank));
            auto& slot = by_order[static_cast<std::size_t>(c.suit)][order];
            if (slot < 0) slot = static_cast<std::ptrdiff_t>(p);
            present[static_cast<std::size_t>(c.suit)] |= 1u << order;
        }
        for (std::size_t k = 0; k < suits; ++k) {
            const auto suit = static_cast<std::size_t>(suits_seen[k]);
            // Bit o of `starts` stays set while orders o .. o+len-1 are all present, so the
            // last non-empty mask gives the longest stretch and its lowest bit the first one.
            unsigned starts = present[suit];
            starts &= starts >> 1;
            starts &= starts >> 1;
            if (starts == 0) continue;
            std::size_t len = 3;
            for (unsigned longer = starts & (starts >> 1); longer != 0;
                 longer &= longer >> 1, ++len)
                starts = longer;
            const auto first = static_cast<std::size_t>(std::countr_zero(starts));
            found.size = 0;
            for (std::size_t o = first; o < first + len; ++o)
                found.push(static_cast<std::size_t>(by_order[suit][o]));
            return true;
        }
        return false;
    }

    // A joker makes a triple with two cards that want only it: two of one rank in different
    // suits, or else two neighbours of one suit.
    void joker_triple(std::size_t joker) {
        const std::size_t n = _pool.size();
        std::size_t lower = n;
        std::size_t higher = n;
        for (std::size_t i = 0; i < n && lower == n; ++i)
            for (std::size_t j = i + 1; j < n && lower == n; ++j)
                if (at(i).rank == at(j).rank && at(i).suit != at(j).suit) {
                    lower = i;
                    higher = j;
                }
        for (std::size_t i = 0; i < n && lower == n; ++i)
            for (std::size_t j = 0; j < n && lower == n; ++j)
                if (j != i && at(i).suit == at(j).suit &&
                    rank_order(at(j).rank) == rank_order(at(i).rank) + 1) {
                    lower = i;
                    higher = j;
                }
        if (lower == n) return;
        Positions pair;
        pair.push(lower);
        pair.push(higher);
        take(pair);
        _out.items.push_back(joker);
        _out.ends.back() = _out.items.size();
    }

    const std::vector<const CardData*>& _cards;
    FoundGroups& _out;
    PositionList _pool;
    PositionList _jokers;
};

} // namespace

void find_per_positions(const std::vector<const CardData*>& cards, FoundGroups& out) {
    out.items.clear();
    out.ends.clear();
    out.kuts = out.runs = 0;
    // Every group holds two cards at least.
    out.items.reserve(cards.size());
    out.ends.reserve(cards.size() / 2 + 1);
    PerFinder(cards, out).run();
}

void find_pair_positions(const std::vector<const CardData*>& cards, FoundGroups& out) {
    out.items.clear();
    out.ends.clear();
    const std::size_t n = cards.size();
    out.items.reserve(n);
    out.ends.reserve(n / 2 + 1);
    const auto real = [&](std::size_t i) { return cards[i] && !cards[i]->is_joker(); };
    std::vector<bool> paired(n, false);
    const auto pair = [&](std::size_t a, std::size_t b) {
        paired[a] = paired[b] = true;
        out.items.push_back(a);
        out.items.push_back(b);
        out.ends.push_back(out.items.size());
    };

    // Two copies of one card.
    for (std::size_t i = 0; i < n; ++i) {
        if (!real(i) || paired[i]) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!real(j) || paired[j]) continue;
            if (cards[j]->suit == cards[i]->suit && cards[j]->rank == cards[i]->rank) {
                pair(i, j);
                break;
            }
        }
    }
    // Then each joker with the first card left over, whatever it is worth.
    std::size_t next = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (!cards[j] || !cards[j]->is_joker()) continue;
        while (next < n && (!real(next) || paired[next]))
            ++next;
        if (next == n) break;
        pair(next, j);
    }
}

} // namespace vorta::detail
