// The server over a long life, seen from outside the program: the store's log stays bounded
// under steady writes, the games and tables of the past cost neither memory nor processor
// time nor start-up time, and what in the store cannot be read is set aside and said so at
// start, never left to lock players out or taken silently for an empty store.

#include "program_fixture.h"
#include "server/engine/game.h"
#include "server/store/sql_store.h"
#include "server_test_main.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

qint64 wal_size(const ServerProgram& p) {
    return QFileInfo(p.store_path() + QStringLiteral("-wal")).size();
}

// Runs one statement on the stopped program's store, as an operator's own client would;
// whether it changed a row.
bool poke(const ServerProgram& p, const QString& sql) {
    return run_sql(p.store(), {sql}).changed > 0;
}

// `count` finished games of `user_id` against three bots, each at its own finished table,
// written straight into the store as a long-running server would have left them.
bool seed_finished_games(const TestStore& at, const QString& user_id, int count) {
    const auto id = [](const char* kind, int i) {
        return QString::fromLatin1(kind) + QStringLiteral("%1").arg(i, 22, 10, QLatin1Char('0'));
    };
    {
        SqlStore store(at.config);
        if (!store.open()) return false;
        std::vector<vorta::engine::Seating> seats{{false, user_id, QStringLiteral("ali"), {}}};
        std::optional<vorta::engine::Game> finished =
            vorta::engine::Game::create({}, seats, 7, 1'700'000'000'000);
        if (!finished) return false;
        // Over where it stands, its player still at the seat.
        finished->engine().mutable_state().phase = vorta::engine::Phase::GameEnd;
        Table t;
        t.id = id("6a", 0);
        t.name = QStringLiteral("Masa 1");
        t.status = QStringLiteral("finished");
        t.seats = {Seat{0, user_id, true, false, {}}};
        t.creator_id = user_id;
        t.created_at = QStringLiteral("2026-01-02T03:04:05.006Z");
        GameRecord g;
        g.id = t.current_game = id("6b", 0);
        g.table_id = t.id;
        g.status = finished->status();
        g.engine = finished->to_text();
        g.created_at = g.updated_at = t.created_at;
        if (!store.transaction([&] { return store.save_table(t) && store.save_game(g); }))
            return false;
    }
    if (count == 1) return true;
    // The others are copies of the first, made by the database itself: sent row by row,
    // 20,000 games took PostgreSQL some 8 s. The SQL is the same on SQLite and PostgreSQL.
    const QString numbers =
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
            .arg(count - 1);
    const QString padded =
        QStringLiteral("substr('0000000000000000000000' || i, length('' || i) + 1, 22)");
    return run_sql(at, {numbers + QStringLiteral(
                                      "INSERT INTO tables (id, name, status, capacity, rules, "
                                      "seats, creator_id, current_game, created_at) SELECT "
                                      "'6a' || %1, 'Masa ' || (i + 1), status, capacity, rules, "
                                      "seats, creator_id, '6b' || %1, created_at FROM tables, n "
                                      "WHERE id = '%2'")
                                      .arg(padded, id("6a", 0)),
                        numbers + QStringLiteral(
                                      "INSERT INTO games (id, table_id, status, players, engine, "
                                      "created_at, updated_at) SELECT '6b' || %1, '6a' || %1, "
                                      "status, players, engine, created_at, updated_at FROM "
                                      "games, n WHERE id = '%2'")
                                      .arg(padded, id("6b", 0))})
        .ok;
}

} // namespace

class TestServerHistory : public QObject {
    Q_OBJECT
private slots:
    void log_of_the_store_stays_bounded();
    void past_games_cost_nothing_while_idle();
    void damaged_rows_are_set_aside_data();
    void damaged_rows_are_set_aside();
    void unusable_store_is_refused_data();
    void unusable_store_is_refused();
    void second_process_on_one_store_is_refused();
    void store_server_restart_is_outlived_data();
    void store_server_restart_is_outlived();
};

