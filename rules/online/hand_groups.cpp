/*
 * Cuts a hand of slots into groups, judges each with valid_laid_group and sums the points of those
 * that count. _analyze_groups and read_groups share one judging step, and judge_group applies the
 * same rule to parsed cards. The functions that count pairs, test doubles or look for a card read
 * the stored `valid` flag and never judge again, so their answers depend on the went_double value
 * used when the groups were judged.
 */
#include "rules/online/hand_groups.h"

#include "rules/core/opening.h"

#include <algorithm>

namespace vorta::online_rules {

namespace {

// Being valid on the table is not enough for a pair: it also needs went_double.
bool counts(const GroupTestResult& laid, bool went_double) {
    return laid.valid && (!laid.is_pair() || went_double);
}

// A group that does not count loses its type and points too, so a good pair of a player who did
// not go double reads as invalid with 0 points.
void judge(HandGroup& group, bool went_double) {
    const auto r = valid_laid_group(group.cards);
    group.valid = counts(r, went_double);
    group.type = group.valid ? r.type : std::string_view();
    group.points = group.valid ? r.points : 0;
}

} // namespace

// Unlike judge, this leaves the test result whole: a refused pair has `laid.valid` true and
// `counts` false, so callers must read `counts` to decide.
GroupVerdict judge_group(std::span<const ParsedCard> cards, bool went_double) {
    GroupVerdict v;
    v.laid = valid_laid_group(cards);
    v.counts = counts(v.laid, went_double);
    return v;
}

std::vector<HandGroup> read_groups(std::span<const CardList> groups, bool went_double) {
    std::vector<HandGroup> out;
    out.reserve(groups.size());
    for (const auto& cards : groups) {
        HandGroup group;
        group.cards = cards;
        judge(group, went_double);
        out.push_back(std::move(group));
    }
    return out;
}

int total_points(std::span<const HandGroup> groups) {
    int total = 0;
    for (const auto& g : groups)
        total += g.valid ? g.points : 0;
    return total;
}

HandAnalysis _analyze_groups(const HandSlots& hand_slots, bool went_double) {
    HandAnalysis out;
    // Does nothing on an empty group, so neighbouring empty slots and a row ending in one add no
    // group.
    const auto close_group = [&](HandGroup& group) {
        if (group.cards.empty()) return;
        judge(group, went_double);
        if (group.valid) {
            out.total += group.points;
            for (int s : group.slot_numbers)
                out.valid_slots.set(static_cast<std::size_t>(s));
        }
        // The group is moved away here, so its points and slots must be read before this step.
        out.groups.push_back(std::move(group));
        // A fresh group is needed for the next run of cards in the same row, with no cards or
        // slots carried over.
        group = {};
    };
    for (int row = 0; row < HAND_ROWS; ++row) {
        HandGroup group;
        for (int col = 0; col < HAND_COLS; ++col) {
            // Row 2, column 3 is slot 23.
            const int slot = row * HAND_COLS + col;
            const auto& id = hand_slots[static_cast<std::size_t>(slot)];
            if (id.empty()) {
                close_group(group);
                continue;
            }
            group.cards.push_back(id);
            group.slot_numbers.push_back(slot);
        }
        // Closes a group that reaches the last column, so none runs on into the next row: slots 9
        // and 10 are never in one group.
        close_group(group);
    }
    return out;
}

std::vector<CardList> _valid_group_cards(const HandAnalysis& analysis) {
    std::vector<CardList> out;
    for (const auto& g : analysis.groups)
        if (g.valid) out.push_back(g.cards);
    return out;
}

PairsPers _count_pairs_pers(std::span<const HandGroup> groups) {
    PairsPers out;
    for (const auto& g : groups) {
        if (!g.valid) continue;
        // Pairs are found here only if the groups were judged with went_double set; otherwise they
        // are already invalid and skipped.
        if (g.cards.size() == 2)
            ++out.pairs;
        else
            ++out.pers;
    }
    return out;
}

int double_need(int double_level) {
    return rules_core::double_need(double_level);
}

rules_core::DoubleFault double_fault(const PairsPers& counts, int need) {
    return rules_core::double_fault(counts.pairs, counts.pers, false, need);
}

bool _double_ok(std::span<const HandGroup> groups, int need) {
    return double_fault(_count_pairs_pers(groups), need) == rules_core::DoubleFault::none;
}

bool _ak_in_valid_groups(std::span<const HandGroup> groups, std::string_view ak_card) {
    if (ak_card.empty()) return true;
    // Whole ids are compared, copy tag included, so "H-10#1" in a group does not answer for
    // "H-10#2".
    return std::any_of(groups.begin(), groups.end(), [&](const HandGroup& g) {
        return g.valid && std::find(g.cards.begin(), g.cards.end(), ak_card) != g.cards.end();
    });
}

std::string _cifte_baraj_txt(int double_level) {
    const int need = rules_core::double_need(std::max(double_level, 0));
    const std::string pairs = std::to_string(need) + " çift";
    const std::string per_limit = std::to_string(rules_core::DOUBLE_PER_LIMIT) + " per";
    // At this need the per is required, so it is joined with a plus; at other needs the text gives
    // it as an upper limit.
    if (need == rules_core::BARE_PAIRS_NEED_PER) return pairs + " + " + per_limit;
    return pairs + ", en çok " + per_limit;
}

} // namespace vorta::online_rules
