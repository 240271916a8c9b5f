// Two server processes of one cluster, on one PostgreSQL store and one Redis that the test
// starts on loopback: each person talks to a process of their own, and the pushes of a change
// made at one reach the members at the other, also across a restart of Redis.

#include "cluster_fixture.h"
#include "server/common/texts.h"
#include "server_fixture.h"
#include "server_test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

QStringList table_ids(const Reply& list) {
    QStringList out;
    for (const QJsonValue& t : list.json.value(QStringLiteral("tables")).toArray())
        out << t.toObject().value(QStringLiteral("_id")).toString();
    return out;
}

// The chat line the peer heard last, if any.
QString last_line(const WsPeer& p) {
    const auto e = p.last(QStringLiteral("game:chat"));
    return e ? e->value(QStringLiteral("text")).toString() : QString();
}

// The person on turn at the game, once a person is and has not drawn yet: "ali" on seat 0,
// "veli" on seat 1.
const Account* person_on_turn(TestServer& at, const QString& game, const Account& ali,
                              const Account& veli) {
    const Account* who = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            const QJsonObject e = game_of(at.request("GET", "/api/games/" + game, {}, ali.token))
                                      .value("engineState")
                                      .toObject();
            const int seat = e.value("currentTurnSeat").toInt(-1);
            if (e.value("turnDrawn").toBool() || (seat != 0 && seat != 1)) return false;
            who = seat == 0 ? &ali : &veli;
            return true;
        },
        15000);
    return who;
}

} // namespace

class TestServerCluster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pushes_cross_processes();
    void forced_logout_reaches_every_process();
    void removed_table_leaves_every_process();
    void changes_reach_the_owner();
    void tables_opened_at_both_processes_have_names_of_their_own();
    void changes_read_alike_at_both_processes();
    void a_private_table_is_joined_and_watched_at_another_process();
    void timers_run_at_the_owner_only();
    void stale_owner_writes_nothing();
    void limits_count_across_processes();
    void takeover_passes_a_locked_lease();
    void presence_crosses_processes();
    void a_seat_is_held_whichever_process_the_person_left();

private:
    // The two processes of a cluster on one fresh store.
    bool start_cluster(const std::function<void(ServerConfig&)>& also = {});
    std::unique_ptr<ScratchRedis> _redis;
    std::unique_ptr<TestServer> _a;
    std::unique_ptr<TestServer> _b;
};

void TestServerCluster::initTestCase() {
    const bool required = qEnvironmentVariable("VORTA_REQUIRE_PEERS") == u"1";
    if (!on_postgres()) QSKIP("a cluster runs on PostgreSQL only");
    if (QStandardPaths::findExecutable(QStringLiteral("redis-server")).isEmpty()) {
        if (required) QFAIL("redis-server is missing: run tools/setup");
        QSKIP("redis-server is missing: run tools/setup");
    }
}

bool TestServerCluster::start_cluster(const std::function<void(ServerConfig&)>& also) {
    _b.reset();
    _a.reset();
    _redis = std::make_unique<ScratchRedis>();
    if (!_redis->start()) return false;
    const RedisAddress redis{QStringLiteral("127.0.0.1"), _redis->port()};
    _a = std::make_unique<TestServer>([redis, also](ServerConfig& c) {
        c.redis = redis;
        if (also) also(c);
    });
    if (!_a->start()) return false;
    const SqlStoreConfig shared = _a->store().config;
    _b = std::make_unique<TestServer>([redis, shared, also](ServerConfig& c) {
        c.redis = redis;
        c.database = shared;
        if (also) also(c);
    });
    if (!_b->start()) return false;
    return QTest::qWaitFor(
        [this] { return _a->app().redis()->is_connected() && _b->app().redis()->is_connected(); },
        10000);
}

