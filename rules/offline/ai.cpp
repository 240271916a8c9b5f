// The offline bots' decisions: plain functions of a hand, the table and a few numbers.
#include "ai.h"

#include "meld_fit.h"
#include "per_check.h"
#include "rules.h"
#include "rules/core/turn.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

namespace vorta {

namespace {

constexpr const char* kBas = "bas";
constexpr const char* kSon = "son";
constexpr const char* kLowestLoose = "işlenemeyen en küçük";
constexpr const char* kAllFit = "hepsi işler — mecburen";
constexpr const char* kOnlyJokers = "sadece joker kaldı";

// The cards of the hand that can go into a group or be thrown: each well-formed record once.
std::size_t playable_count(const std::vector<Card>& hand) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < hand.size(); ++i) {
        if (!is_well_formed(hand[i].get())) continue;
        const auto end = hand.begin() + static_cast<std::ptrdiff_t>(i);
        if (std::find(hand.begin(), end, hand[i]) == end) ++n;
    }
    return n;
}

bool is_real(const Card& c) {
    return is_well_formed(c.get()) && !c->is_joker();
}

// The most pairs the pair finder can find in any part of the hand: two copies of a card make a
// pair, and each joker pairs with one card. Most hands fall short of the pairs going double
// needs, and this says so without looking for the meld and the pairs.
std::size_t most_pairs(const std::vector<Card>& hand) {
    std::array<unsigned char, 4 * 13> copies{};
    std::size_t pairs = 0;
    for (const Card& c : hand) {
        if (!is_well_formed(c.get())) continue;
        if (c->is_joker()) {
            ++pairs;
            continue;
        }
        unsigned char& n = copies[std::size_t(c->suit * 13 + c->rank - 1)];
        if (++n % 2 == 0) ++pairs;
    }
    return pairs;
}

// per_points of a group the finder built. A group of real cards of one rank in different suits,
// or of one suit at consecutive places, is a meld worth the sum of its cards: the checker is
// asked only about the groups with a joker.
int found_points(const detail::FoundGroups& found, std::size_t g,
                 const std::vector<const CardData*>& cards) {
    const std::size_t begin = found.begin_of(g);
    const std::size_t n = found.size_of(g);
    if (g < found.kuts + found.runs) {
        int points = 0;
        for (std::size_t k = begin; k < begin + n; ++k)
            points += cards[found.items[k]]->points();
        return points;
    }
    std::array<const CardData*, PerCheck::max_meld> buf{};
    if (n > buf.size()) return 0; // no meld is that long
    for (std::size_t k = 0; k < n; ++k)
        buf[k] = cards[found.items[begin + k]];
    const PerCheckResult r = PerCheck::check_cards(std::span<const CardData* const>(buf.data(), n));
    return r.valid ? r.points : 0;
}

// next_meld on a table of either kind: the offline table's own answers are called directly.
template <class Table> MeldPlan meld_plan(const std::vector<Card>& hand, const Table& fit) {
    MeldPlan plan;
    int best = -1;
    for (const Card& c : hand) {
        if (!is_real(c) || c->points() <= best) continue;
        LayOffOption opt;
        if (!fit.first(*c, opt)) continue;
        best = c->points();
        plan = {true, c, opt};
    }
    if (plan.ok) return plan;

    // A joker only when no real card can go: the first joker, where it counts most.
    const auto joker = std::find_if(hand.begin(), hand.end(), [](const Card& c) {
        return is_well_formed(c.get()) && c->is_joker();
    });
    if (joker == hand.end()) return {};
    for (const LayOffOption& opt : fit.options(**joker)) {
        const int value = fit.joker_value(opt);
        if (value > best) {
            best = value;
            plan = {true, *joker, opt};
        }
    }
    return plan;
}

