// The standings with 100,000 rated people: the first page, one person's place and the places
// around it, as the server reads them for "SIRALAMA"; and what rating a finished game adds to
// the write that keeps it. On SQLite and, where the tests' scratch PostgreSQL server can be
// built and run, on PostgreSQL.

#include "server/store/sql_store.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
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

// The values also index held[] in seeded(), so a new backend needs a wider array there.
enum class Backend { sqlite, postgres };

#ifdef VORTA_BENCH_POSTGRES
std::unique_ptr<vorta::server::testing::ScratchPostgres> postgres;
#endif

// seed() rates ids 1 to `people`; id 0 is the creator of keep_game's tables and gets no rating
// from it.
constexpr int people = 100'000;

// The SQLite file lies in `dir`, which must therefore outlive the store. The result is empty when
// the build lacks PostgreSQL, its server is not running or no login could be made.
std::optional<SqlStoreConfig> store_on(Backend backend, const QTemporaryDir& dir) {
    SqlStoreConfig c;
    if (backend == Backend::sqlite) {
        c.database = dir.filePath("bench.sqlite");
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

QString user_id(int i) {
    // 24 characters in all: 50000 gives 6b, 17 zeros and 50000. seed() builds the same text in
    // SQL, and the two must change together or lookups by id miss the seeded rows.
    return QStringLiteral("6b%1").arg(i, 22, 10, QLatin1Char('0'));
}

// `people` ratings spread over some 1,400 points, and their counts per point, written by the
// database itself.
bool seed(const SqlStoreConfig& c) {
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(c.driver, QStringLiteral("seed"));
        db.setDatabaseName(c.database);
        db.setHostName(c.host);
        db.setPort(c.port);
        db.setUserName(c.user);
        db.setPassword(c.password);
        ok = db.open();
        // Puts 22 zeros before the number and drops as many leading characters as it has digits:
        // for 50000, 27 characters are read from the 6th on, which leaves 22.
        const QString padded =
            QStringLiteral("substr('0000000000000000000000' || i, length('' || i) + 1, 22)");
        // 7919 shares no factor with 1400, so each run of 1400 ids takes every remainder once:
        // points go from 800 to 2199 with 71 or 72 people on each, and id 1 gets 800 + 919 = 1719.
        // The largest product, 791,900,000, still fits PostgreSQL's 32-bit integer. The second
        // statement counts the rows of the first, so their order matters.
        const QStringList sql = {
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < %1) INSERT INTO ratings (user_id, rating, deviation, volatility, "
                           "points, games) SELECT '6b' || %2, 800 + (i * 7919) %% 1400, 80, "
                           "0.06, 800 + (i * 7919) %% 1400, 10 FROM n")
                .arg(people)
                .arg(padded)
                .replace(QStringLiteral("%%"), QStringLiteral("%")),
            QStringLiteral("INSERT INTO rating_points (points, players) SELECT points, COUNT(*) "
                           "FROM ratings GROUP BY points"),
        };
        for (const QString& s : sql) {
            QSqlQuery q(db);
            if (ok && !q.exec(s)) {
                std::fprintf(stderr, "seed: %s\n", qPrintable(q.lastError().text()));
                ok = false;
            }
        }
        db.close();
    }
    // Qt wants no connection object or query left when a connection's name is removed, hence the
    // inner block.
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    return ok;
}

// Members are destroyed in reverse order, so the store goes before the directory that holds its
// file.
struct Seeded {
    QTemporaryDir dir;
    std::unique_ptr<SqlStore> store;
};

// One seeded store per backend, kept for every benchmark of it.
SqlStore* seeded(Backend backend) {
    static std::unique_ptr<Seeded> held[2];
    auto& s = held[int(backend)];
    if (s) return s->store.get();
    auto fresh = std::make_unique<Seeded>();
    const std::optional<SqlStoreConfig> c = store_on(backend, fresh->dir);
    if (!c) return nullptr;
    fresh->store = std::make_unique<SqlStore>(*c);
    // The store opens first because seed() only fills tables and creates none. `held` is set after
    // all three steps have worked, so a failed attempt is not kept and the next call starts
    // afresh.
    if (!fresh->store->open() || !seed(*c) ||
        !fresh->store->insert_user(User{user_id(0), QStringLiteral("kurucu"),
                                        QStringLiteral("k@example.com"), QStringLiteral("x"), false,
                                        0, QStringLiteral("2026-01-01T00:00:00.000Z")}))
        return nullptr;
    s = std::move(fresh);
    return s->store.get();
}

