// The rules the offline table runs on every change of the hand grid and every bot turn.
#include "rules/offline/ai.h"
#include "rules/offline/per_check.h"
#include "rules/offline/rules.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>

using namespace vorta;

namespace {

std::vector<Card> deck() {
    std::vector<Card> cards;
    for (int pack = 0; pack < 2; ++pack)
        for (int suit = 0; suit < 4; ++suit)
            for (int rank = 1; rank <= 13; ++rank)
                cards.push_back(make_card(suit, rank));
    cards.push_back(make_joker());
    cards.push_back(make_joker());
    return cards;
}

// Hands of 15 cards dealt from shuffled decks, the same every run.
std::vector<std::vector<Card>> hands(int count) {
    std::mt19937 rng(4242);
    std::vector<std::vector<Card>> out;
    for (int i = 0; i < count; ++i) {
        auto cards = deck();
        std::shuffle(cards.begin(), cards.end(), rng);
        cards.resize(15);
        out.push_back(cards);
    }
    return out;
}

// A run of n cards in spades from the given rank order, jokers at the given places.
std::vector<Card> run(int start, int n, std::initializer_list<int> jokers) {
    std::vector<Card> cards;
    for (int i = 0; i < n; ++i) {
        const bool joker = std::find(jokers.begin(), jokers.end(), i) != jokers.end();
        cards.push_back(joker ? make_joker() : make_card(0, rank_at_order(start + i)));
    }
    return cards;
}

// Ten melds as a table holds them mid-set: runs of every length, küts and doubles pairs.
std::vector<TableMeld> table() {
    auto suit_run = [](int suit, int start, int n) {
        std::vector<Card> cards;
        for (int i = 0; i < n; ++i)
            cards.push_back(make_card(suit, rank_at_order(start + i)));
        return cards;
    };
    std::vector<TableMeld> melds;
    melds.push_back({1, suit_run(0, 2, 4), false});
    melds.push_back({1, suit_run(1, 5, 3), false});
    melds.push_back({2, {make_card(0, 9), make_card(1, 9), make_card(2, 9)}, false});
    melds.push_back({2, suit_run(3, 0, 6), false});
    melds.push_back({3, {make_card(1, 13), make_card(2, 13), make_joker()}, false});
    melds.push_back({3, suit_run(2, 8, 5), false});
    melds.push_back({0, {make_card(3, 5), make_card(3, 5)}, true});
    melds.push_back({0, {make_card(2, 4), make_joker()}, true});
    melds.push_back({1, {make_card(0, 1), make_card(1, 1), make_card(3, 1)}, false});
    melds.push_back({2, suit_run(1, 0, 3), false});
    return melds;
}

void BM_check(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The longest work: not a küt, a run with a gap joker and a spare joker.
    const auto items = Rules::wrap_cards(run(13 - n, n, {1, n - 1}));
    for (auto _ : state)
        benchmark::DoNotOptimize(PerCheck::check(items));
}
BENCHMARK(BM_check)->Arg(3)->Arg(7)->Arg(13);

void BM_find_pers(benchmark::State& state) {
    std::vector<std::vector<CardWrap>> wrapped;
    for (const auto& h : hands(64))
        wrapped.push_back(Rules::wrap_cards(h));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Rules::find_pers(wrapped[i++ % wrapped.size()]));
}
BENCHMARK(BM_find_pers);

void BM_find_pairs(benchmark::State& state) {
    std::vector<std::vector<CardWrap>> wrapped;
    for (const auto& h : hands(64))
        wrapped.push_back(Rules::wrap_cards(h));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Rules::find_pairs(wrapped[i++ % wrapped.size()]));
}
BENCHMARK(BM_find_pairs);

void BM_choose_discard(benchmark::State& state) {
    const auto all = hands(64);
    const auto melds = table();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(AI::choose_discard(all[i++ % all.size()], melds, true));
}
BENCHMARK(BM_choose_discard);

void BM_next_meld(benchmark::State& state) {
    const auto all = hands(64);
    const auto melds = table();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(AI::next_meld(all[i++ % all.size()], melds));
}
BENCHMARK(BM_next_meld);

} // namespace

BENCHMARK_MAIN();