void TestServerHistory::log_of_the_store_stays_bounded() {
    if (on_postgres()) QSKIP("the log in question is SQLite's file beside the store");
    // A small limit, so that four seconds of changes pass it several times.
    constexpr int limit_mib = 4;
    ServerProgram p({QStringLiteral("--wal-limit"), QString::number(limit_mib)});
    QVERIFY(p.start());
    std::vector<Account> users;
    for (const char* name : {"ali", "veli", "can", "ece"})
        users.push_back(p.sign_up(QString::fromLatin1(name)));
    // One user after another makes a table and leaves it, as fast as the server answers.
    qint64 largest = 0;
    int changes = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4000) {
        for (const Account& a : users) {
            const Reply made = p.request("POST", "/api/tables", {}, a.token);
            QCOMPARE(made.status, 200);
            QCOMPARE(
                p.request("POST", "/api/tables/" + id_of(table_of(made)) + "/leave", {}, a.token)
                    .status,
                200);
            changes += 2;
        }
        largest = std::max(largest, wal_size(p));
    }
    qInfo("%d changes in 4 s; the log's largest size %.1f MiB", changes,
          static_cast<double>(largest) / (1024.0 * 1024.0));
    QVERIFY2(largest < 4 * limit_mib * 1024 * 1024, qPrintable(QString::number(largest)));
    // A crash leaves the log as it was; the next start folds it in and cuts it back.
    p.stop(true);
    QVERIFY(p.start());
    QVERIFY2(wal_size(p) < 1024 * 1024, qPrintable(QString::number(wal_size(p))));
}

void TestServerHistory::past_games_cost_nothing_while_idle() {
    constexpr int finished_games = 20000;
    ServerProgram p;
    QVERIFY(p.start());
    const Account ali = p.sign_up(QStringLiteral("ali"));
    p.stop();
    QVERIFY(seed_finished_games(p.store(), ali.id, finished_games));
    QVERIFY(p.start());
    qInfo("with %d finished games: listening after %lld ms", finished_games, p.start_ms());
    // Idle: no client, no running game. The timers must not walk the history.
    const ProcessUsage before = usage_of(p.pid());
    QTest::qWait(2000);
    const ProcessUsage after = usage_of(p.pid());
    const qint64 cpu_ms = after.cpu_ms - before.cpu_ms;
    qInfo("idle for 2 s: %lld ms of processor time, %lld KiB resident", cpu_ms, after.rss_kib);
    QVERIFY2(cpu_ms < 100, qPrintable(QString::number(cpu_ms)));
    // The past is still there when somebody asks for it.
    const QString old_game = QStringLiteral("6b%1").arg(123, 22, 10, QLatin1Char('0'));
    const Reply game = p.request("GET", "/api/games/" + old_game, {}, ali.token);
    QCOMPARE(game.status, 200);
    QCOMPARE(game_of(game).value("status").toString(), QStringLiteral("finished"));
    const Reply table =
        p.request("GET", "/api/tables/6a" + QStringLiteral("%1").arg(123, 22, 10, QLatin1Char('0')),
                  {}, ali.token);
    QCOMPARE(table_of(table).value("status").toString(), QStringLiteral("finished"));
    QVERIFY(p.request("GET", "/api/games/mine/active", {}, ali.token).json.value("game").isNull());
    QCOMPARE(p.request("POST", "/api/tables", {}, ali.token).status, 200);
}

void TestServerHistory::damaged_rows_are_set_aside_data() {
    QTest::addColumn<QString>("damage"); // what the operator's statement breaks, by table id
    QTest::addColumn<QString>("logged"); // the kind of row the log names
    QTest::newRow("game's state not JSON")
        << "UPDATE games SET engine = '{\"deck\": [' WHERE table_id = '%1'"
        << "game";
    QTest::newRow("game's state not a game")
        << "UPDATE games SET engine = '{\"deck\": 5}' WHERE table_id = '%1'"
        << "game";
    QTest::newRow("table's seats not JSON") << "UPDATE tables SET seats = 'x' WHERE id = '%1'"
                                            << "table";
}

