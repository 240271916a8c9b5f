// Three vorta-server programs of one cluster, on one PostgreSQL store and one Redis that the
// test starts on loopback. The table is opened at the first, which owns it; the two players talk
// to the other two. The owner then goes away in each of the ways a process does, and the game
// must go on at a survivor: killed (SIGKILL), stopped by an operator (SIGTERM), and paused
// (SIGSTOP) past its lease and then resumed. The engines under them restart too: Redis, which
// carries the pushes, and PostgreSQL, the store.

#include "cluster_fixture.h"
#include "program_fixture.h"
#include "server_test_main.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <csignal>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

QJsonObject engine_of(const QJsonObject& game) {
    return game.value(QStringLiteral("engineState")).toObject();
}
qint64 version_of(const QJsonObject& game) {
    return game.value(QStringLiteral("version")).toInteger(-1);
}

// The next "game:state" of the game at a version above `above`, if one comes in time.
std::optional<QJsonObject> next_state(WsPeer& p, qint64 above, int timeout_ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeout_ms) {
        const auto e =
            p.wait_event(QStringLiteral("game:state"),
                         static_cast<int>(std::max<qint64>(timeout_ms - waited.elapsed(), 1)));
        if (!e) return std::nullopt;
        const QJsonObject game = e->value(QStringLiteral("game")).toObject();
        if (version_of(game) > above) return game;
    }
    return std::nullopt;
}

} // namespace

class TestServerFailover : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void owner_killed_mid_game();
    void owner_stopped_hands_over_at_once();
    void paused_owner_writes_nothing();
    void redis_restarted_mid_game();
    void store_restarted_mid_game();
    void handed_request_latency();

private:
    // The three processes on one store, each with these lease settings.
    bool start_cluster(const QStringList& leases);
    // Ali opens a table at the owner and Veli's join at another process starts its game; each
    // then watches it on a socket of the process given. Returns the game's id.
    QString start_game(ServerProgram& ali_at, ServerProgram& veli_at);
    // Waits until a person is on turn and not yet drawn; that person's account.
    const Account* person_on_turn(ServerProgram& at);
    Reply move(ServerProgram& at, const Account& who, const QString& action,
               const QJsonObject& payload = {});
    QJsonArray hand(ServerProgram& at, const Account& who);
    // "owner:epoch" of the table's lease as stored.
    QString lease() const;
    qint64 stored_version() const;
    // Throws one of the mover's cards through the proxy; the game as the reply has it.
    std::optional<QJsonObject> throw_a_card(ServerProgram& at, const Account& mover);

    // Through the proxy in front of all three.
    Reply via_proxy(const QByteArray& method, const QString& path, const QJsonObject& body,
                    const QString& token);

    std::unique_ptr<ScratchRedis> _redis;
    std::unique_ptr<ScratchHaproxy> _proxy;
    QNetworkAccessManager _net;
    std::unique_ptr<ServerProgram> _owner, _b, _c;
    Account _ali, _veli;
    QString _table, _game;
    std::unique_ptr<WsPeer> _ali_peer, _veli_peer;
};

void TestServerFailover::initTestCase() {
    const bool required = qEnvironmentVariable("VORTA_REQUIRE_PEERS") == u"1";
    if (!on_postgres()) QSKIP("a cluster runs on PostgreSQL only");
    if (!ScratchRedis::installed() || ScratchHaproxy::program().isEmpty()) {
        if (required) QFAIL("redis-server or haproxy is missing: run tools/setup");
        QSKIP("redis-server or haproxy is missing: run tools/setup");
    }
}

void TestServerFailover::init() {
    _redis = std::make_unique<ScratchRedis>();
}

void TestServerFailover::cleanup() {
    _ali_peer.reset();
    _veli_peer.reset();
    if (_owner) ::kill(static_cast<pid_t>(_owner->pid()), SIGCONT);
    _c.reset();
    _b.reset();
    _owner.reset();
    _proxy.reset();
    _redis.reset();
}

bool TestServerFailover::start_cluster(const QStringList& leases) {
    if (!_redis->start()) return false;
    const QStringList cluster =
        QStringList{"--redis", QStringLiteral("127.0.0.1:%1").arg(_redis->port())} + leases;
    _owner = std::make_unique<ServerProgram>(cluster);
    if (!_owner->start()) return false;
    // Later options win: the others run on the first one's store.
    const QStringList shared = cluster + _owner->store().arguments;
    _b = std::make_unique<ServerProgram>(shared);
    _c = std::make_unique<ServerProgram>(shared);
    if (!_b->start() || !_c->start()) return false;
    _proxy = std::make_unique<ScratchHaproxy>();
    return _proxy->start({_owner->port(), _b->port(), _c->port()});
}