// Tables opened at one process and then the other each take the next number of the whole
// cluster, not of the process: two processes counting each their own gave two tables one name.
void TestServerCluster::tables_opened_at_both_processes_have_names_of_their_own() {
    QVERIFY(start_cluster());
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        TestServer& at = i % 2 == 0 ? *_a : *_b;
        const Account creator = at.sign_up(QStringLiteral("kurucu%1").arg(i));
        const Reply made = at.request("POST", "/api/tables", {{"capacity", 2}}, creator.token);
        QVERIFY2(made.status == 200, qPrintable(made.error()));
        names << table_of(made).value("name").toString();
    }
    QStringList distinct = names;
    distinct.removeDuplicates();
    QVERIFY2(distinct.size() == names.size(), qPrintable(names.join(u", ")));
}

// A change travels with the table or game as stored, and the other process takes that in
// without reading the store: what its members are pushed, and what it answers, must be what the
// owner answered, with the table's own rules, a bot's seat and the game's state.
void TestServerCluster::changes_read_alike_at_both_processes() {
    QVERIFY(start_cluster());
    const Account ali = _a->sign_up(QStringLiteral("ali"));
    const Account veli = _b->sign_up(QStringLiteral("veli"));
    const Reply made = _a->request("POST", QStringLiteral("/api/tables"),
                                   {{"setCount", 13},
                                    {"arttirmali", false},
                                    {"minBaraj", 101},
                                    {"minMoveTime", 30},
                                    {"capacity", 3}},
                                   ali.token);
    QCOMPARE(made.status, 200);
    const QString table = id_of(table_of(made));
    const auto veli_at_b = peer_of(*_b, veli);
    QVERIFY(veli_at_b);
    QVERIFY(enter(*veli_at_b, QStringLiteral("table:join"), {{"tableId", table}}));
    veli_at_b->clear();

    // Handed to the owner; Veli's process takes in the table the owner stored.
    const Reply joined = _b->request("POST", "/api/tables/" + table + "/join", {}, veli.token);
    QCOMPARE(joined.status, 200);
    const auto pushed = veli_at_b->wait_event(QStringLiteral("table:state"));
    QVERIFY(pushed);
    QCOMPARE(pushed->value("table").toObject(), table_of(joined));
    QCOMPARE(table_of(_b->request("GET", "/api/tables/" + table, {}, veli.token)),
             table_of(joined));

    // A bot fills the table and the game starts; a person's draw at the owner then reads
    // alike at the other process, with the table's rules in it.
    const Reply bot = _a->request("POST", "/api/tables/" + table + "/ai", {}, ali.token);
    QCOMPARE(bot.status, 200);
    const QString game = table_of(bot).value("currentGame").toString();
    QVERIFY(ids_like(game));
    const Account* mover = person_on_turn(*_a, game, ali, veli);
    QVERIFY(mover);
    const Reply drawn = _a->request("POST", "/api/games/" + game + "/move",
                                    {{"action", "DKAL"}, {"payload", QJsonObject()}}, mover->token);
    QCOMPARE(drawn.status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(game_of(_b->request("GET", "/api/games/" + game, {}, mover->token)),
                              game_of(drawn), CLUSTER_WAIT_MS);
    QCOMPARE(game_of(drawn).value("engineState").toObject().value("rules").toObject(),
             (QJsonObject{{"setCount", 13}, {"baraj", 101}, {"kdv", false}, {"moveSecs", 30}}));
}

// Ali signs up and plays at the first process, Veli at the second: the table Ali opens is in
// Veli's lobby, under Ali's name, Veli's join starts the game for both, and each hears the other's
// chat lines. While Redis is away a change at one process reaches its own members only; once Redis
// is back the other process sends its members the current state, and the pushes flow again.
void TestServerCluster::pushes_cross_processes() {
    QVERIFY(start_cluster());
    TestServer& a = *_a;
    TestServer& b = *_b;
    const Account ali = a.sign_up(QStringLiteral("ali"));
    const Account veli = b.sign_up(QStringLiteral("veli"));
    auto at_a = peer_of(a, ali);
    auto at_b = peer_of(b, veli);
    QVERIFY(at_a && at_b);
    QVERIFY(enter(*at_a, QStringLiteral("lobby:join")));
    QVERIFY(enter(*at_b, QStringLiteral("lobby:join")));
    at_b->clear();

    const QString table = a.create_table(ali, 2);
    QVERIFY(ids_like(table));
    QVERIFY(at_b->wait_event(QStringLiteral("lobby:update")));
    const Reply list = b.request("GET", "/api/tables", {}, veli.token);
    QVERIFY(table_ids(list).contains(table));
    QCOMPARE(list.json.value("tables")[0]["creator"]["username"].toString(), QStringLiteral("ali"));
    QVERIFY(enter(*at_a, QStringLiteral("table:join"), {{"tableId", table}}));

    QElapsedTimer pushed;
    pushed.start();
    const quint64 published_before = b.app().redis()->published();
    const QString game = b.fill_table(table, veli);
    QVERIFY(ids_like(game));
    // The game's start reaches Ali at the other process, in Ali's own view.
    const auto started = at_a->wait_event(QStringLiteral("game:state"));
    QVERIFY(started);
    qInfo("a change at the other process reached its member in %lld ms, with %llu messages "
          "through Redis",
          static_cast<long long>(pushed.elapsed()),
          static_cast<unsigned long long>(b.app().redis()->published() - published_before));
    QCOMPARE(started->value("game").toObject().value("_id").toString(), game);
    QVERIFY(enter(*at_a, QStringLiteral("game:join"), {{"gameId", game}}));
    QVERIFY(enter(*at_b, QStringLiteral("game:join"), {{"gameId", game}}));

    QVERIFY(enter(*at_a, QStringLiteral("game:chat"), {{"gameId", game}, {"text", "selam"}}));
    QTRY_COMPARE_WITH_TIMEOUT(last_line(*at_b), QStringLiteral("selam"), CLUSTER_WAIT_MS);
    QVERIFY(enter(*at_b, QStringLiteral("game:chat"), {{"gameId", game}, {"text", "merhaba"}}));
    QTRY_COMPARE_WITH_TIMEOUT(last_line(*at_a), QStringLiteral("merhaba"), CLUSTER_WAIT_MS);
    QCOMPARE(at_a->count(QStringLiteral("game:chat")), 2); // each line once, not once per hop

    const auto version_of = [](const QJsonObject& doc) {
        return doc.value("version").toInteger(-1);
    };
    const qint64 heard_before = version_of(at_b->last("game:state")->value("game").toObject());
    QVERIFY(heard_before >= 1);

    // Redis goes away, and Ali gives up meanwhile: Ali's process still tells Ali.
    _redis->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!a.app().redis()->is_connected() && !b.app().redis()->is_connected(),
                             CLUSTER_WAIT_MS);
    at_a->clear();
    at_b->clear();
    QCOMPARE(a.request("POST", "/api/games/" + game + "/surrender", {}, ali.token).status, 200);
    QVERIFY(at_a->wait_event(QStringLiteral("game:state")));
    // Ali's seat went to a bot; the game goes on with it.
    const auto surrendered = [](const QJsonObject& doc) {
        for (const QJsonValue& p : doc.value("players").toArray())
            if (p.toObject().value("surrendered").toBool()) return true;
        return false;
    };
    const QJsonObject current = game_of(a.request("GET", "/api/games/" + game, {}, veli.token));
    QVERIFY(surrendered(current));
    QVERIFY(!surrendered(game_of(b.request("GET", "/api/games/" + game, {}, veli.token))));
    QVERIFY(_redis->start());
    // Back: Veli's process reads the game anew and sends Veli its current state.
    const auto resent = at_b->wait_event(QStringLiteral("game:state"), 15000);
    QVERIFY(resent);
    QVERIFY(surrendered(resent->value("game").toObject()));
    // Its version shows that Veli missed a change, and is the current one or a later one
    // (the bot on Ali's seat may have moved since).
    QVERIFY(version_of(current) > heard_before);
    QVERIFY(version_of(resent->value("game").toObject()) >= version_of(current));
    QVERIFY(surrendered(game_of(b.request("GET", "/api/games/" + game, {}, veli.token))));
    // And the pushes flow again.
    QTRY_VERIFY_WITH_TIMEOUT(a.app().redis()->is_connected() && b.app().redis()->is_connected(),
                             CLUSTER_WAIT_MS);
    QVERIFY(enter(*at_b, QStringLiteral("game:chat"), {{"gameId", game}, {"text", "tekrar"}}));
    QTRY_COMPARE_WITH_TIMEOUT(last_line(*at_a), QStringLiteral("tekrar"), CLUSTER_WAIT_MS);
}