// choose_discard on a table of either kind.
template <class Table>
DiscardChoice discard_choice(const std::vector<Card>& hand, const Table& fit) {
    const Card* loose = nullptr;
    const Card* lowest = nullptr;
    for (const Card& c : hand) {
        if (!is_real(c)) continue;
        if (!lowest || c->points() < (*lowest)->points()) lowest = &c;
        if ((!loose || c->points() < (*loose)->points()) && !fit.any(*c)) loose = &c;
    }
    if (loose) return {*loose, kLowestLoose};
    if (lowest) return {*lowest, kAllFit};
    for (const Card& c : hand)
        if (is_well_formed(c.get())) return {c, kOnlyJokers};
    return {};
}

} // namespace

int AI::per_points(const std::vector<Card>& cards) {
    const PerCheckResult r = check_cards(cards);
    return r.valid ? r.points : 0;
}

// The finders read a plain card list as items, so the groups hold the hand's own records.
std::vector<std::vector<Card>> AI::best_pers(const std::vector<Card>& hand) {
    return Rules::find_pers(hand);
}

std::vector<std::vector<Card>> AI::find_pairs_data(const std::vector<Card>& hand) {
    return Rules::find_pairs(hand);
}

std::vector<Card> HandMelds::cards_of(const std::vector<Card>& hand, std::size_t meld) const {
    std::vector<Card> cards;
    cards.reserve(size_of(meld));
    for (std::size_t k = begin_of(meld); k < ends[meld]; ++k)
        cards.push_back(hand[positions[k]]);
    return cards;
}

HandMelds AI::hand_melds(const std::vector<Card>& hand) {
    const std::vector<const CardData*> cards = detail::finder_cards(hand);
    detail::FoundGroups found;
    detail::find_per_positions(cards, found);
    HandMelds out;
    out.points.reserve(found.size());
    for (std::size_t g = 0; g < found.size(); ++g) {
        out.points.push_back(found_points(found, g, cards));
        out.potential += out.points.back();
    }
    out.positions = std::move(found.items);
    out.ends = std::move(found.ends);
    return out;
}

bool AI::may_join(const std::vector<Card>& hand, const Card& card) {
    if (!is_real(card)) return true;
    const int order = rank_order(card->rank);
    for (const Card& c : hand) {
        if (c == card) return true;
        if (!is_real(c)) continue;
        if (c->rank == card->rank) return true;
        if (c->suit == card->suit && std::abs(rank_order(c->rank) - order) == 1) return true;
    }
    return false;
}

int AI::open_potential(const std::vector<Card>& hand) {
    return hand_melds(hand).potential;
}

int AI::joker_value(const std::vector<Card>& meld_cards, const std::string& pos) {
    const std::string kind = Rules::meld_kind(meld_cards);
    if (kind == "kut") {
        for (const Card& c : meld_cards)
            if (is_real(c)) return c->points();
        return 0;
    }
    if (kind == "run") {
        if (pos == kBas) return rules_core::order_points(Rules::run_front_ord(meld_cards));
        if (pos == kSon) return rules_core::order_points(Rules::run_back_ord(meld_cards));
    }
    return 0;
}

// A bot that has not opened takes the top discard when it raises its hand's potential.
bool AI::should_take_discard(const std::vector<Card>& hand, const Card& top,
                             const std::vector<TableMeld>& melds, bool opened) {
    if (!is_well_formed(top.get())) return false;
    if (opened) return detail::TableFit(melds).any(*top);
    return raises_potential(hand, top);
}

bool AI::should_take_discard(const std::vector<Card>& hand, const Card& top,
                             const TableQuestions& table, bool opened) {
    if (!is_well_formed(top.get())) return false;
    return opened ? table.any(*top) : raises_potential(hand, top);
}

bool AI::raises_potential(const std::vector<Card>& hand, const Card& top) {
    // A card that joins no meld leaves the potential as it is.
    if (!may_join(hand, top)) return false;
    std::vector<Card> with_top = hand;
    with_top.push_back(top);
    return open_potential(with_top) > open_potential(hand);
}

OpenPlan AI::plan_open(const std::vector<Card>& hand, int barrier) {
    return plan_open(hand, barrier, hand_melds(hand));
}

