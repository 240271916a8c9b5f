#pragma once
// The raw records of a card list, held on the stack for the usual sizes, so that the checks
// read plain lists without allocating. Internal to the rules library.

#include "card.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace vorta {

// Whether one record is listed twice (a list of real cards never holds a card twice).
inline bool has_repeat(std::span<const CardData* const> cards) {
    for (std::size_t i = 1; i < cards.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (cards[i] == cards[j]) return true;
    return false;
}

class CardSpan {
public:
    static constexpr std::size_t inline_size = 16;

    explicit CardSpan(const std::vector<Card>& cards) { fill(cards, nullptr, false); }
    // The list with one more card put in front of it (front true) or after it.
    CardSpan(const std::vector<Card>& cards, const CardData* extra, bool front) {
        fill(cards, extra, front);
    }
    CardSpan(const CardSpan&) = delete;
    CardSpan& operator=(const CardSpan&) = delete;

    std::span<const CardData* const> view() const { return {_data, _size}; }

private:
    void fill(const std::vector<Card>& cards, const CardData* extra, bool front) {
        _size = cards.size() + (extra ? 1 : 0);
        if (_size <= inline_size) {
            _data = _small.data();
        } else {
            _big.resize(_size);
            _data = _big.data();
        }
        std::size_t i = 0;
        if (extra && front) _data[i++] = extra;
        for (const Card& c : cards)
            _data[i++] = c.get();
        if (extra && !front) _data[i++] = extra;
    }

    std::array<const CardData*, inline_size> _small{};
    std::vector<const CardData*> _big;
    const CardData** _data = nullptr;
    std::size_t _size = 0;
};

} // namespace vorta