void first_page(benchmark::State& state, Backend backend) {
    SqlStore* store = seeded(backend);
    if (!store) return state.SkipWithError("no store");
    for (auto _ : state)
        benchmark::DoNotOptimize(store->standings({}, 100));
}
BENCHMARK_CAPTURE(first_page, sqlite, Backend::sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(first_page, postgres, Backend::postgres)->Unit(benchmark::kMicrosecond);

// A person in the middle: the place and five either side, as the page's "me" and "around".
void own_place(benchmark::State& state, Backend backend) {
    SqlStore* store = seeded(backend);
    if (!store) return state.SkipWithError("no store");
    for (auto _ : state) {
        // Id 50000 is seeded with 800 + 600 = 1400 points.
        const std::optional<Standing> st = store->standing_of(user_id(people / 2));
        if (!st) return state.SkipWithError("no standing");
        benchmark::DoNotOptimize(store->standings_around(*st, 5));
    }
}
BENCHMARK_CAPTURE(own_place, sqlite, Backend::sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(own_place, postgres, Backend::postgres)->Unit(benchmark::kMicrosecond);

// A finished game of four people kept, rated or not: the difference is what rating adds.
void keep_game(benchmark::State& state, Backend backend, bool rated) {
    SqlStore* store = seeded(backend);
    if (!store) return state.SkipWithError("no store");
    // Shared by all runs of this function: the library may call it several times while the store
    // stays, so a count that started again would repeat ids already saved.
    static int next = 0;
    for (auto _ : state) {
        const int i = ++next;
        GameRecord g;
        g.id = QStringLiteral("6c%1").arg(i, 22, 10, QLatin1Char('0'));
        g.table_id = QStringLiteral("6a%1").arg(i, 22, 10, QLatin1Char('0'));
        g.status = QStringLiteral("finished");
        g.engine = "{}";
        g.created_at = g.updated_at = QStringLiteral("2026-01-01T00:00:00.000Z");
        GameSummary s;
        s.game_id = g.id;
        s.table_id = g.table_id;
        s.rules = "{}";
        s.results = "[]";
        s.started_at = s.finished_at = g.created_at;
        // The one field that differs between rated and unrated runs. Building the records is timed
        // in both alike, so it drops out of the difference.
        s.private_table = !rated;
        for (int seat = 0; seat < 4; ++seat) {
            HistorySeat h;
            h.seat = seat;
            // Game 1 seats ids 5 to 8, game 2 ids 9 to 12, and game 25,000 wraps round to 1 to 4:
            // four different people from the seeded range, never the creator, id 0.
            h.user_id = user_id(1 + (i * 4 + seat) % people);
            h.placement = seat + 1;
            s.seats.push_back(h);
        }
        g.summary = s;
        Table t;
        t.id = g.table_id;
        t.name = QStringLiteral("Masa");
        t.status = QStringLiteral("finished");
        t.creator_id = user_id(0);
        t.created_at = g.created_at;
        // Both writes share one transaction; if the table cannot be saved, the game is not tried
        // and the run ends with the store's error.
        if (!store->transaction([&] { return store->save_table(t) && store->save_game(g); }))
            return state.SkipWithError(qPrintable(store->last_error()));
    }
}
BENCHMARK_CAPTURE(keep_game, sqlite_unrated, Backend::sqlite, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keep_game, sqlite_rated, Backend::sqlite, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keep_game, postgres_unrated, Backend::postgres, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keep_game, postgres_rated, Backend::postgres, true)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
#ifdef VORTA_BENCH_POSTGRES
    postgres = std::make_unique<vorta::server::testing::ScratchPostgres>(
        QStringLiteral(VORTA_BENCH_POSTGRES), true);
    // A failed start costs only the PostgreSQL benchmarks: with `postgres` null, store_on() gives
    // no store and they are skipped.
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