void TestServerHistory::damaged_rows_are_set_aside() {
    QFETCH(QString, damage);
    QFETCH(QString, logged);
    ServerProgram p;
    QVERIFY(p.start());
    const Account ali = p.sign_up(QStringLiteral("ali"));
    const Account veli = p.sign_up(QStringLiteral("veli"));
    const QString table =
        id_of(table_of(p.request("POST", "/api/tables", {{"capacity", 2}}, ali.token)));
    const Reply joined = p.request("POST", "/api/tables/" + table + "/join", {}, veli.token);
    const QString game = table_of(joined).value("currentGame").toString();
    QVERIFY(ids_like(game));
    p.stop();
    QVERIFY(poke(p, damage.arg(table)));

    QVERIFY(p.start());
    const QString id = logged == u"game" ? game : table;
    QVERIFY2(p.log().contains(logged + u' ' + id) && p.log().contains("set aside"),
             qPrintable(p.log()));
    // Both players are free: no running game holds them, and each may sit down anew.
    for (const Account& a : {ali, veli}) {
        QVERIFY(
            p.request("GET", "/api/games/mine/active", {}, a.token).json.value("game").isNull());
        QVERIFY(p.request("GET", "/api/tables/mine", {}, a.token).json.value("table").isNull());
        QCOMPARE(p.request("POST", "/api/tables", {}, a.token).status, 200);
    }
    const int surrender =
        p.request("POST", "/api/games/" + game + "/surrender", {}, ali.token).status;
    QVERIFY2(surrender == 403 || surrender == 409, qPrintable(QString::number(surrender)));
    // The row is kept for a look, and a second start does not report it again.
    p.stop();
    const qsizetype lines = p.log().count(u"set aside");
    QVERIFY(p.start());
    QCOMPARE(p.log().count(u"set aside"), lines);
}

void TestServerHistory::unusable_store_is_refused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("said");
    QTest::newRow("empty") << QByteArray() << "empty (0 bytes)";
    QTest::newRow("not a database") << QByteArray(8192, 'x') << "not a database";
}

void TestServerHistory::unusable_store_is_refused() {
    QFETCH(QByteArray, content);
    QFETCH(QString, said);
    if (on_postgres()) QSKIP("a store file damaged on disk is SQLite's own");
    ServerProgram p;
    QFile file(p.store_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(p.run_to_end(), 1);
    QVERIFY2(p.log().contains(said), qPrintable(p.log()));
    QCOMPARE(QFileInfo(p.store_path()).size(), content.size()); // left as it was found
}

// Two processes on one SQLite file would each write back their own working copy over the
// other's changes: the second is refused while the first runs, or has died, and not after.
void TestServerHistory::second_process_on_one_store_is_refused() {
    if (on_postgres()) QSKIP("several processes share a PostgreSQL store");
    ServerProgram first;
    QVERIFY(first.start());
    const Account ali = first.sign_up(QStringLiteral("ali"));
    const QStringList same_store{QStringLiteral("--data"), first.data_dir()};
    ServerProgram second;
    QCOMPARE(second.run_to_end(same_store), 1);
    QVERIFY2(second.log().contains("in use by another vorta-server process"),
             qPrintable(second.log()));
    QCOMPARE(first.request("GET", "/api/tables/mine", {}, ali.token).status, 200);
    // A process that died lets go of the store with it.
    first.stop(true);
    QVERIFY2(second.start(same_store), qPrintable(second.log()));
    QCOMPARE(second.request("GET", "/api/tables/mine", {}, ali.token).status, 200);
}

void TestServerHistory::store_server_restart_is_outlived_data() {
    QTest::addColumn<QString>("first"); // what is asked of the store first after its restart
    QTest::newRow("a past game") << "read";
    QTest::newRow("a new table") << "change";
}

// An operator restarts PostgreSQL under the running server: the first request after it finds
// the server's connection gone, and is answered as any other once it is made again.
void TestServerHistory::store_server_restart_is_outlived() {
    QFETCH(QString, first);
    if (!on_postgres()) QSKIP("a SQLite file has no server of its own to restart");
    ServerProgram p;
    QVERIFY(p.start());
    const Account ali = p.sign_up(QStringLiteral("ali"));
    p.stop();
    QVERIFY(seed_finished_games(p.store(), ali.id, 1));
    QVERIFY(p.start());
    QVERIFY(restart_postgres());
    const QString past = QStringLiteral("6b%1").arg(0, 22, 10, QLatin1Char('0'));
    const auto read = [&] { return p.request("GET", "/api/games/" + past, {}, ali.token); };
    const auto change = [&] { return p.request("POST", "/api/tables", {}, ali.token); };
    const Reply r = first == u"read" ? read() : change();
    QVERIFY2(r.status == 200, qPrintable(QString::number(r.status) + u' ' + r.error()));
    QCOMPARE((first == u"read" ? change() : read()).status, 200);
    QCOMPARE(game_of(read()).value("status").toString(), QStringLiteral("finished"));
}

VORTA_SERVER_TEST_MAIN(TestServerHistory)
#include "test_server_history.moc"