// A sign-in made at one process opens the other too (a proxy sends the socket where it
// likes); a new sign-in at one process ends the old one's sockets at the other, and its token
// opens nothing there any more.
void TestServerCluster::forced_logout_reaches_every_process() {
    QVERIFY(start_cluster());
    const Account ali = _a->sign_up(QStringLiteral("ali"));
    QCOMPARE(_b->request("GET", "/api/tables/mine", {}, ali.token).status, 200);
    auto old_socket = peer_of(*_b, ali);
    QVERIFY(old_socket);
    QVERIFY(enter(*old_socket, QStringLiteral("lobby:join")));
    const Account again = _a->log_in(QStringLiteral("ali"));
    QVERIFY(!again.token.isEmpty());
    QVERIFY(old_socket->wait_event(QStringLiteral("force:logout")));
    QVERIFY(old_socket->wait_closed());
    QCOMPARE(_b->request("GET", "/api/tables/mine", {}, ali.token).status, 401);
}

// An administrator at one process removes a table that waits at the other: its members there
// are told, and it is gone from that process's list.
void TestServerCluster::removed_table_leaves_every_process() {
    QVERIFY(start_cluster());
    const Account admin = _a->sign_up_admin();
    const Account veli = _b->sign_up(QStringLiteral("veli"));
    const QString table = _b->create_table(veli, 2);
    auto at_b = peer_of(*_b, veli);
    QVERIFY(at_b);
    QVERIFY(enter(*at_b, QStringLiteral("table:join"), {{"tableId", table}}));
    QTRY_VERIFY_WITH_TIMEOUT(
        table_ids(_a->request("GET", "/api/tables", {}, admin.token)).contains(table),
        CLUSTER_WAIT_MS);
    QCOMPARE(_a->request("DELETE", "/api/admin/tables/" + table, {}, admin.token).status, 200);
    QVERIFY(at_b->wait_event(QStringLiteral("table:killed")));
    QVERIFY(!table_ids(_b->request("GET", "/api/tables", {}, veli.token)).contains(table));
    QVERIFY(_b->request("GET", "/api/tables/mine", {}, veli.token).json.value("table").isNull());
}

