// A seat held through a dropped connection, both ends at once: the client services of two
// people against the project's own server on loopback, the server's clock moved by the test.
// A person's connection is cut under the channel (the server sees the socket close; the
// client's retries get nowhere until it is plugged back in).

#include "client/services/auth.h"
#include "client/services/endpoints.h"
#include "client/services/game_state.h"
#include "client/services/network_client.h"
#include "client/services/result_record.h"
#include "client/services/screen_router.h"
#include "client/services/websocket_transport.h"
#include "server/server_app.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace vorta::services;

namespace {

constexpr qint64 START_MS = 1'700'000'000'000;
constexpr qint64 HOLD_MS = 120'000;

// The real WebSocket, with a cable the test can pull out and plug in again.
class CuttableTransport : public ChannelTransport {
public:
    CuttableTransport() {
        _inner.on_news = [this] { tell_news(); };
    }
    void open(const QUrl& url) override {
        _dead = _unplugged;
        if (!_dead) _inner.open(url);
    }
    bool has_socket() const override { return _dead || _inner.has_socket(); }
    bool is_closed() const override { return _dead || _inner.is_closed(); }
    void process_io() override {
        if (!_dead) _inner.process_io();
    }
    bool has_frame() const override { return !_dead && _inner.has_frame(); }
    QString take_frame() override { return _dead ? QString() : _inner.take_frame(); }
    void send_text(const QString& frame) override {
        if (!_dead) _inner.send_text(frame);
    }
    void close_and_drop(int code, const QString& reason) override {
        _dead = false;
        _inner.close_and_drop(code, reason);
    }
    void cut() {
        _unplugged = _dead = true;
        _inner.close_and_drop(4000, QStringLiteral("cut"));
    }
    void plug() { _unplugged = false; }

private:
    WebSocketTransport _inner;
    bool _unplugged = false;
    bool _dead = false;
};

struct NoRouter : ScreenRouter {
    void switch_to(OnlineScreen, SwitchTiming) override {}
};

struct Client {
    Client(const QString& cfg, quint16 port)
        : auth(cfg), cable(new CuttableTransport),
          net(auth, make_endpoint_config(BuildKind::desktop, {QStringLiteral("127.0.0.1"), port}),
              std::unique_ptr<ChannelTransport>(cable)),
          state(auth, net) {
        state.set_router(&router);
    }
    Auth auth;
    CuttableTransport* cable; // owned by net
    NetworkClient net;
    GameState state;
    NoRouter router;

    QJsonObject engine() const { return state.engine(); }
    // The game document's player record of a seat, as this client holds it.
    QJsonObject player(int seat) const {
        for (const QJsonValue& v : state.game().value("players").toArray())
            if (v.toObject().value("seat").toInt(-1) == seat) return v.toObject();
        return {};
    }
};

} // namespace

class TestSeatHold : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    std::shared_ptr<qint64> _now;
    std::unique_ptr<vorta::server::ServerApp> _server;
    std::unique_ptr<Client> _c[2];
    QString _game;

    // Runs both clients' frames (each as 16 ms of the program's time) until `pred` holds.
    bool until(const std::function<bool()>& pred) {
        return QTest::qWaitFor(
            [&] {
                for (auto& c : _c)
                    if (c) c->net.update(0.016);
                return pred();
            },
            10000);
    }
    QJsonObject call(Client& c, const QString& method, const QString& path,
                     const QJsonObject& body = {}) {
        std::optional<QJsonObject> result;
        c.net.rest(method, path, body, nullptr, [&](const QJsonObject& r) { result = r; });
        if (!until([&] { return result.has_value(); })) return {{"error", "timeout"}};
        return *result;
    }
    // Moves the server's clock on and lets its timers and bots act.
    void pass(qint64 ms) {
        *_now += ms;
        _server->lobby().advance_games();
    }
    qint64 game_version() const { return _server->games().find(_game)->version; }
    // The seat on turn and whether a bot stands in at seat 0, as the server holds them.
    int turn_now() const {
        const auto& games = _server->games();
        return QJsonDocument::fromJson(games.view_text_for(*games.find(_game), QString()))
            .object()
            .value("currentTurnSeat")
            .toInt(-1);
    }
    bool stand_in_now() const {
        return (*_server->games().seats_of(*_server->games().find(_game)))[0].stand_in;
    }
    bool holds_current(const Client& c) const {
        return c.state.game().value("version").toInteger() == game_version();
    }

