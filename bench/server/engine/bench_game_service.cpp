// A move through the game service, as the server makes it for a request: the engine judges
// it on a copy, the saved state is written to SQLite in one transaction, and the copy
// becomes the live game; then each of the two people's views is written as text,
// as the realtime channel does for "game:state". Bots move as the timer would let them.

#include "documents.h"
#include "game_service.h"
#include "ids.h"
#include "sql_store.h"
#include "wire_codec.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vorta::server;

namespace {

struct Bench {
    QTemporaryDir dir;
    qint64 now = 1'700'000'000'000;
    SqlStore store{
        SqlStoreConfig{QStringLiteral("QSQLITE"), dir.filePath("bench.sqlite"), {}, 0, {}, {}}};
    GameService games{store, [this] { return now; }, [] { return quint64{42}; }};
    User person;
    QString game_id;

    bool setup() {
        if (!store.open()) return false;
        person.id = ids::new_object_id(now / 1000);
        person.username = "bench";
        person.email = "bench@example.com";
        person.password_hash = "x";
        person.created_at = iso_of(now);
        if (!store.insert_user(person)) return false;
        return new_game();
    }

    bool new_game() {
        Table table;
        table.id = ids::new_object_id(now / 1000);
        table.name = "bench";
        table.created_at = iso_of(now);
        table.creator_id = person.id;
        table.rules.set_count = static_cast<int>(vorta::engine::SET_COUNT_RANGE.max);
        table.seats = {Seat{0, person.id, true, false, {}}};
        if (!store.save_table(table)) return false;
        Game g = games.create_for(table).value();
        if (!store.save_game(g)) return false;
        game_id = g.id;
        games.adopt(std::move(g));
        return true;
    }

    // One move of the game: the person's through move(), or the bots' through advance().
    bool step() {
        vorta::engine::Game* live = games.live(game_id);
        const auto& st = live->engine().state();
        if (st.phase == vorta::engine::Phase::GameEnd) {
            new_game();
            return false;
        }
        if (st.phase != vorta::engine::Phase::Playing || st.current_turn_seat != 0) {
            now = std::max<qint64>(now, live->next_due());
            return !games.advance().empty();
        }
        QJsonObject payload;
        QString action = QStringLiteral("DKAL");
        if (st.turn_drawn) {
            action = QStringLiteral("KAGITAT");
            payload["cardId"] =
                QString::fromStdString(vorta::engine::card_id(live->engine().auto_throw_card(0)));
        }
        return games.move(game_id, person.id, action, payload).ok();
    }

    // The "game:state" texts of both people.
    qsizetype push_texts() {
        const Game& g = *games.find(game_id);
        qsizetype bytes = 0;
        for (const QString& user : {person.id, QStringLiteral("someone")}) {
            const QByteArray doc =
                games.document_text(g, user, [](const QString&) -> const User* { return nullptr; });
            bytes += wire::event_frame_text(QStringLiteral("game:state"), "{\"game\":" + doc + '}')
                         .size();
        }
        return bytes;
    }
};

void service_move(benchmark::State& state) {
    Bench b;
    if (!b.setup()) {
        state.SkipWithError(qPrintable(b.store.last_error()));
        return;
    }
    int64_t moves = 0;
    for (auto _ : state)
        moves += b.step();
    state.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(service_move)->Unit(benchmark::kMicrosecond);

void service_move_and_pushes(benchmark::State& state) {
    Bench b;
    if (!b.setup()) {
        state.SkipWithError(qPrintable(b.store.last_error()));
        return;
    }
    int64_t moves = 0;
    for (auto _ : state) {
        moves += b.step();
        benchmark::DoNotOptimize(b.push_texts());
    }
    state.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(service_move_and_pushes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // Qt Sql wants an application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
