// Server requests against an HTTP server on loopback.

#include "client/services/auth.h"
#include "client/services/channel_transport.h"
#include "client/services/network_client.h"
#include "http_test_server.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace vorta::services;
using vorta::test::HttpReply;
using vorta::test::HttpTestServer;

namespace {
QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class TestRequests : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    struct Fixture {
        explicit Fixture(const QString& cfg, const QString& base)
            : auth(cfg), net(auth, config(base), std::make_unique<MemoryTransport>()) {}
        static EndpointConfig config(const QString& base) {
            EndpointConfig c;
            c.base_url = base;
            return c;
        }
        Auth auth;
        NetworkClient net;
    };

    QString cfg() const { return _dir.filePath(QStringLiteral("auth.cfg")); }

    // Sends one request and waits for its single result.
    static QJsonObject run(NetworkClient& net, const QString& method, const QString& path,
                           const QJsonObject& body = {}) {
        std::optional<QJsonObject> result;
        int calls = 0;
        net.rest(method, path, body, nullptr, [&](const QJsonObject& r) {
            result = r;
            ++calls;
        });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000)) return {{"timeout", true}};
        QCoreApplication::processEvents();
        return calls == 1 ? *result : QJsonObject{{"calls", calls}};
    }

private slots:
    void init() { QFile::remove(cfg()); }

    void replies_become_result_records_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("200 json") << 200 << QByteArray(R"({"tables":[]})")
                                  << QByteArray("application/json") << obj(R"({"tables":[]})");
        QTest::newRow("400 json without error")
            << 400 << QByteArray(R"({"x":1})") << QByteArray("application/json")
            << obj(R"({"error":"err","code":400})");
        QTest::newRow("403 json with error")
            << 403 << QByteArray(R"({"error":"Yasak"})") << QByteArray("application/json")
            << obj(R"({"error":"Yasak","code":403})");
        QTest::newRow("502 html page")
            << 502 << QByteArray("<h1>502</h1>") << QByteArray("text/html")
            << obj(R"({"error":"bad-json","raw":"<h1>502</h1>","code":502})");
        QTest::newRow("200 empty body") << 200 << QByteArray() << QByteArray("application/json")
                                        << obj(R"({"error":"bad-json","raw":"","code":200})");
    }
    void replies_become_result_records() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QJsonObject, expected);
        HttpTestServer server;
        server.canned("/api/x", {status, body, type});
        Fixture f(cfg(), server.base_url());
        QCOMPARE(run(f.net, "GET", "/api/x"), expected);
        QCOMPARE(f.net.requests_in_flight(), 0);
    }

    void refused_connection_is_bad_json_with_code_0() {
        quint16 port;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        Fixture f(cfg(), QStringLiteral("http://127.0.0.1:%1").arg(port));
        QCOMPARE(run(f.net, "GET", "/health"), obj(R"({"error":"bad-json","raw":"","code":0})"));
    }

    // A server that takes the connection and then says nothing: without a limit the
    // request would stay out for good, and with it the screen's refresh guard.
    void a_request_nobody_answers_ends_at_the_time_limit() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        std::vector<QTcpSocket*> held;
        connect(&silent, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* s = silent.nextPendingConnection())
                held.push_back(s);
        });
        Fixture f(cfg(), QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        QCOMPARE(f.net.time_limit_ms(), NetworkClient::default_time_limit_ms);
        f.net.set_time_limit_ms(300);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(run(f.net, "POST", "/api/tables", obj(R"({"capacity":4})")),
                 obj(R"({"error":"bad-json","raw":"","code":0})"));
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(!held.empty()); // it was accepted, not refused
        QCOMPARE(f.net.requests_in_flight(), 0);
    }

    void unstartable_request_is_a_connection_error() {
        Fixture f(cfg(), QStringLiteral("nosuchscheme://127.0.0.1:1"));
        const QJsonObject r = run(f.net, "GET", "/health");
        QVERIFY2(r.value("error").toString().startsWith(QStringLiteral("Bağlantı hatası (")),
                 qPrintable(r.value("error").toString()));
        QVERIFY(!r.value("error").toString().contains(QStringLiteral("(0)")));
        Fixture g(cfg(), QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(run(g.net, "PATCH", "/health")
                    .value("error")
                    .toString()
                    .startsWith(QStringLiteral("Bağlantı hatası (")));
    }

    void headers_and_bodies_data() {
        QTest::addColumn<bool>("signed_in");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QByteArray>("sent_body");
        QTest::newRow("signed out GET") << false << "GET" << QJsonObject{} << QByteArray();
        QTest::newRow("signed in GET") << true << "GET" << QJsonObject{} << QByteArray();
        QTest::newRow("empty POST sends no body")
            << true << "POST" << QJsonObject{} << QByteArray();
        QTest::newRow("POST with fields") << false << "POST" << obj(R"({"password":" a b "})")
                                          << QByteArray(R"({"password":" a b "})");
        QTest::newRow("PUT with fields") << true << "PUT" << obj(R"({"maxOpenTables":5})")
                                         << QByteArray(R"({"maxOpenTables":5})");
        QTest::newRow("DELETE") << true << "DELETE" << QJsonObject{} << QByteArray();
    }
    void headers_and_bodies() {
        QFETCH(bool, signed_in);
        QFETCH(QString, method);
        QFETCH(QJsonObject, body);
        QFETCH(QByteArray, sent_body);
        HttpTestServer server;
        server.canned("/api/tables/t%2F1", {200, "{}"});
        Fixture f(cfg(), server.base_url());
        if (signed_in) f.auth.login_as(QStringLiteral("tok-ü"), {{"id", "u"}});
        QCOMPARE(run(f.net, method, QStringLiteral("/api/tables/t%2F1"), body), QJsonObject{});
        QCOMPARE(server.requests().size(), size_t(1));
        const auto& req = server.requests()[0];
        QCOMPARE(req.method, method.toLatin1());
        QCOMPARE(req.target, QByteArray("/api/tables/t%2F1"));
        QCOMPARE(req.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(req.has_header("authorization"), signed_in);
        if (signed_in)
            QCOMPARE(req.headers.value("authorization"), QByteArray("Bearer tok-\xc3\xbc"));
        QCOMPARE(req.body, sent_body);
        QVERIFY(req.headers.value("content-length", "0") == QByteArray::number(sent_body.size()));
    }

    void the_shorthands_use_their_methods() {
        HttpTestServer server;
        for (const char* p : {"/g", "/p", "/p2", "/u", "/d"})
            server.canned(p, {200, "{}"});
        Fixture f(cfg(), server.base_url());
        int done = 0;
        auto count = [&](const QJsonObject&) { ++done; };
        f.net.get_("/g", nullptr, count);
        f.net.post("/p", {{"a", 1}}, nullptr, count);
        f.net.post("/p2", nullptr, count);
        f.net.put_("/u", {{"a", 1}}, nullptr, count);
        f.net.del_("/d", nullptr, count);
        QTRY_COMPARE(done, 5);
        QMap<QByteArray, QByteArray> methods;
        for (const auto& r : server.requests())
            methods[r.target] = r.method;
        QCOMPARE(methods.value("/g"), QByteArray("GET"));
        QCOMPARE(methods.value("/p"), QByteArray("POST"));
        QCOMPARE(methods.value("/p2"), QByteArray("POST"));
        QCOMPARE(methods.value("/u"), QByteArray("PUT"));
        QCOMPARE(methods.value("/d"), QByteArray("DELETE"));
    }

    void replies_in_reverse_order_reach_their_own_callers() {
        HttpTestServer server;
        QSignalSpy arrived(&server, &HttpTestServer::request_arrived);
        Fixture f(cfg(), server.base_url());
        QStringList order;
        QJsonObject first, second;
        f.net.get_("/one", nullptr, [&](const QJsonObject& r) {
            first = r;
            order << "one";
        });
        f.net.get_("/two", nullptr, [&](const QJsonObject& r) {
            second = r;
            order << "two";
        });
        QTRY_COMPARE(arrived.count(), 2);
        QCOMPARE(f.net.requests_in_flight(), 2);
        const int one = server.requests()[0].target == "/one" ? 0 : 1;
        server.answer(1 - one, {200, R"({"n":2})"});
        QTRY_COMPARE(order.size(), 1);
        server.answer(one, {200, R"({"n":1})"});
        QTRY_COMPARE(order.size(), 2);
        QCOMPARE(order, (QStringList{"two", "one"}));
        QCOMPARE(first, obj(R"({"n":1})"));
        QCOMPARE(second, obj(R"({"n":2})"));
    }

    void a_reply_after_its_screen_is_gone_is_dropped() {
        HttpTestServer server;
        QSignalSpy arrived(&server, &HttpTestServer::request_arrived);
        Fixture f(cfg(), server.base_url());
        auto* screen = new QObject;
        bool called = false;
        f.net.get_("/slow", screen, [&](const QJsonObject&) { called = true; });
        // A second request, without a screen, tells us when the replies have been handled.
        bool other = false;
        f.net.get_("/other", nullptr, [&](const QJsonObject&) { other = true; });
        QTRY_COMPARE(arrived.count(), 2);
        delete screen;
        server.answer(0, {200, "{}"});
        server.answer(1, {200, "{}"});
        QTRY_VERIFY(other);
        QTRY_COMPARE(f.net.requests_in_flight(), 0);
        QVERIFY(!called);
    }

    void a_start_failure_also_skips_a_gone_screen() {
        Fixture f(cfg(), QStringLiteral("http://127.0.0.1:1"));
        auto* screen = new QObject;
        bool called = false;
        f.net.rest("BREW", "/x", {}, screen, [&](const QJsonObject&) { called = true; });
        QVERIFY(!called); // never from inside the call
        delete screen;
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestRequests)
#include "test_requests.moc"
