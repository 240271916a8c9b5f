// The real socket.io-client from npm against the server: the proof that the server speaks the
// protocol, not just our own reading of it. The client script prints what it sees, one JSON
// line per event (tests/server/interop/socketio_client.js).
//
// With VORTA_INTEROP_THROUGH=cluster the same cases run against a cluster, as its clients
// meet it: haproxy in front of three vorta-server processes on one PostgreSQL and one Redis,
// so the socket, the requests and the sign-ins land on different processes.

#include "cluster_fixture.h"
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

bool through_cluster() {
    return qEnvironmentVariable("VORTA_INTEROP_THROUGH") == u"cluster";
}

// Where the client talks: a server in this program, or the proxy in front of a cluster.
class Target {
public:
    // Pings every `ping_ms`, given up `timeout_ms` later; 0 keeps the server's own settings.
    bool start(int ping_ms = 0, int timeout_ms = 0) {
        if (through_cluster()) {
            QStringList args;
            if (ping_ms > 0)
                args << "--ping-interval" << QString::number(ping_ms) << "--ping-timeout"
                     << QString::number(timeout_ms);
            _cluster = std::make_unique<ProxiedCluster>();
            return _cluster->start(3, args);
        }
        _server = std::make_unique<TestServer>([=](ServerConfig& c) {
            if (ping_ms == 0) return;
            c.hub.ping_interval_ms = ping_ms;
            c.hub.ping_timeout_ms = timeout_ms;
        });
        return _server->start();
    }
    quint16 port() const { return _cluster ? _cluster->port() : _server->port(); }
    Account sign_up(const QString& name) {
        return _cluster ? _cluster->sign_up(name) : _server->sign_up(name);
    }
    Account log_in(const QString& name) {
        return _cluster ? _cluster->log_in(name) : _server->log_in(name);
    }
    Reply request(const QByteArray& method, const QString& path, const QJsonObject& body,
                  const QString& token) {
        return _cluster ? _cluster->request(method, path, body, token)
                        : _server->request(method, path, body, token);
    }
    QString create_table(const Account& creator, int capacity) {
        return id_of(table_of(request("POST", QStringLiteral("/api/tables"),
                                      {{QStringLiteral("capacity"), capacity}}, creator.token)));
    }

private:
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<ProxiedCluster> _cluster;
};

class NodeClient {
public:
    NodeClient(const Target& s, const QString& token, const QString& table_id) {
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
    void initTestCase();
    void init() { VORTA_NEED_NPM_PEERS(); }
    void lobby_table_and_forced_logout();
    void unknown_token_is_refused();
};

void TestServerInterop::initTestCase() {
    if (!through_cluster()) return;
    const bool required = qEnvironmentVariable("VORTA_REQUIRE_PEERS") == u"1";
    if (!on_postgres()) QSKIP("a cluster runs on PostgreSQL only");
    if (!ScratchRedis::installed() || ScratchHaproxy::program().isEmpty()) {
        if (required) QFAIL("redis-server or haproxy is missing: run tools/setup");
        QSKIP("redis-server or haproxy is missing: run tools/setup");
    }
}

void TestServerInterop::lobby_table_and_forced_logout() {
    Target s;
    // quick heartbeats, so that the client's answers are seen to keep it connected
    QVERIFY(s.start(50, 200));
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
    Target s;
    QVERIFY(s.start());
    NodeClient client(s, QStringLiteral("bm90LWEtdG9rZW4"), QString());
    const auto refused = client.wait(QStringLiteral("connect_error"));
    QVERIFY(refused);
    QVERIFY(!refused->value("message").toString().isEmpty());
    QVERIFY(!client.seen(QStringLiteral("connect")));
}

VORTA_SERVER_TEST_MAIN(TestServerInterop)
#include "test_server_interop.moc"
