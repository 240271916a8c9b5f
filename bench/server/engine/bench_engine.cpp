// How many moves one core can judge. The server applies each move to the engine, then
// stores the engine's saved state and sends every player a view; bots also choose their
// moves here. Each of those costs is measured on its own, moves counted as "moves/s".

#include "server/engine/game.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>

using namespace vorta::engine;

namespace {

constexpr int64_t T0 = 1'000'000;

// As many sets as a table may choose: a new game is dealt as seldom as it can be.
TableRules long_game() {
    TableRules r;
    r.set_count = static_cast<int>(SET_COUNT_RANGE.max);
    return r;
}

// Four people who draw a card and throw it again: the engine's checks and bookkeeping without
// any bot's thinking. (The timer's own throw thinks like a bot; auto_throw_choice below
// measures it apart.)
std::vector<Seating> four_people() {
    std::vector<Seating> seats;
    for (int s = 0; s < SEATS; ++s)
        seats.push_back({false, QString("u%1").arg(s), {}, {}});
    return seats;
}

// One move of the seat on turn: a draw, or a throw of the card just drawn. Should the throw
// rule keep that card (it lays off while another card does not), the timer's card goes.
bool person_move(Engine& e, int64_t& now) {
    const EngineState& st = e.state();
    if (st.phase == Phase::SetEnd) {
        now = st.set_end_deadline;
        e.advance(now);
        return false;
    }
    const int seat = st.current_turn_seat;
    Move m;
    m.action = st.turn_drawn ? Action::KAGITAT : Action::DKAL;
    if (!st.turn_drawn) return e.apply(seat, m, now).empty();
    m.card = st.players[static_cast<size_t>(seat)].hand.back();
    if (e.apply(seat, m, now).empty()) return true;
    m.card = e.auto_throw_card(seat);
    return e.apply(seat, m, now).empty();
}

void engine_moves(benchmark::State& state) {
    int64_t moves = 0;
    uint64_t seed = 1;
    Game g = *Game::create(long_game(), four_people(), seed, T0);
    int64_t now = T0;
    for (auto _ : state) {
        if (g.engine().state().phase == Phase::GameEnd) {
            state.PauseTiming();
            g = *Game::create(long_game(), four_people(), ++seed, T0);
            now = T0;
            state.ResumeTiming();
        }
        moves += person_move(g.engine(), now);
        g.engine().take_events();
    }
    state.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(engine_moves);

// The same moves as the server receives them: an action name and a JSON payload.
void engine_moves_from_json(benchmark::State& state) {
    int64_t moves = 0;
    uint64_t seed = 1;
    Game g = *Game::create(long_game(), four_people(), seed, T0);
    int64_t now = T0;
    for (auto _ : state) {
        const EngineState& st = g.engine().state();
        if (st.phase == Phase::GameEnd) {
            state.PauseTiming();
            g = *Game::create(long_game(), four_people(), ++seed, T0);
            now = T0;
            state.ResumeTiming();
            continue;
        }
        if (st.phase == Phase::SetEnd) {
            now = st.set_end_deadline;
            g.advance(now);
            continue;
        }
        const int seat = st.current_turn_seat;
        if (!st.turn_drawn) {
            moves += g.apply(seat, "DKAL", {}, now).ok;
            g.take_events();
            continue;
        }
        const auto throw_json = [&](CardIx c) {
            return g.apply(seat, "KAGITAT", {{"cardId", QString::fromStdString(card_id(c))}}, now);
        };
        MoveResult r = throw_json(st.players[static_cast<size_t>(seat)].hand.back());
        if (!r.ok) r = throw_json(g.engine().auto_throw_card(seat));
        moves += r.ok;
        g.take_events();
    }
    state.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(engine_moves_from_json);

// The turn timer's throw for a person who let the time run out: the bots' discard choice,
// which keeps the hand's melds. Asked of 1,000 positions of running games, each a seat on
// turn that has drawn, gathered before the clock starts.
void auto_throw_choice(benchmark::State& state) {
    std::vector<Engine> positions;
    uint64_t seed = 1;
    Game g = *Game::create(long_game(), four_people(), seed, T0);
    int64_t now = T0;
    while (positions.size() < 1000) {
        if (g.engine().state().phase == Phase::GameEnd) {
            g = *Game::create(long_game(), four_people(), ++seed, T0);
            now = T0;
        }
        const EngineState& st = g.engine().state();
        if (st.phase == Phase::Playing && st.turn_drawn) positions.push_back(g.engine());
        person_move(g.engine(), now);
        g.engine().take_events();
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const Engine& e = positions[next];
        benchmark::DoNotOptimize(e.auto_throw_card(e.state().current_turn_seat));
        next = (next + 1) % positions.size();
    }
}
BENCHMARK(auto_throw_choice);

// All-bot games: every step is a bot choosing its move with the offline strategy and the
// engine judging it.
void bot_moves(benchmark::State& state) {
    int64_t moves = 0;
    uint64_t seed = 1;
    Game g = *Game::create(long_game(), {}, seed, T0);
    for (auto _ : state) {
        if (g.engine().state().phase == Phase::GameEnd) {
            state.PauseTiming();
            g = *Game::create(long_game(), {}, ++seed, T0);
            state.ResumeTiming();
        }
        g.advance(g.next_due());
        for (const Event& ev : g.take_events())
            moves += ev.kind == Event::Kind::Move;
    }
    state.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(bot_moves);

// What the server adds to every move: the saved state, and one view per person.
Game mid_game() {
    Game g = *Game::create({}, {}, 42, T0);
    for (int i = 0; i < 120 && g.engine().state().phase == Phase::Playing; ++i)
        g.advance(g.next_due());
    return g;
}

void saved_state(benchmark::State& state) {
    const Game g = mid_game();
    for (auto _ : state)
        benchmark::DoNotOptimize(g.to_text());
}
BENCHMARK(saved_state);

void restore_saved_state(benchmark::State& state) {
    const QJsonObject saved = QJsonDocument::fromJson(mid_game().to_text()).object();
    for (auto _ : state)
        benchmark::DoNotOptimize(Game::from_json(saved));
}
BENCHMARK(restore_saved_state);

void player_view(benchmark::State& state) {
    const Game g = mid_game();
    for (auto _ : state)
        benchmark::DoNotOptimize(g.view_text(0));
}
BENCHMARK(player_view);

} // namespace

BENCHMARK_MAIN();