// A change of a table asked at a process that does not own it is handed to the owner, whose
// reply, a refusal as much as a success, is the one the client gets; the owner's copy changes,
// and the asking process hears of it like any other.
void TestServerCluster::changes_reach_the_owner() {
    QVERIFY(start_cluster());
    const Account ali = _a->sign_up(QStringLiteral("ali"));
    const Account veli = _b->sign_up(QStringLiteral("veli"));
    const QString table = _a->create_table(ali, 3);
    QVERIFY(ids_like(table));
    const struct {
        const char* what;
        QString action;
        QJsonObject body;
        int status;
        const char* error;
    } cases[] = {
        {"a join", QStringLiteral("join"), {}, 200, nullptr},
        {"ready", QStringLiteral("ready"), {{"ready", true}}, 200, nullptr},
        {"a bot asked by a guest", QStringLiteral("ai"), {}, 403, texts::creator_only},
        {"a bad field", QStringLiteral("ready"), {{"ready", 3}}, 400, nullptr},
    };
    for (const auto& c : cases) {
        const quint64 handed = _b->app().leases()->handed();
        const Reply r =
            _b->request("POST", "/api/tables/" + table + "/" + c.action, c.body, veli.token);
        QVERIFY2(r.status == c.status, c.what);
        if (c.error) QCOMPARE(r.error(), QString::fromUtf8(c.error));
        QVERIFY2(_b->app().leases()->handed() == handed + 1, c.what);
    }
    const auto veli_ready = [&](TestServer& at) {
        const Table* t = at.app().lobby().find(table);
        const Seat* s = t ? t->seat_at(1) : nullptr;
        return s && s->user_id == veli.id && s->ready;
    };
    QVERIFY(veli_ready(*_a));
    QTRY_VERIFY_WITH_TIMEOUT(veli_ready(*_b), CLUSTER_WAIT_MS);
    // At the owner, nothing is handed anywhere.
    QCOMPARE(_a->request("POST", "/api/tables/" + table + "/ready", {{"ready", false}}, veli.token)
                 .status,
             200);
    QCOMPARE(_a->app().leases()->handed(), quint64{0});
}