Reply TestServerFailover::via_proxy(const QByteArray& method, const QString& path,
                                    const QJsonObject& body, const QString& token) {
    return http_request(_net, _proxy->port(), method, path, body, token);
}

QString TestServerFailover::start_game(ServerProgram& ali_at, ServerProgram& veli_at) {
    _ali = _owner->sign_up(QStringLiteral("ali"));
    _veli = veli_at.sign_up(QStringLiteral("veli"));
    const Reply opened = _owner->request("POST", "/api/tables", {{"capacity", 2}}, _ali.token);
    _table = table_of(opened).value("_id").toString();
    if (!ids_like(_table)) return {};
    _ali_peer = std::make_unique<WsPeer>();
    _veli_peer = std::make_unique<WsPeer>();
    if (!_ali_peer->open(ali_at.ws_url(_ali.token)) ||
        !_veli_peer->open(veli_at.ws_url(_veli.token)))
        return {};
    // Handed to the owner, which starts the game.
    const Reply joined =
        veli_at.request("POST", "/api/tables/" + _table + "/join", {}, _veli.token);
    _game = table_of(joined).value("currentGame").toString();
    if (!ids_like(_game)) return {};
    for (WsPeer* p : {_ali_peer.get(), _veli_peer.get()}) {
        const auto ack = p->emit_with_ack(QStringLiteral("game:join"), {{"gameId", _game}});
        if (!ack || ack->contains(QStringLiteral("error"))) return {};
    }
    return _game;
}

const Account* TestServerFailover::person_on_turn(ServerProgram& at) {
    const Account* who = nullptr;
    // Bots on the other seats may be on turn first; they move within seconds.
    (void)QTest::qWaitFor(
        [&] {
            const QJsonObject e =
                engine_of(game_of(at.request("GET", "/api/games/" + _game, {}, _ali.token)));
            const int seat = e.value("currentTurnSeat").toInt(-1);
            if (e.value("turnDrawn").toBool() || (seat != 0 && seat != 1)) return false;
            who = seat == 0 ? &_ali : &_veli;
            return true;
        },
        15000);
    return who;
}

Reply TestServerFailover::move(ServerProgram& at, const Account& who, const QString& action,
                               const QJsonObject& payload) {
    return at.request("POST", "/api/games/" + _game + "/move",
                      {{"action", action}, {"payload", payload}}, who.token);
}

QJsonArray TestServerFailover::hand(ServerProgram& at, const Account& who) {
    const QJsonObject e =
        engine_of(game_of(at.request("GET", "/api/games/" + _game, {}, who.token)));
    return e.value("players").toArray()[&who == &_ali ? 0 : 1].toObject().value("hand").toArray();
}

QString TestServerFailover::lease() const {
    return run_sql(_owner->store(),
                   {QStringLiteral("SELECT owner || ':' || epoch FROM leases WHERE table_id = '%1'")
                        .arg(_table)})
        .value.toString();
}

qint64 TestServerFailover::stored_version() const {
    return run_sql(_owner->store(),
                   {QStringLiteral("SELECT version FROM games WHERE id = '%1'").arg(_game)})
        .value.toLongLong();
}

