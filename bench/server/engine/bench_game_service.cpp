// A move through the game service, as the server makes it for a request: the engine judges
// it on a copy, the saved state is written to SQLite in one transaction, and the copy
// becomes the live game; then each of the two people's views is written as text,
// as the realtime channel does for "game:state". Bots move as the timer would let them.
// The moves run on SQLite and, where the tests' scratch PostgreSQL server can be built and
// run, on PostgreSQL with its syncs to disk, as in production.

#include "server/common/ids.h"
#include "server/documents/documents.h"
#include "server/services/game_service.h"
#include "server/store/sql_store.h"
#include "server/wire/wire_codec.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <optional>
#ifdef VORTA_BENCH_POSTGRES
#include "scratch_postgres.h"
#endif

using namespace vorta::server;

namespace {

// SQLite as the server runs it by default, and with --sync-every-commit: PostgreSQL, too,
// waits for the disk at every commit.
enum class Backend { sqlite, sqlite_synced, postgres };

#ifdef VORTA_BENCH_POSTGRES
std::unique_ptr<vorta::server::testing::ScratchPostgres> postgres;
#endif

// A new store on `backend`; empty when there is none.
std::optional<SqlStoreConfig> store_on(Backend backend, const QTemporaryDir& dir) {
    SqlStoreConfig c;
    if (backend != Backend::postgres) {
        c.database = dir.filePath("bench.sqlite");
        c.sync_every_commit = backend == Backend::sqlite_synced;
        return c;
    }
#ifdef VORTA_BENCH_POSTGRES
    if (!postgres) return std::nullopt;
    const auto login = postgres->new_login();
    if (!login) return std::nullopt;
    c.driver = QStringLiteral("QPSQL");
    c.host = login->host;
    c.port = login->port;
    c.database = login->database;
    c.user = login->user;
    c.password = login->password;
    return c;
#else
    return std::nullopt;
#endif
}

struct Bench {
    explicit Bench(Backend backend)
        : config(store_on(backend, dir)), store(config.value_or(SqlStoreConfig{})) {}
    QTemporaryDir dir;
    std::optional<SqlStoreConfig> config;
    qint64 now = 1'700'000'000'000;
    SqlStore store;
    GameService games{store, [this] { return now; }, [] { return quint64{42}; }};
    User person;
    QString game_id;

    bool setup() {
        if (!config || !store.open()) return false;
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
        GameRecord g = games.create_for(table).value();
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
        const GameRecord& g = *games.find(game_id);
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

// What the move log takes on disk for each change it logs: the pages of its table and of its
// key's index, as SQLite's page statistics count them (the values alone when the library
// lacks them).
void log_bytes(benchmark::State& state, const QString& file) {
    const QString name = QStringLiteral("bench-log-bytes");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            double rows = 0;
            if (q.exec("SELECT COUNT(*), SUM(LENGTH(detail)) FROM game_log") && q.next()) {
                rows = q.value(0).toDouble();
                if (rows > 0)
                    state.counters["log value bytes/entry"] = q.value(1).toDouble() / rows;
            }
            if (rows > 0 &&
                q.exec("SELECT SUM(pgsize) FROM dbstat WHERE name IN ('game_log', "
                       "'sqlite_autoindex_game_log_1')") &&
                q.next())
                state.counters["log disk bytes/entry"] = q.value(0).toDouble() / rows;
        }
    }
    QSqlDatabase::removeDatabase(name);
}

void service_move(benchmark::State& state, Backend backend) {
    Bench b(backend);
    if (!b.setup()) {
        state.SkipWithError(b.config ? qPrintable(b.store.last_error()) : "no PostgreSQL");
        return;
    }
    int64_t moves = 0;
    for (auto _ : state)
        moves += b.step();
    state.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
    if (backend != Backend::postgres) log_bytes(state, b.dir.filePath("bench.sqlite"));
}
BENCHMARK_CAPTURE(service_move, sqlite, Backend::sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(service_move, sqlite_synced, Backend::sqlite_synced)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(service_move, postgres, Backend::postgres)->Unit(benchmark::kMicrosecond);

void service_move_and_pushes(benchmark::State& state, Backend backend) {
    Bench b(backend);
    if (!b.setup()) {
        state.SkipWithError(b.config ? qPrintable(b.store.last_error()) : "no PostgreSQL");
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
BENCHMARK_CAPTURE(service_move_and_pushes, sqlite, Backend::sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(service_move_and_pushes, sqlite_synced, Backend::sqlite_synced)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(service_move_and_pushes, postgres, Backend::postgres)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // Qt Sql wants an application object
#ifdef VORTA_BENCH_POSTGRES
    postgres = std::make_unique<vorta::server::testing::ScratchPostgres>(
        QStringLiteral(VORTA_BENCH_POSTGRES), true);
    if (!postgres->start()) {
        std::fprintf(stderr, "no PostgreSQL for the benchmark: %s\n",
                     qPrintable(postgres->error()));
        postgres.reset();
    }
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef VORTA_BENCH_POSTGRES
    postgres.reset();
#endif
    return 0;
}