// A code made at one process is known at the other, whose join by it goes to the owner; a
// watcher there counts for the players here.
void TestServerCluster::a_private_table_is_joined_and_watched_at_another_process() {
    QVERIFY(start_cluster());
    const Account ali = _a->sign_up(QStringLiteral("ali"));
    const Account veli = _b->sign_up(QStringLiteral("veli"));
    const Account can = _b->sign_up(QStringLiteral("can"));
    const QString code = table_of(_a->request("POST", "/api/tables",
                                              {{"capacity", 2}, {"private", true}}, ali.token))
                             .value("code")
                             .toString();
    QVERIFY(!code.isEmpty());
    QTRY_VERIFY(_b->app().lobby().find_by_code(code));
    const quint64 handed = _b->app().leases()->handed();
    const Reply joined = _b->request("POST", "/api/tables/code/join", {{"code", code}}, veli.token);
    QCOMPARE(joined.status, 200);
    QCOMPARE(_b->app().leases()->handed(), handed + 1);
    const QString game = table_of(joined).value("currentGame").toString();
    QVERIFY(!game.isEmpty());
    QVERIFY(!table_ids(_b->request("GET", "/api/tables", {}, can.token))
                 .contains(id_of(table_of(joined))));

    auto player = peer_of(*_a, ali);
    QVERIFY(player && enter(*player, QStringLiteral("game:join"), {{"gameId", game}}));
    auto watcher = peer_of(*_b, can);
    QVERIFY(watcher);
    QTRY_VERIFY(_b->app().games().find(game));
    QVERIFY(enter(*watcher, QStringLiteral("game:watch"), {{"gameId", game}, {"code", code}}));
    QTRY_VERIFY(player->last(QStringLiteral("game:watchers")) &&
                player->last(QStringLiteral("game:watchers"))->value("count").toInt() == 1);
}

// A process that starts on a store with a running game loads it as every process does, but
// runs its timers and bots only once it holds the table: while the owner lives, never.
void TestServerCluster::timers_run_at_the_owner_only() {
    QVERIFY(start_cluster());
    const Account ali = _a->sign_up(QStringLiteral("ali"));
    const Account veli = _b->sign_up(QStringLiteral("veli"));
    const QString game = _b->fill_table(_a->create_table(ali, 2), veli);
    QVERIFY(ids_like(game));
    QVERIFY(_a->app().games().next_due() > 0);
    const RedisAddress redis{QStringLiteral("127.0.0.1"), _redis->port()};
    const SqlStoreConfig shared = _a->store().config;
    TestServer late([redis, shared](ServerConfig& c) {
        c.redis = redis;
        c.database = shared;
    });
    QVERIFY(late.start());
    QVERIFY(late.app().games().find(game));
    QCOMPARE(late.app().games().next_due(), qint64{0});
    QCOMPARE(_b->app().games().next_due(), qint64{0});
}

