// The game screen's paint and its cost while another player is on turn. The table view
// is redrawn every 0.066 s while a game is shown (the turn timer and the moving borders
// live on it), so one paint has to be cheap and a second of watching cheaper still.

#include "game_bench.h"

#include <ctime>

using namespace game_bench;

namespace {

// Ten table melds, fifteen hand cards, three other players, the turn timer running.
QJsonObject mid_set(int turn_seat) {
    return busy_table(QJsonObject{{"currentTurnSeat", turn_seat}, {"turnDeadline", 2.0e12}});
}

struct Screen : BenchScreen {
    bool dirty = true;
    TableLayer layer;
    bool keep_layer = true;

    explicit Screen(int turn_seat) : BenchScreen(game_json(mid_set(turn_seat))) {
        c.set_redraw([this] { dirty = true; });
    }
    void paint() {
        BenchScreen::paint(keep_layer ? &layer : nullptr);
        dirty = false;
    }
};

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The figure asked for: one paint of the table view at 1080 x 1920, all of it (the state
// changed since the last paint).
void paint_table_view(benchmark::State& state) {
    Screen s(0);
    s.keep_layer = false;
    s.paint();
    if (s.c.record().meld_frames.size() != 10 || s.c.record().hand_hits.size() != 15)
        state.SkipWithError("the table is not in the state to measure");
    for (auto _ : state) {
        s.server.now += 66; // the moving borders move between frames
        s.paint();
    }
}
BENCHMARK(paint_table_view)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The timed redraw on the own turn: the table kept, the timer and the moving borders drawn.
void paint_timed_redraw(benchmark::State& state) {
    Screen s(0);
    s.paint();
    for (auto _ : state) {
        s.server.now += 66;
        s.paint();
    }
}
BENCHMARK(paint_timed_redraw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One second of the screen while another player is on turn: the frame ticks at the rate
// the screen asks for, and every redraw it requests is painted. The counter is the share
// of one core that second costs.
void one_second_watching(benchmark::State& state) {
    Screen s(1);
    s.paint();
    double cpu = 0;
    for (auto _ : state) {
        const double start = cpu_seconds();
        for (int tick = 0; tick < 15; ++tick) {
            s.server.now += 66;
            s.c.update(0.066, false);
            if (s.dirty) s.paint();
        }
        cpu += cpu_seconds() - start;
    }
    state.counters["core_percent"] = 100.0 * cpu / double(state.iterations());
}
BENCHMARK(one_second_watching)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
