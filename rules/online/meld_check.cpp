#include "online/meld_check.h"

#include <algorithm>
#include <array>

namespace vorta::online {

namespace {

constexpr std::size_t MAX_RUN = 13;

MeldResult result(std::string_view type, int points) {
    return {true, type, points};
}

int points_of_orders(int from, int to) {
    int sum = 0;
    for (int o = from; o <= to; ++o)
        sum += _pts_ord(o);
    return sum;
}

bool any_invalid(std::span<const ParsedCard> cards) {
    return std::any_of(cards.begin(), cards.end(),
                       [](const ParsedCard& c) { return c.is_invalid(); });
}

// Sizes are checked first, so a huge list costs nothing; no valid group is longer than a run
// of thirteen, so the parsed cards fit a buffer on the stack.
template <class Test> MeldResult on_ids(Cards cards, std::size_t max_size, Test test) {
    if (cards.size() > max_size) return {};
    std::array<ParsedCard, MAX_RUN> buffer;
    const std::span<ParsedCard> parsed(buffer.data(), cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i)
        parsed[i] = parse_card(cards[i]);
    if (has_repeated_id(cards, parsed)) return {};
    return test(std::span<const ParsedCard>(parsed));
}

} // namespace

std::vector<ParsedCard> parse_cards(Cards cards) {
    std::vector<ParsedCard> out;
    out.reserve(cards.size());
    for (const auto& id : cards)
        out.push_back(parse_card(id));
    return out;
}

bool has_repeated_id(Cards cards) {
    if (cards.size() <= 16) {
        for (std::size_t i = 1; i < cards.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (cards[i] == cards[j]) return true;
        return false;
    }
    std::vector<std::string_view> sorted(cards.begin(), cards.end());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

bool has_repeated_id(Cards cards, std::span<const ParsedCard> parsed) {
    // Equal ids parse alike, so only cards that parse alike need their texts compared.
    for (std::size_t i = 1; i < cards.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (parsed[i] == parsed[j] && cards[i] == cards[j]) return true;
    return false;
}

MeldResult valid_pair(std::span<const ParsedCard> cards) {
    if (cards.size() != 2 || any_invalid(cards)) return {};
    const auto& a = cards[0];
    const auto& b = cards[1];
    if (a.is_joker() && b.is_joker()) return result(TYPE_PAIR, 0);
    if (a.is_joker()) return result(TYPE_PAIR, 2 * _pts_ord(b.ord));
    if (b.is_joker()) return result(TYPE_PAIR, 2 * _pts_ord(a.ord));
    if (a == b) return result(TYPE_PAIR, 2 * _pts_ord(a.ord));
    return {};
}

MeldResult valid_set(std::span<const ParsedCard> cards) {
    if (cards.size() < 3 || cards.size() > 4 || any_invalid(cards)) return {};
    int ord = -1;
    unsigned suits = 0;
    int suit_count = 0;
    int jokers = 0;
    for (const auto& c : cards) {
        if (c.is_joker()) {
            ++jokers;
            continue;
        }
        if (ord >= 0 && c.ord != ord) return {};
        ord = c.ord;
        const unsigned bit = 1u << c.suit;
        if (suits & bit) return {};
        suits |= bit;
        ++suit_count;
    }
    if (ord < 0 || jokers > 4 - suit_count) return {};
    return result(TYPE_SET, _pts_ord(ord) * static_cast<int>(cards.size()));
}

int straight_seq_base(std::span<const ParsedCard> cards) {
    if (cards.empty() || cards.size() > MAX_RUN || any_invalid(cards)) return -1;
    int base = -1;
    int suit = -1;
    bool seen_real = false;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto& c = cards[i];
        if (c.is_joker()) continue;
        const int b = c.ord - static_cast<int>(i);
        if (!seen_real) {
            seen_real = true;
            base = b;
            suit = c.suit;
        } else if (b != base || c.suit != suit) {
            return -1;
        }
    }
    if (!seen_real || base < 0 || base + static_cast<int>(cards.size()) - 1 > ACE_ORD) return -1;
    return base;
}

int straight_seq_points(std::span<const ParsedCard> cards) {
    const int base = straight_seq_base(cards);
    if (base < 0) return -1;
    return points_of_orders(base, base + static_cast<int>(cards.size()) - 1);
}

MeldResult valid_straight(std::span<const ParsedCard> cards) {
    if (cards.size() < 3 || cards.size() > MAX_RUN || any_invalid(cards)) return {};
    if (const int seq = straight_seq_points(cards); seq >= 0) return result(TYPE_STRAIGHT, seq);
    int suit = -1;
    unsigned ords = 0;
    int reals = 0;
    int jokers = 0;
    int lo = ACE_ORD + 1;
    int hi = -1;
    for (const auto& c : cards) {
        if (c.is_joker()) {
            ++jokers;
            continue;
        }
        if (suit >= 0 && c.suit != suit) return {};
        suit = c.suit;
        const unsigned bit = 1u << c.ord;
        if (ords & bit) return {};
        ords |= bit;
        ++reals;
        lo = std::min<int>(lo, c.ord);
        hi = std::max<int>(hi, c.ord);
    }
    if (reals == 0) return {};
    const int gaps = (hi - lo + 1) - reals;
    if (gaps > jokers) return {};
    const int spare = jokers - gaps;
    const int above = std::min(spare, ACE_ORD - hi);
    const int start = lo - (spare - above);
    if (start < 0) return {};
    return result(TYPE_STRAIGHT, points_of_orders(start, hi + above));
}

MeldResult valid_group(std::span<const ParsedCard> cards) {
    if (cards.size() == 2) return valid_pair(cards);
    if (auto run = valid_straight(cards); run.valid) return run;
    return valid_set(cards);
}

MeldResult valid_laid_group(std::span<const ParsedCard> cards) {
    auto r = valid_group(cards);
    if (r.is_run() && straight_seq_base(cards) < 0) return {};
    return r;
}

MeldResult _valid_pair(Cards cards) {
    return on_ids(cards, 2, [](auto p) { return valid_pair(p); });
}
MeldResult _valid_set(Cards cards) {
    return on_ids(cards, 4, [](auto p) { return valid_set(p); });
}
MeldResult _valid_straight(Cards cards) {
    return on_ids(cards, MAX_RUN, [](auto p) { return valid_straight(p); });
}
MeldResult _valid_group(Cards cards) {
    return on_ids(cards, MAX_RUN, [](auto p) { return valid_group(p); });
}
MeldResult valid_laid_group(Cards cards) {
    return on_ids(cards, MAX_RUN, [](auto p) { return valid_laid_group(p); });
}

int _straight_seq_points(Cards cards) {
    if (cards.size() > MAX_RUN) return -1;
    const auto parsed = parse_cards(cards);
    if (has_repeated_id(cards, parsed)) return -1;
    return straight_seq_points(parsed);
}

bool _straight_seq_ok(Cards cards) {
    return _straight_seq_points(cards) >= 0;
}

} // namespace vorta::online