std::optional<QJsonObject> TestServerFailover::throw_a_card(ServerProgram& at,
                                                            const Account& mover) {
    // Cards that may not be thrown (one just drawn from the discards) are refused with 409.
    for (const QJsonValue& card : hand(at, mover)) {
        const Reply r = via_proxy(
            "POST", "/api/games/" + _game + "/move",
            {{"action", "KAGITAT"}, {"payload", QJsonObject{{"cardId", card}}}}, mover.token);
        if (r.status == 200) return game_of(r);
        if (r.status != 409) {
            qWarning().noquote() << "a throw was answered" << r.status << r.error();
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The owner dies in the middle of a turn: once its lease has run out, a survivor takes the
// table, and both players' processes push the game, with the draw the owner acknowledged in
// it and the drawing player's deadline moved by the time the game stood without an owner. The
// player's next move, through the proxy as the draw was, is made by the new owner.
void TestServerFailover::owner_killed_mid_game() {
    QVERIFY(start_cluster(
        {"--lease-ms", "1500", "--lease-renew-ms", "250", "--presence-beat-ms", "200"}));
    QVERIFY(!start_game(*_c, *_b).isEmpty());
    // Ayse waits in the lobby at the owner; Veli's lobby at another process lists her.
    const Account ayse = _owner->sign_up(QStringLiteral("ayse"));
    WsPeer ayse_peer, lobby_at_b;
    QVERIFY(ayse_peer.open(_owner->ws_url(ayse.token)));
    QVERIFY(lobby_at_b.open(_b->ws_url(_veli.token)));
    QVERIFY(ayse_peer.emit_with_ack(QStringLiteral("lobby:join")));
    QVERIFY(lobby_at_b.emit_with_ack(QStringLiteral("lobby:join")));
    QTRY_VERIFY_WITH_TIMEOUT(present(lobby_at_b).contains(QStringLiteral("ayse")), 20000);
    const Account* mover = person_on_turn(*_b);
    QVERIFY(mover);
    ServerProgram& own = mover == &_ali ? *_c : *_b;
    WsPeer& mover_peer = mover == &_ali ? *_ali_peer : *_veli_peer;
    const Reply drawn = via_proxy("POST", "/api/games/" + _game + "/move",
                                  {{"action", "DKAL"}, {"payload", QJsonObject()}}, mover->token);
    QCOMPARE(drawn.status, 200);
    const QJsonObject acknowledged = game_of(drawn);
    const qint64 deadline = engine_of(acknowledged).value("turnDeadline").toInteger();
    QVERIFY(deadline > 0);

    QElapsedTimer since_kill;
    since_kill.start();
    _owner->stop(true);
    _ali_peer->clear();
    _veli_peer->clear();
    // Nobody on the mover's seat moves meanwhile: the next state is the takeover's.
    const auto resumed = next_state(mover_peer, version_of(acknowledged), 15000);
    QVERIFY2(resumed, "no push after the owner died");
    const qint64 took = since_kill.elapsed();
    qInfo("the game went on %lld ms after its owner was killed (lease 1500 ms)",
          static_cast<long long>(took));
    const auto other =
        next_state(mover == &_ali ? *_veli_peer : *_ali_peer, version_of(acknowledged), 5000);
    QVERIFY(other);
    QCOMPARE(version_of(*other), version_of(*resumed));
    const QJsonObject e = engine_of(*resumed);
    QVERIFY(e.value("turnDrawn").toBool()); // the acknowledged draw is there
    QCOMPARE(e.value("currentTurnSeat").toInt(), mover == &_ali ? 0 : 1);
    // The time the game stood without an owner is given back (the owner's last sign of life
    // came up to one renewal before it died).
    const qint64 given_back = e.value("turnDeadline").toInteger() - deadline;
    QVERIFY2(given_back >= took - 300 && given_back <= took + 600,
             qPrintable(QStringLiteral("%1 ms given back after %2 ms").arg(given_back).arg(took)));

    // Ayse's process is gone, and so is she from the lists of the others.
    QTRY_VERIFY_WITH_TIMEOUT(!present(lobby_at_b).contains(QStringLiteral("ayse")),
                             CLUSTER_WAIT_MS);

    // The player goes on through the proxy, which may still take the dead process for alive.
    QVERIFY(throw_a_card(own, *mover));
}

// An operator stops the owner: it lets go of its table as it goes, and a survivor takes it at
// once, long before a lease of a minute would have run out.
void TestServerFailover::owner_stopped_hands_over_at_once() {
    QVERIFY(start_cluster({"--lease-ms", "60000", "--lease-renew-ms", "250"}));
    QVERIFY(!start_game(*_b, *_c).isEmpty());
    const QString held = lease();
    QVERIFY(!held.isEmpty());
    QElapsedTimer since_stop;
    since_stop.start();
    _owner->stop();
    QTRY_VERIFY_WITH_TIMEOUT(lease() != held, 5000);
    qInfo("the table had a new owner %lld ms after its owner was told to stop (lease 60 s)",
          static_cast<long long>(since_stop.elapsed()));
    QTRY_VERIFY_WITH_TIMEOUT(_b->log().contains(QStringLiteral("took table ") + _table) ||
                                 _c->log().contains(QStringLiteral("took table ") + _table),
                             CLUSTER_WAIT_MS);
    // The new owner runs the game: the bots and the players' moves go on.
    const Account* mover = person_on_turn(*_b);
    QVERIFY(mover);
    const Reply drawn = move(mover == &_ali ? *_b : *_c, *mover, QStringLiteral("DKAL"));
    QCOMPARE(drawn.status, 200);
    QVERIFY(next_state(*_ali_peer, version_of(game_of(drawn)) - 1, 5000));
}

// The owner stalls past its lease (SIGSTOP), a survivor takes the table and the game moves
// on there; resumed, the old owner writes nothing of its own, and the member it holds gets
// the new owner's state.
void TestServerFailover::paused_owner_writes_nothing() {
    QVERIFY(start_cluster({"--lease-ms", "1500", "--lease-renew-ms", "250"}));
    // Ali watches at the owner itself.
    QVERIFY(!start_game(*_owner, *_b).isEmpty());
    const QString before = lease();
    QVERIFY(!before.isEmpty());

    QVERIFY(::kill(static_cast<pid_t>(_owner->pid()), SIGSTOP) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(lease() != before, 15000);
    const QString taken = lease();
    const Account* mover = person_on_turn(*_b);
    QVERIFY(mover);
    const Reply drawn = move(*_b, *mover, QStringLiteral("DKAL"));
    QCOMPARE(drawn.status, 200);
    const qint64 version = version_of(game_of(drawn));

    // The same draw asked of the paused owner, which still has the turn undrawn in its copy:
    // it finds the request waiting when it wakes.
    QTcpSocket stale;
    stale.connectToHost(QHostAddress::LocalHost, _owner->port());
    QVERIFY(stale.waitForConnected(5000));
    const QByteArray body = R"({"action":"DKAL","payload":{}})";
    stale.write("POST /api/games/" + _game.toLatin1() +
                "/move HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                mover->token.toLatin1() +
                "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QVERIFY(stale.waitForBytesWritten(5000));

    _ali_peer->clear();
    QVERIFY(::kill(static_cast<pid_t>(_owner->pid()), SIGCONT) == 0);
    // Refused by its epoch, or not the paused process's to make once it knows: either way
    // handed to the new owner, where the turn is drawn already.
    QTRY_VERIFY_WITH_TIMEOUT(
        stale.bytesAvailable() > 0 || stale.state() != QTcpSocket::ConnectedState, 10000);
    stale.waitForReadyRead(200);
    const QByteArray answer = stale.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 409"), answer.left(200).constData());
    // Its member hears the game as the new owner stored it.
    const auto heard = next_state(*_ali_peer, version - 1, 10000);
    QVERIFY(heard);
    QTRY_VERIFY_WITH_TIMEOUT(_owner->log().contains(QStringLiteral("table ") + _table +
                                                    QStringLiteral(" is held by another process")),
                             10000);
    // The lease stayed the new owner's, and the old owner's copy answers as the store does.
    QCOMPARE(lease(), taken);
    const qint64 stored =
        run_sql(_owner->store(),
                {QStringLiteral("SELECT version FROM games WHERE id = '%1'").arg(_game)})
            .value.toLongLong();
    QVERIFY(stored >= version);
    QTRY_VERIFY_WITH_TIMEOUT(version_of(game_of(_owner->request("GET", "/api/games/" + _game, {},
                                                                _ali.token))) >= version,
                             CLUSTER_WAIT_MS);
}

// Redis goes away in the middle of a game and comes back empty. A draw made meanwhile is
// stored by the owner, but its push reaches neither player, each at another process; once
// the processes have subscribed again both get the game as stored, and the next move is pushed
// to both as before. Ayse, who came online at the owner meanwhile, shows in Veli's lobby at
// once, not at the next whole list of presence (ten seconds on).
void TestServerFailover::redis_restarted_mid_game() {
    QVERIFY(start_cluster({"--lease-ms", "3000", "--lease-renew-ms", "250"}));
    QVERIFY(!start_game(*_c, *_b).isEmpty());
    const Account* mover = person_on_turn(*_b);
    QVERIFY(mover);
    ServerProgram& own = mover == &_ali ? *_c : *_b;
    const Account ayse = _owner->sign_up(QStringLiteral("ayse"));
    WsPeer ayse_peer, lobby_at_b;
    QVERIFY(lobby_at_b.open(_b->ws_url(_veli.token)));
    QVERIFY(lobby_at_b.emit_with_ack(QStringLiteral("lobby:join")));

    _redis->stop();
    QVERIFY(ayse_peer.open(_owner->ws_url(ayse.token)));
    QVERIFY(ayse_peer.emit_with_ack(QStringLiteral("lobby:join")));
    const Reply drawn = via_proxy("POST", "/api/games/" + _game + "/move",
                                  {{"action", "DKAL"}, {"payload", QJsonObject()}}, mover->token);
    QCOMPARE(drawn.status, 200);
    const qint64 version = version_of(game_of(drawn));
    _ali_peer->clear();
    _veli_peer->clear();
    QVERIFY(_redis->start());
    // The mover is on turn with the card drawn: nothing moves until the mover throws.
    for (WsPeer* p : {_ali_peer.get(), _veli_peer.get()}) {
        const auto caught_up = next_state(*p, version - 1, 15000);
        QVERIFY2(caught_up, "no push after Redis came back");
        QCOMPARE(version_of(*caught_up), version);
        QVERIFY(engine_of(*caught_up).value("turnDrawn").toBool());
    }
    QCOMPARE(stored_version(), version);
    QTRY_VERIFY_WITH_TIMEOUT(present(lobby_at_b).contains(QStringLiteral("ayse")), 20000);

    const auto thrown = throw_a_card(own, *mover);
    QVERIFY(thrown);
    for (WsPeer* p : {_ali_peer.get(), _veli_peer.get()})
        QVERIFY2(next_state(*p, version, 5000), "pushes did not resume");
}

// PostgreSQL restarts under the cluster in the middle of a game, ending every connection of
// every process. The owner keeps its table and its timers, and the players' next moves, asked
// through the proxy of any process, are stored and pushed as before.
void TestServerFailover::store_restarted_mid_game() {
    QVERIFY(start_cluster({"--lease-ms", "3000", "--lease-renew-ms", "250"}));
    QVERIFY(!start_game(*_c, *_b).isEmpty());
    const Account* mover = person_on_turn(*_b);
    QVERIFY(mover);
    ServerProgram& own = mover == &_ali ? *_c : *_b;
    const QString held = lease();

    QVERIFY(restart_postgres());
    _ali_peer->clear();
    _veli_peer->clear();
    const Reply drawn = via_proxy("POST", "/api/games/" + _game + "/move",
                                  {{"action", "DKAL"}, {"payload", QJsonObject()}}, mover->token);
    QVERIFY2(drawn.status == 200, qPrintable(QString::number(drawn.status) + u' ' + drawn.error()));
    const qint64 version = version_of(game_of(drawn));
    for (WsPeer* p : {_ali_peer.get(), _veli_peer.get()})
        QVERIFY2(next_state(*p, version - 1, 5000), "the draw was not pushed");
    const auto thrown = throw_a_card(own, *mover);
    QVERIFY(thrown);
    QCOMPARE(stored_version(), version_of(*thrown));
    for (WsPeer* p : {_ali_peer.get(), _veli_peer.get()})
        QVERIFY(next_state(*p, version, 5000));
    // A restart shorter than the lease takes the table from nobody.
    QCOMPARE(lease(), held);
}

// What handing a change to its owner costs: the same change (a seated person's "ready",
// set and cleared) asked of the owner itself and of another process, one at a time.
void TestServerFailover::handed_request_latency() {
    QVERIFY(start_cluster({"--lease-ms", "10000", "--lease-renew-ms", "2000"}));
    _ali = _owner->sign_up(QStringLiteral("ali"));
    _veli = _b->sign_up(QStringLiteral("veli"));
    _table = table_of(_owner->request("POST", "/api/tables", {{"capacity", 3}}, _ali.token))
                 .value("_id")
                 .toString();
    QCOMPARE(_b->request("POST", "/api/tables/" + _table + "/join", {}, _veli.token).status, 200);
    const auto median_us = [&](ServerProgram& at) {
        std::vector<qint64> took;
        for (int i = 0; i < 40; ++i) {
            QElapsedTimer t;
            t.start();
            const Reply r = at.request("POST", "/api/tables/" + _table + "/ready",
                                       {{"ready", i % 2 == 0}}, _veli.token);
            took.push_back(t.nsecsElapsed() / 1000);
            if (r.status != 200) return qint64{-1};
        }
        std::sort(took.begin(), took.end());
        return took[took.size() / 2];
    };
    const qint64 local = median_us(*_owner);
    const qint64 handed = median_us(*_b);
    QVERIFY(local > 0 && handed > 0);
    qInfo("a change asked of the owner took %lld us (median of 40), handed to it from another "
          "process %lld us: %lld us more",
          static_cast<long long>(local), static_cast<long long>(handed),
          static_cast<long long>(handed - local));
}

VORTA_SERVER_TEST_MAIN(TestServerFailover)
#include "test_server_failover.moc"