// The owner stalled, its lease ran out and another process took the table meanwhile (here
// the lease is run out in the store and the other is told to take it): the stalled owner's
// next write fails its epoch and stores nothing, the change goes to the new owner, which makes
// it, and the game's timers run there alone from then on.
void TestServerCluster::stale_owner_writes_nothing() {
    QVERIFY(start_cluster());
    const Account ali = _a->sign_up(QStringLiteral("ali"));
    const Account veli = _b->sign_up(QStringLiteral("veli"));
    const QString table = _a->create_table(ali, 2);
    const QString game = _b->fill_table(table, veli);
    QVERIFY(ids_like(game));
    const Account* mover = person_on_turn(*_a, game, ali, veli);
    QVERIFY(mover);
    const TestStore& store = _a->store();
    const QString stored_game =
        QStringLiteral("SELECT version FROM games WHERE id = '%1'").arg(game);
    QVERIFY(
        run_sql(
            store,
            {QStringLiteral("UPDATE leases SET expires_at = 0 WHERE table_id = '%1'").arg(table)})
            .ok);
    QVERIFY(_b->app().leases()->take(table));
    const qint64 taken = run_sql(store, {stored_game}).value.toLongLong();
    QVERIFY(_a->app().games().next_due() > 0); // the stalled owner does not know yet

    const Reply drawn = _a->request("POST", "/api/games/" + game + "/move",
                                    {{"action", "DKAL"}, {"payload", QJsonObject()}}, mover->token);
    QCOMPARE(drawn.status, 200);
    QVERIFY(game_of(drawn).value("engineState").toObject().value("turnDrawn").toBool());
    // Stored once, by the new owner.
    QCOMPARE(run_sql(store, {stored_game}).value.toLongLong(), taken + 1);
    QCOMPARE(_a->app().leases()->handed(), quint64{1});
    QTRY_COMPARE_WITH_TIMEOUT(_a->app().games().next_due(), qint64{0}, CLUSTER_WAIT_MS);
    QVERIFY(_b->app().games().next_due() > 0);

    // With the new owner gone too, a change asked of the old one says so.
    QVERIFY(run_sql(store, {QStringLiteral("UPDATE leases SET address = 'http://127.0.0.1:1' "
                                           "WHERE table_id = '%1'")
                                .arg(table)})
                .ok);
    const Reply away = _a->request("POST", "/api/games/" + game + "/surrender", {}, mover->token);
    QCOMPARE(away.status, 503);
    QCOMPARE(away.error(), QString::fromUtf8(texts::table_owner_away));
    QCOMPARE(run_sql(store, {stored_game}).value.toLongLong(), taken + 1);
}

// A process stalled in the middle of a write holds its table's lease row locked. A takeover
// meanwhile gives up at once rather than stand its own process still behind the lock, and
// takes the table once the row is free.
void TestServerCluster::takeover_passes_a_locked_lease() {
    QVERIFY(start_cluster());
    const QString table = _a->create_table(_a->sign_up(QStringLiteral("ali")), 2);
    const SqlStoreConfig& config = _a->store().config;
    QVERIFY(
        run_sql(
            _a->store(),
            {QStringLiteral("UPDATE leases SET expires_at = 0 WHERE table_id = '%1'").arg(table)})
            .ok);
    {
        // Nothing below lets the event loop run: the processes of this test could block on
        // the lock themselves, and with them the thread that holds it.
        QSqlDatabase db = QSqlDatabase::addDatabase(config.driver, QStringLiteral("stalled"));
        db.setHostName(config.host);
        db.setPort(config.port);
        db.setDatabaseName(config.database);
        db.setUserName(config.user);
        db.setPassword(config.password);
        QVERIFY(db.open());
        QVERIFY(db.transaction());
        QSqlQuery lock(db);
        QVERIFY(
            lock.exec(QStringLiteral("SELECT epoch FROM leases WHERE table_id = '%1' FOR UPDATE")
                          .arg(table)));
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!_b->app().leases()->take(table));
        QVERIFY(waited.elapsed() < 2000);
        lock.finish();
        QVERIFY(db.rollback());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stalled"));
    QVERIFY(_b->app().leases()->take(table));
}

