/*
 * Judges whether a list of card records makes a pair, a küt or a run, and what it counts. The size
 * decides first: two cards can only be a pair, and longer lists are tried as a küt, then as a run.
 * The shared rules do the arithmetic on card faces, while this layer adds size limits, refuses a
 * record listed twice and names the type. A refused group comes back as a default result.
 */
#include "per_check.h"

#include "card_span.h"

#include <string>

namespace vorta {

namespace {

constexpr const char* kPairType = "ÇiftliEş";
constexpr const char* kKutType = "%dlü Küt";
constexpr const char* kRunType = "%dlü Ardışık";

std::string with_count(const char* pattern, int count) {
    std::string text(pattern);
    const auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

// The shared rules read the records through their faces.
struct RecordFace {
    rules_core::CardFace operator()(const CardData* card) const { return card_face(card); }
};

} // namespace

PerCheckResult PerCheck::check_cards(std::span<const CardData* const> cards) {
    if (cards.size() < 2) return {};
    if (cards.size() == 2) return check_pair_cards(cards);
    // Repeats are found by pointer, so equal cards from the two packs pass here.
    if (has_repeat(cards)) return {};
    // A group that is both (one real card and jokers) counts as a küt.
    PerCheckResult kut = check_kut_cards(cards);
    if (kut.valid) return kut;
    return check_ardisik_cards(cards);
}

PerCheckResult PerCheck::check_pair_cards(std::span<const CardData* const> cards) {
    if (cards.size() != 2 || cards[0] == cards[1]) return {};
    // Two jokers are no pair in the offline game.
    const int points = rules_core::pair_points(card_face(cards[0]), card_face(cards[1]),
                                               rules_core::JokerPairs::refused);
    if (points < 0) return {};
    return {true, kPairType, points};
}

PerCheckResult PerCheck::check_kut_cards(std::span<const CardData* const> cards) {
    if (cards.size() < 3 || cards.size() > 4 || has_repeat(cards)) return {};
    const int points = rules_core::kut_points(cards, RecordFace{});
    if (points < 0) return {};
    return {true, with_count(kKutType, static_cast<int>(cards.size())), points};
}

RunPlacement PerCheck::place_run(std::span<const CardData* const> cards) {
    // Callers may come here directly, so the repeat check is made again. No minimum length is set;
    // check_ardisik_cards asks for three cards itself.
    if (cards.size() > max_meld || has_repeat(cards)) return {};
    return rules_core::place_run(cards, RecordFace{});
}

PerCheckResult PerCheck::check_ardisik_cards(std::span<const CardData* const> cards) {
    const int n = static_cast<int>(cards.size());
    if (n < 3) return {};
    const RunPlacement place = place_run(cards);
    if (!place.ok) return {};
    // Points follow from the starting place and the length alone, so a joker counts by the place
    // it fills.
    return {true, with_count(kRunType, n), rules_core::run_points(place.start, n)};
}

PerCheckResult check_cards(const std::vector<Card>& cards) {
    if (cards.size() > PerCheck::max_meld) return {};
    const CardSpan span(cards);
    return PerCheck::check_cards(span.view());
}

} // namespace vorta