OpenPlan AI::plan_open(const std::vector<Card>& hand, int barrier, const HandMelds& melds) {
    int points = 0;
    std::size_t groups = 0;
    std::size_t cards = 0;
    for (std::size_t i = 0; i < melds.count(); ++i) {
        if (melds.points[i] <= 0) continue;
        points += melds.points[i];
        cards += melds.size_of(i);
        ++groups;
    }
    // One card at least must stay in the hand to be thrown.
    if (groups == 0 || !rules_core::reaches_barrier(points, barrier) ||
        !rules_core::keeps_a_card(playable_count(hand), cards))
        return {};
    OpenPlan plan;
    plan.ok = true;
    plan.points = points;
    plan.pers.reserve(groups);
    for (std::size_t i = 0; i < melds.count(); ++i)
        if (melds.points[i] > 0) plan.pers.push_back(melds.cards_of(hand, i));
    return plan;
}

DoublePlan AI::plan_double(const std::vector<Card>& hand, int need) {
    if (need < 1 || most_pairs(hand) < static_cast<std::size_t>(need)) return {};
    return plan_double(hand, need, hand_melds(hand));
}

DoublePlan AI::plan_double(const std::vector<Card>& hand, int need, const HandMelds& melds) {
    if (need < 1 || most_pairs(hand) < static_cast<std::size_t>(need)) return {};
    std::vector<Card> meld;
    for (std::size_t i = 0; i < melds.count(); ++i) {
        if (melds.size_of(i) >= 3 && melds.size_of(i) <= 4 && melds.points[i] > 0) {
            meld = melds.cards_of(hand, i);
            break;
        }
    }
    if (meld.empty()) return {};
    // The rest of the hand as the pair finder reads it (find_pairs_data of the cards not in the
    // meld), with where each card sits in the hand.
    std::vector<const CardData*> rest;
    std::vector<std::size_t> rest_at;
    rest.reserve(hand.size());
    rest_at.reserve(hand.size());
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const Card& c = hand[i];
        if (std::find(meld.begin(), meld.end(), c) != meld.end()) continue;
        const bool first = std::find(rest.begin(), rest.end(), c.get()) == rest.end();
        rest.push_back(is_well_formed(c.get()) && first ? c.get() : nullptr);
        rest_at.push_back(i);
    }
    detail::FoundGroups pairs;
    detail::find_pair_positions(rest, pairs);
    const auto wanted = static_cast<std::size_t>(need);
    if (pairs.size() < wanted) return {};
    if (meld.size() + 2 * wanted >= playable_count(hand)) return {};
    DoublePlan plan;
    plan.ok = true;
    plan.pairs = need;
    plan.groups.reserve(wanted + 1);
    plan.groups.push_back(std::move(meld));
    for (std::size_t g = 0; g < wanted; ++g) {
        std::vector<Card>& pair = plan.groups.emplace_back();
        for (std::size_t k = pairs.begin_of(g); k < pairs.ends[g]; ++k)
            pair.push_back(hand[rest_at[pairs.items[k]]]);
    }
    return plan;
}

MeldPlan AI::next_meld(const std::vector<Card>& hand, const std::vector<TableMeld>& melds) {
    return meld_plan(hand, LayoffTable(melds));
}

MeldPlan AI::next_meld(const std::vector<Card>& hand, const LayoffTable& table) {
    return meld_plan(hand, table);
}

MeldPlan AI::next_meld(const std::vector<Card>& hand, const TableQuestions& table) {
    return meld_plan(hand, table);
}

DiscardChoice AI::choose_discard(const std::vector<Card>& hand, const std::vector<TableMeld>& melds,
                                 bool /*opened*/) {
    // The choice is the same whether or not the bot has opened.
    return discard_choice(hand, LayoffTable(melds));
}

DiscardChoice AI::choose_discard(const std::vector<Card>& hand, const LayoffTable& table) {
    return discard_choice(hand, table);
}

DiscardChoice AI::choose_discard(const std::vector<Card>& hand, const TableQuestions& table) {
    return discard_choice(hand, table);
}

} // namespace vorta