// The tries one process lets through are spent from the others' budgets too: an account
// allowed three logins a minute gets three in all, not three at each process.
void TestServerCluster::limits_count_across_processes() {
    QVERIFY(start_cluster([](ServerConfig& c) { c.limits.logins_per_account = 3; }));
    _a->sign_up(QStringLiteral("ali"));
    const auto guess = [](TestServer& at) {
        return at
            .request("POST", "/api/auth/login",
                     {{"emailOrUsername", "ali"}, {"password", "yanlis-parola"}})
            .status;
    };
    QCOMPARE(guess(*_a), 401);
    QCOMPARE(guess(*_a), 401);
    // Both tries reach the other process, whatever else it hears meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(_b->app().limiter()->charged() >= 2, 15000);
    QCOMPARE(guess(*_b), 401);
    QCOMPARE(guess(*_b), 429);
    QTRY_COMPARE_WITH_TIMEOUT(guess(*_a), 429, CLUSTER_WAIT_MS);
}

// Each lobby lists the people online at every process: Ali at the first and Veli at the
// second see each other, and one who goes is gone from both lists.
void TestServerCluster::presence_crosses_processes() {
    QVERIFY(start_cluster());
    const Account ali = _a->sign_up(QStringLiteral("ali"));
    const Account veli = _b->sign_up(QStringLiteral("veli"));
    auto at_a = peer_of(*_a, ali);
    auto at_b = peer_of(*_b, veli);
    QVERIFY(at_a && at_b);
    QVERIFY(enter(*at_a, QStringLiteral("lobby:join")));
    QVERIFY(enter(*at_b, QStringLiteral("lobby:join")));
    QTRY_VERIFY_WITH_TIMEOUT(present(*at_b).contains(QStringLiteral("ali")), CLUSTER_WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(present(*at_a).contains(QStringLiteral("veli")), CLUSTER_WAIT_MS);
    at_a.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!present(*at_b).contains(QStringLiteral("ali")), CLUSTER_WAIT_MS);
    QVERIFY(present(*at_b).contains(QStringLiteral("veli")));
}

// Veli plays at the process that does not own the game. When Veli's connection goes, the
// owner marks the seat as held, and everybody sees it; Veli's return there takes the mark
// away again.
void TestServerCluster::a_seat_is_held_whichever_process_the_person_left() {
    QVERIFY(start_cluster());
    TestServer& a = *_a;
    TestServer& b = *_b;
    const Account ali = a.sign_up(QStringLiteral("ali"));
    const Account veli = b.sign_up(QStringLiteral("veli"));
    const QString table = a.create_table(ali, 2); // the first process owns it
    const QString game = b.fill_table(table, veli);
    QVERIFY(ids_like(game));
    auto at_a = peer_of(a, ali);
    auto at_b = peer_of(b, veli);
    QVERIFY(at_a && at_b);
    QVERIFY(enter(*at_a, QStringLiteral("game:join"), {{"gameId", game}}));
    QVERIFY(enter(*at_b, QStringLiteral("game:join"), {{"gameId", game}}));
    const auto veli_away = [&] {
        const auto state = at_a->last(QStringLiteral("game:state"));
        if (!state) return false;
        for (const QJsonValue& p : state->value("game").toObject().value("players").toArray())
            if (p.toObject().value("name").toString() == u"veli")
                return p.toObject().value("away").toBool();
        return false;
    };
    QVERIFY(!veli_away());
    at_b.reset();
    QTRY_VERIFY_WITH_TIMEOUT(veli_away(), 10000);
    at_b = peer_of(b, veli);
    QVERIFY(at_b && enter(*at_b, QStringLiteral("game:join"), {{"gameId", game}}));
    QTRY_VERIFY_WITH_TIMEOUT(!veli_away(), 10000);
}

VORTA_SERVER_TEST_MAIN(TestServerCluster)
#include "test_server_cluster.moc"
