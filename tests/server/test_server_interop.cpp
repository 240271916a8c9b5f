// The real socket.io-client from npm against the server: the proof that the server speaks the
// protocol, not just our own reading of it. The client script prints what it sees, one JSON
// line per event (tests/server/interop/socketio_client.js).

#include "npm_peers.h"
#include "server_fixture.h"
#include "server_test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

class NodeClient {
public:
    NodeClient(const TestServer& s, const QString& token, const QString& table_id) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NODE_PATH"), vorta::testing::npm_peer_modules());
        _process.setProcessEnvironment(env);
        const QString script = qEnvironmentVariable("VORTA_SOURCE_DIR") +
                               QStringLiteral("/tests/server/interop/socketio_client.js");
        _process.start(
            vorta::testing::node_binary(),
            {script, QStringLiteral("http://127.0.0.1:%1").arg(s.port()), token, table_id});
    }
    ~NodeClient() {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(3000)) _process.kill();
        _process.waitForFinished(1000);
    }

    // The next line for `event` not handed out before; waits while the server runs in this thread.
    std::optional<QJsonObject> wait(const QString& event, int timeout_ms = 10000) {
        std::optional<QJsonObject> found;
        (void)QTest::qWaitFor(
            [&] {
                read_lines();
                int seen = 0;
                for (const QJsonObject& line : _lines) {
                    if (line.value(QStringLiteral("event")).toString() != event) continue;
                    if (seen++ == _consumed.value(event)) {
                        found = line.value(QStringLiteral("payload")).toObject();
                        _consumed[event] = seen;
                        return true;
                    }
                }
                return _process.state() == QProcess::NotRunning && !_process.bytesAvailable();
            },
            timeout_ms);
        if (!found) {
            qWarning().noquote() << "node said:" << _raw << _process.readAllStandardError();
            return std::nullopt;
        }
        return found;
    }
    bool seen(const QString& event) const {
        for (const QJsonObject& l : _lines)
            if (l.value(QStringLiteral("event")).toString() == event) return true;
        return false;
    }

private:
    void read_lines() {
        while (_process.canReadLine()) {
            const QByteArray line = _process.readLine();
            _raw += line;
            _lines.append(QJsonDocument::fromJson(line).object());
        }
    }
    QProcess _process;
    QList<QJsonObject> _lines;
    QHash<QString, int> _consumed; // per event, how many lines wait() has handed out
    QByteArray _raw;
};

} // namespace

class TestServerInterop : public QObject {
    Q_OBJECT
private slots:
    void init() { VORTA_NEED_NPM_PEERS(); }
    void lobby_table_and_forced_logout();
    void unknown_token_is_refused();
};

void TestServerInterop::lobby_table_and_forced_logout() {
    TestServer s([](ServerConfig& c) {
        // quick heartbeats, so that the client's answers are seen to keep it connected
        c.hub.ping_interval_ms = 50;
        c.hub.ping_timeout_ms = 200;
    });
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const QString table = s.create_table(ali, 3);
    NodeClient client(s, ali.token, table);

    QVERIFY(client.wait(QStringLiteral("connect")));
    const auto ack = client.wait(QStringLiteral("ack"));
    QVERIFY(ack);
    QCOMPARE(ack->value("ok").toBool(), true);
    const auto presence = client.wait(QStringLiteral("presence:update"));
    QVERIFY(presence);
    const QJsonArray users = presence->value("users").toArray();
    QCOMPARE(users.size(), 1);
    QCOMPARE(users[0].toObject().value("username").toString(), QStringLiteral("ali"));
    QCOMPARE(users[0].toObject().value("at").toString(), QStringLiteral("table"));

    const auto state = client.wait(QStringLiteral("table:state"));
    QVERIFY(state);
    QCOMPARE(id_of(state->value("table").toObject()), table);
    // a change pushes the same document the request answers with
    const Reply bot = s.request("POST", "/api/tables/" + table + "/ai", {}, ali.token);
    QCOMPARE(bot.status, 200);
    const auto pushed = client.wait(QStringLiteral("table:state"));
    QVERIFY(pushed);
    QCOMPARE(pushed->value("table").toObject(), table_of(bot));
    QVERIFY(client.wait(QStringLiteral("lobby:update")));

    // pinged well past the timeout, and still connected: the client's pongs are understood
    for (int count = 0; count < 5;) {
        const auto ping = client.wait(QStringLiteral("ping"));
        QVERIFY(ping);
        count = ping->value("count").toInt();
    }
    QVERIFY(!client.seen(QStringLiteral("disconnect")));

    s.log_in(QStringLiteral("ali"));
    const auto out = client.wait(QStringLiteral("force:logout"));
    QVERIFY(out);
    QVERIFY(!out->value("reason").toString().isEmpty());
    QVERIFY(client.wait(QStringLiteral("disconnect")));
}

void TestServerInterop::unknown_token_is_refused() {
    TestServer s;
    QVERIFY(s.start());
    NodeClient client(s, QStringLiteral("bm90LWEtdG9rZW4"), QString());
    const auto refused = client.wait(QStringLiteral("connect_error"));
    QVERIFY(refused);
    QVERIFY(!refused->value("message").toString().isEmpty());
    QVERIFY(!client.seen(QStringLiteral("connect")));
}

VORTA_SERVER_TEST_MAIN(TestServerInterop)
#include "test_server_interop.moc"