private slots:
    void init() {
        _now = std::make_shared<qint64>(START_MS);
        vorta::server::ServerConfig config;
        config.port = 0;
        static int run = 0;
        const QString folder = QStringLiteral("run-%1").arg(++run);
        config.data_dir = _dir.filePath(folder);
        config.passwords.ops = 1;
        config.passwords.mem_bytes = 8 * 1024;
        config.clock = [now = _now] { return *now; };
        config.game_seeds = [] { return quint64{11}; };
        config.engine_timers = false;
        config.seat_hold_ms = HOLD_MS;
        _server = std::make_unique<vorta::server::ServerApp>(config);
        QVERIFY2(_server->start(), qPrintable(_server->error()));

        const char* names[] = {"ayse", "mehmet"};
        for (int i = 0; i < 2; ++i) {
            _c[i] = std::make_unique<Client>(
                _dir.filePath(QStringLiteral("%1-%2.cfg").arg(folder, names[i])), _server->port());
            const QString name = QString::fromLatin1(names[i]);
            const QJsonObject up = call(*_c[i], "POST", endpoints::auth_signup(),
                                        {{"username", name},
                                         {"email", name + "@example.org"},
                                         {"password", "gizli-parola-1"}});
            QVERIFY2(!is_failure(up), qPrintable(failure_text(up)));
            _c[i]->auth.login_as(up.value("token").toString(), up.value("user").toObject());
            _c[i]->net.connect_socket();
        }
        const QJsonObject created =
            call(*_c[0], "POST", endpoints::tables(),
                 {{"setCount", 2}, {"minMoveTime", 30}, {"minBaraj", 71}, {"capacity", 2}});
        QVERIFY2(!is_failure(created), qPrintable(failure_text(created)));
        const QString table = TableDoc{created.value("table").toObject()}.id();
        const QJsonObject joined =
            call(*_c[1], "POST", endpoints::table(table) + QStringLiteral("/join"));
        QVERIFY2(!is_failure(joined), qPrintable(failure_text(joined)));
        _game = joined.value("table").toObject().value("currentGame").toString();
        QVERIFY(!_game.isEmpty());
        for (auto& c : _c)
            c->net.emit_event("game:join", {{"gameId", _game}});
        QVERIFY(until([&] { return holds_current(*_c[0]) && holds_current(*_c[1]); }));
        QCOMPARE(_c[0]->state.my_seat(), 0);
        QCOMPARE(_c[1]->state.my_seat(), 1);
    }
    void cleanup() {
        for (auto& c : _c)
            c.reset();
        _server.reset();
    }

    void drop_and_come_back_within_the_hold() {
        Client& a = *_c[0];
        Client& b = *_c[1];
        a.cable->cut();
        // The other person sees the seat marked, with the end of its hold.
        QVERIFY(until([&] { return b.player(0).value("away").toBool(); }));
        QCOMPARE(b.player(0).value("holdUntil").toInteger(), *_now + HOLD_MS);
        QVERIFY(!b.player(0).value("standIn").toBool());
        QVERIFY(a.net.connection_down()); // what the own screen shows while it reconnects

        // The game goes on meanwhile: the seat's turn runs out on its timer.
        pass(60'000);
        QVERIFY(until([&] { return holds_current(b); }));
        QVERIFY(!holds_current(a));
        QVERIFY(b.player(0).value("away").toBool());

        a.cable->plug();
        QVERIFY(until([&] { return !b.player(0).value("away").toBool(); }));
        // Back, the own client holds the state as it is now, and the mark is gone for both.
        QVERIFY(until([&] { return holds_current(a) && !a.net.connection_down(); }));
        QVERIFY(!a.player(0).contains("away"));
        QVERIFY(!a.player(0).contains("holdUntil"));
        pass(HOLD_MS);
        QVERIFY(until([&] { return holds_current(b); }));
        QVERIFY(!b.player(0).contains("standIn")); // the hold of the first drop is over
    }

    // A second connection of the same sign-in (a reconnect that overlaps the old socket the
    // server has not seen die yet) keeps the seat: only the last one's going marks it.
    void the_last_connection_to_go_marks_the_seat() {
        Client& a = *_c[0];
        Client second(_dir.filePath(QStringLiteral("second.cfg")), _server->port());
        second.auth.login_as(a.auth.token(), a.auth.user_record().raw);
        second.net.connect_socket();
        second.net.emit_event("game:join", {{"gameId", _game}});
        QVERIFY(until([&] {
            second.net.update(0.016);
            return holds_current(second);
        }));
        const auto away = [&] {
            return (*_server->games().seats_of(*_server->games().find(_game)))[0].away_until > 0;
        };
        QCOMPARE(_server->hub().connection_count(), 3);
        a.cable->cut();
        QVERIFY(until([&] { return _server->hub().connection_count() == 2; }));
        QVERIFY(!away());
        second.cable->cut();
        QVERIFY(until([&] { return _c[1]->player(0).value("away").toBool(); }));
        QVERIFY(away());
    }

    void drop_past_the_hold_a_bot_plays_then_the_seat_is_back() {
        Client& a = *_c[0];
        Client& b = *_c[1];
        a.cable->cut();
        QVERIFY(until([&] { return b.player(0).value("away").toBool(); }));
        pass(HOLD_MS);
        QVERIFY(until([&] { return b.player(0).value("standIn").toBool(); }));
        QVERIFY(!b.player(0).contains("holdUntil"));
        QCOMPARE(_server->games().seat_of(*_server->games().find(_game), a.auth.user_record().id()),
                 0); // the seat is still the person's, only played by a bot
        // The bot plays the seat's turns: a turn of seat 0 carries no timer.
        for (int step = 0; step < 400 && turn_now() != 0; ++step)
            pass(1000);
        QVERIFY(until([&] { return holds_current(b); }));
        QCOMPARE(b.engine().value("currentTurnSeat").toInt(), 0);
        QCOMPARE(b.engine().value("turnDeadline").toInteger(), 0);

        a.cable->plug();
        QVERIFY(until([&] { return !b.player(0).value("away").toBool(); }));
        QVERIFY(until([&] { return holds_current(a); }));
        // The seat is the person's again from their next turn, with its timer.
        for (int step = 0; step < 400 && stand_in_now(); ++step)
            pass(1000);
        for (int step = 0; step < 400 && turn_now() != 0; ++step)
            pass(1000);
        QVERIFY(until([&] { return holds_current(a); }));
        QVERIFY(!a.player(0).contains("standIn"));
        QCOMPARE(a.engine().value("currentTurnSeat").toInt(), 0);
        QVERIFY(a.engine().value("turnDeadline").toInteger() > *_now);
        bool moved = false;
        a.state.send_move("DKAL", {}, nullptr,
                          [&](const QJsonObject& r) { moved = !is_failure(r); });
        QVERIFY(until([&] { return moved; }));
    }

    void both_drop_data() {
        QTest::addColumn<bool>("one_back");
        QTest::newRow("nobody comes back: the game ends") << false;
        QTest::newRow("one comes back: the game goes on") << true;
    }
    void both_drop() {
        QFETCH(bool, one_back);
        for (auto& c : _c)
            c->cable->cut();
        QVERIFY(until([&] {
            const auto* seats = _server->games().seats_of(*_server->games().find(_game));
            return seats && (*seats)[0].away_until > 0 && (*seats)[1].away_until > 0;
        }));
        pass(HOLD_MS);
        // Nobody is left to watch: the game waits for its people instead of letting bots
        // play it out.
        const qint64 waiting = game_version();
        pass(vorta::engine::EMPTY_TABLE_WAIT_MS - 1);
        QCOMPARE(game_version(), waiting);
        QCOMPARE(_server->games().find(_game)->status, QStringLiteral("playing"));
        if (!one_back) {
            pass(1);
            QCOMPARE(_server->games().find(_game)->status, QStringLiteral("finished"));
            const QJsonObject t =
                call(*_c[0], "GET", endpoints::table(_server->games().find(_game)->table_id));
            QCOMPARE(t.value("table").toObject().value("status").toString(),
                     QStringLiteral("finished"));
            return;
        }
        Client& b = *_c[1];
        b.cable->plug();
        QVERIFY(until([&] { return holds_current(b) && !b.player(1).contains("away"); }));
        QVERIFY(b.player(0).value("standIn").toBool());
        QCOMPARE(b.engine().value("phase").toString(), QStringLiteral("playing"));
        // It moves again from the return on.
        const qint64 back = game_version();
        pass(60'000);
        QVERIFY(game_version() > back);
    }
};

QTEST_GUILESS_MAIN(TestSeatHold)
#include "test_seat_hold.moc"
