// Painting the ends of an online game into a full-size raster image: the table with the
// set-end pop-up over it (it stays up through the pause and repaints with the countdown and
// the timer redraws), and the game-end screen after 13 sets with its chart of the course.

#include "../../../tests/client/screens/game/end_fixture.h"
#include "client/screens/game/set_end_overlay.h"
#include "game_bench.h"

using namespace game_bench;

namespace {

// `tick_ms`: how far the clock moves between paints (a second changes the countdown).
void paint_screen(benchmark::State& state, const QJsonObject& game, bool expect_popup,
                  qint64 tick_ms = 0) {
    BenchScreen s(game_json(engine_json(cards({"S-2#1"}))));
    s.server.now = 5000;
    // Made after the controller has read the first document, so that the result is new to it.
    auto popup = std::make_unique<SetEndOverlay>(s.c);
    const SetEndOverlay* set_end = popup.get();
    s.c.add_overlay(press_rank::SET_END, paint_layer::SET_END, std::move(popup));
    s.server.game = game;
    s.c.state_changed();
    if (set_end->shown() != expect_popup)
        state.SkipWithError("the screen is not in the state to measure");
    for (auto _ : state) {
        s.server.now += tick_ms;
        s.paint();
    }
}

void paint_set_end_popup(benchmark::State& state) {
    paint_screen(state, game_json(set_end_engine(4)), true);
}
BENCHMARK(paint_set_end_popup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The frame once a second when the countdown moves on: the picture under the box is new.
void paint_set_end_popup_new_second(benchmark::State& state) {
    QJsonObject e = set_end_engine(4);
    e.insert("setEndDeadline", 1e9); // far enough for every second of the run to count down
    paint_screen(state, game_json(e), true, 1000);
}
BENCHMARK(paint_set_end_popup_new_second)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void paint_game_end_13_sets(benchmark::State& state) {
    paint_screen(state, game_json(game_end_engine(13)), false);
}
BENCHMARK(paint_game_end_13_sets)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
