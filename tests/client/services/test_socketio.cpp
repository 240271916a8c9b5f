// Interop with the real socket.io server from npm: proof that the channel speaks the
// protocol, not just our reading of it.

#include "client/services/auth.h"
#include "client/services/game_state.h"
#include "client/services/network_client.h"
#include "support/npm_peers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vorta::services;

namespace {

const QString script = QStringLiteral(VORTA_SOCKETIO_SCRIPT);
// The space, plus, slash and non-ASCII letter are characters that careless URL or text encoding
// would change, so the token has to arrive intact to match the one given to the server.
const QString token = QStringLiteral("interop tok+en/ü");

// The node server as a child process, read line by line.
struct NodeServer {
    // With port 0 the system picks a free port, and port() learns it from the script's output. A
    // fixed port is passed when a restarted server has to be found at the old address.
    explicit NodeServer(int port, const QString& tok = token) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NODE_PATH"), vorta::testing::npm_peer_modules());
        process.setProcessEnvironment(env);
        // Errors go straight to the test's own error output, which leaves standard output to the
        // JSON lines parsed below.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            // A partly received line stays in the buffer until its end arrives, so a JSON object
            // is never parsed in halves.
            while (process.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(process.readLine()).object();
                lines.push_back(line);
            }
        });
        process.start(vorta::testing::node_binary(), {script, QString::number(port), tok});
    }
    // The process must end before the members go: lines is destroyed ahead of process, and the
    // output handler writes to it.
    ~NodeServer() { stop(); }
    // Killing gives the script no chance to say goodbye, so the client sees an abrupt loss.
    // Waiting for the exit matters because the next server takes over the same port. A second call
    // finds nothing running and returns.
    void stop() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(5000);
    }
    int count(const QString& ev) const {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const QJsonObject& l) { return l["ev"] == ev; }));
    }
    // Gives the first match in order of arrival, or nothing if the event has not been reported
    // yet.
    std::optional<QJsonObject> event(const QString& name) const {
        for (const QJsonObject& l : lines)
            if (l["ev"] == "event" && l["name"] == name) return l;
        return std::nullopt;
    }
    // Returns 0 until the listening line has been read, which the tests use as the sign to keep
    // waiting.
    int port() const {
        for (const QJsonObject& l : lines)
            if (l["ev"] == "listening") return l["port"].toInt();
        return 0;
    }
    QProcess process;
    std::vector<QJsonObject> lines;
};

// The declaration order of auth, net and state matters, as each is built from references to the
// ones before it. The sign-in happens here, so the token is in place before a test opens the
// socket.
struct Client {
    Client(const QString& cfg, int port) : auth(cfg), net(auth, config(port)), state(auth, net) {
        auth.login_as(token, {{"id", "me"}});
        clock.start();
    }
    static EndpointConfig config(int port) {
        return make_endpoint_config(BuildKind::desktop, {QStringLiteral("127.0.0.1"), port});
    }
    // The frame tick, with the real time that passed since the last frame.
    bool until(const std::function<bool()>& pred, int ms = 15000) {
        // qWaitFor runs the event loop between tries, so socket traffic and the server's output
        // both move on while frames tick. The condition is checked after each update, and false
        // means the time ran out.
        return QTest::qWaitFor(
            [&] {
                net.update(double(clock.restart()) / 1000.0);
                return pred();
            },
            ms);
    }
    Auth auth;
    NetworkClient net;
    GameState state;
    QElapsedTimer clock;
};

} // namespace

// The tests watch both ends: signal spies record what the client reports, and the server's printed
// lines show what really reached it.
class TestSocketIo : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    void init() { VORTA_NEED_NPM_PEERS(); }

    void talks_keeps_alive_and_comes_back_after_a_restart() {
        NodeServer server(0);
        QVERIFY(QTest::qWaitFor([&] { return server.port() != 0; }, 15000));
        // Kept because the second server must listen on the very port the client goes on retrying.
        const int port = server.port();
        Client client(_dir.filePath(QStringLiteral("auth.cfg")), port);
        QSignalSpy events(&client.net, &NetworkClient::event_received);
        QSignalSpy connected(&client.net, &NetworkClient::connected);
        QSignalSpy disconnected(&client.net, &NetworkClient::disconnected);

        client.net.connect_socket();
        client.net.emit_event("lobby:join"); // before the confirmation: queued
        QVERIFY(client.until([&] { return connected.count() == 1; }));
        QVERIFY(client.until([&] { return events.count() >= 2; }));
        QCOMPARE(events[0][0].toString(), QStringLiteral("welcome"));
        QCOMPARE(events[0][1].toJsonObject(),
                 (QJsonObject{{"n", 1}, {"text", QStringLiteral("hoş geldin")}}));
        QCOMPARE(events[1][0].toString(), QStringLiteral("lobby:update"));
        QCOMPARE(events[1][1].toJsonObject(), QJsonObject{});

        client.net.emit_event("game:chat",
                              {{"gameId", "g1"}, {"text", QStringLiteral("selam ğüş")}});
        QVERIFY(client.until([&] { return server.event("game:chat").has_value(); }));
        // Non-ASCII text is compared on the server's side here and on the client's side in the
        // welcome event, so both directions are covered.
        QCOMPARE(server.event("game:chat")->value("payload").toObject(),
                 (QJsonObject{{"gameId", "g1"}, {"text", QStringLiteral("selam ğüş")}}));
        QVERIFY(server.event("lobby:join").has_value());

        // Many of the server's heartbeats pass without a drop.
        QVERIFY(client.until([&] { return server.count("pong") >= 8; }));
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(server.count("disconnect"), 0);

        // The server goes away and comes back on the same port; the client finds it by
        // itself and joins its table room again.
        client.state.current_table_id = QStringLiteral("t1");
        server.stop();
        // Wait for the loss to be noticed before starting the new server, so that the second
        // connected signal can only belong to the new connection.
        QVERIFY(client.until([&] { return disconnected.count() == 1; }));
        NodeServer again(port);
        QVERIFY(client.until([&] { return connected.count() == 2; }, 20000));
        QVERIFY(client.until([&] { return again.event("table:join").has_value(); }));
        QCOMPARE(again.event("table:join")->value("payload").toObject(),
                 (QJsonObject{{"tableId", "t1"}}));
        // The new server starts with an empty list, so a lobby:join here would mean that the event
        // queued earlier had been sent a second time.
        QVERIFY(!again.event("lobby:join").has_value());
        QCOMPARE(disconnected.count(), 1);

        client.net.disconnect_socket();
        // Frames keep running after the call until the server itself reports the departure.
        QVERIFY(client.until([&] { return again.count("disconnect") == 1; }));
    }

    void a_refused_token_never_confirms() {
        NodeServer server(0, QStringLiteral("another token"));
        QVERIFY(QTest::qWaitFor([&] { return server.port() != 0; }, 15000));
        Client client(_dir.filePath(QStringLiteral("auth2.cfg")), server.port());
        QSignalSpy connected(&client.net, &NetworkClient::connected);
        client.net.connect_socket();
        QVERIFY(client.until([&] { return server.count("rejected") == 1; }));
        // Here running out of time is the success: half a second of further frames must bring no
        // confirmation after the rejection.
        QVERIFY(!client.until([&] { return connected.count() > 0; }, 500));
        QCOMPARE(server.count("connection"), 0);
    }
};

QTEST_GUILESS_MAIN(TestSocketIo)
#include "test_socketio.moc"
