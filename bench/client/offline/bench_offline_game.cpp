// Whole offline games played headless, as the simulation test plays them: the person on
// autopilot, the bots playing, nine sets from the deal to the final table. Measured with the
// game log written to a file and with the log off.
#include "client/offline/offline_game.h"
#include "client/offline/simulation.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vorta;

namespace {

void play_games(benchmark::State& state, bool log) {
    QTemporaryDir dir;
    OfflineGame::Options o;
    o.seed = 2026;
    o.data_dir = dir.path();
    o.log_enabled = log;
    OfflineGame game(o);
    long steps = 0;
    int unfinished = 0;
    for (auto _ : state) {
        const SimResult r = Simulation::play_game(game, false);
        steps += r.steps;
        unfinished += r.finished ? 0 : 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["steps/game"] = double(steps) / double(state.iterations());
    state.counters["unfinished"] = unfinished;
    if (log && game.log_file)
        state.counters["log KiB/game"] =
            double(game.log_file->size()) / 1024.0 / double(state.iterations());
}

void BM_FullGame_LogOff(benchmark::State& state) {
    play_games(state, false);
}
void BM_FullGame_LogToFile(benchmark::State& state) {
    play_games(state, true);
}

// The same games with every step checked, as the test suite runs them.
void BM_FullGame_Checked(benchmark::State& state) {
    QTemporaryDir dir;
    OfflineGame::Options o;
    o.seed = 2026;
    o.data_dir = dir.path();
    o.log_enabled = false;
    OfflineGame game(o);
    for (auto _ : state)
        benchmark::DoNotOptimize(Simulation::play_game(game, true));
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_FullGame_LogOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullGame_LogToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullGame_Checked)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The log console line and the data folder lookups want an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
