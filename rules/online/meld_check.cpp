/*
 * Decides whether a list of cards is a pair, a same-rank set or a run, and what it scores, with
 * the points taken from rules_core. The functions on parsed cards do the judging; those on ids
 * first refuse lists that are too long or repeat an id, then pass the parsed cards on. Negative
 * points mean failure inside, and an empty GroupTestResult reports it to callers. valid_group also
 * takes a run in free order, while valid_laid_group insists on positional order.
 */
#include "rules/online/meld_check.h"

#include "rules/core/groups.h"

#include <algorithm>
#include <array>

namespace vorta::online_rules {

namespace {

using rules_core::MAX_RUN;

GroupTestResult result(std::string_view type, int points) {
    return {true, type, points};
}

// A test's points, -1 for no group.
GroupTestResult result_if(std::string_view type, int points) {
    // Zero is a valid score, as for a pair of jokers, so only negative points mean failure.
    return points < 0 ? GroupTestResult{} : result(type, points);
}

// Sizes are checked first, so a huge list costs nothing; no valid group is longer than a run
// of thirteen, so the parsed cards fit a buffer on the stack.
template <class Test> GroupTestResult on_ids(Cards cards, std::size_t max_size, Test test) {
    // `max_size` must not exceed MAX_RUN, the length of the buffer, or the loop below could write
    // past its end.
    if (cards.size() > max_size) return {};
    std::array<ParsedCard, MAX_RUN> buffer;
    const std::span<ParsedCard> parsed(buffer.data(), cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i)
        parsed[i] = parse_card(cards[i]);
    // Two copies of one face with different ids pass this check and still reach the test.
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
    // Sixteen ids need at most 120 comparisons and no allocation; longer lists are sorted instead.
    if (cards.size() <= 16) {
        for (std::size_t i = 1; i < cards.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (cards[i] == cards[j]) return true;
        return false;
    }
    // The views borrow the texts, so sorting neither copies strings nor reorders the caller's
    // list.
    std::vector<std::string_view> sorted(cards.begin(), cards.end());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// parsed[i] must be the reading of cards[i], for every index of `cards`.
bool has_repeated_id(Cards cards, std::span<const ParsedCard> parsed) {
    // Equal ids parse alike, so only cards that parse alike need their texts compared.
    for (std::size_t i = 1; i < cards.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (parsed[i] == parsed[j] && cards[i] == cards[j]) return true;
    return false;
}

// Two jokers make a pair in the online game, worth nothing.
GroupTestResult valid_pair(std::span<const ParsedCard> cards) {
    if (cards.size() != 2) return {};
    return result_if(TYPE_PAIR,
                     rules_core::pair_points(cards[0], cards[1], rules_core::JokerPairs::allowed));
}

GroupTestResult valid_set(std::span<const ParsedCard> cards) {
    return result_if(TYPE_SET, rules_core::kut_points(cards));
}

int straight_seq_base(std::span<const ParsedCard> cards) {
    return rules_core::positional_run_base(cards);
}

int straight_seq_points(std::span<const ParsedCard> cards) {
    const int base = straight_seq_base(cards);
    if (base < 0) return -1;
    return rules_core::run_points(base, static_cast<int>(cards.size()));
}

// Positional when the cards lie so, otherwise as the jokers lie in free order.
GroupTestResult valid_straight(std::span<const ParsedCard> cards) {
    if (cards.size() < 3 || cards.size() > MAX_RUN) return {};
    // The positional reading comes first, so jokers that already fit where they lie are scored by
    // that place.
    if (const int seq = straight_seq_points(cards); seq >= 0) return result(TYPE_STRAIGHT, seq);
    const rules_core::RunPlacement place = rules_core::place_run(cards);
    if (!place.ok) return {};
    return result(TYPE_STRAIGHT, rules_core::run_points(place.start, place.count));
}

GroupTestResult valid_group(std::span<const ParsedCard> cards) {
    if (cards.size() == 2) return valid_pair(cards);
    // A list that passes both tests counts as a run, since the set test is reached only when the
    // run test fails.
    if (auto run = valid_straight(cards); run.valid) return run;
    return valid_set(cards);
}

GroupTestResult valid_laid_group(std::span<const ParsedCard> cards) {
    auto r = valid_group(cards);
    // valid_group may have accepted the run through place_run. Such a run has no positional base
    // and is no group here, and the set test is not tried in its stead.
    if (r.is_run() && straight_seq_base(cards) < 0) return {};
    return r;
}

GroupTestResult _valid_pair(Cards cards) {
    return on_ids(cards, 2, [](auto p) { return valid_pair(p); });
}
GroupTestResult _valid_set(Cards cards) {
    return on_ids(cards, 4, [](auto p) { return valid_set(p); });
}
GroupTestResult _valid_straight(Cards cards) {
    return on_ids(cards, MAX_RUN, [](auto p) { return valid_straight(p); });
}
GroupTestResult _valid_group(Cards cards) {
    return on_ids(cards, MAX_RUN, [](auto p) { return valid_group(p); });
}
GroupTestResult valid_laid_group(Cards cards) {
    return on_ids(cards, MAX_RUN, [](auto p) { return valid_laid_group(p); });
}

int _straight_seq_points(Cards cards) {
    // This path does not go through on_ids, so it needs its own size limit before parsing, which
    // allocates.
    if (cards.size() > MAX_RUN) return -1;
    const auto parsed = parse_cards(cards);
    if (has_repeated_id(cards, parsed)) return -1;
    return straight_seq_points(parsed);
}

bool _straight_seq_ok(Cards cards) {
    return _straight_seq_points(cards) >= 0;
}

} // namespace vorta::online_rules
