// Bad input of every kind leaves the server answering everybody else correctly.

#include "server_fixture.h"

#include <QJsonArray>
#include <QTcpSocket>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

class TestServerRobustness : public QObject {
    Q_OBJECT
private slots:
    void bad_input_leaves_the_server_answering();
};

void TestServerRobustness::bad_input_leaves_the_server_answering() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const QString base = QStringLiteral("/api/tables");

    // bodies that are not JSON objects, and JSON of the wrong types
    for (const QByteArray& body :
         {QByteArray("{"), QByteArray("[1,2]"), QByteArray("\"text\""), QByteArray("null"),
          QByteArray("\xff\xfe"), QByteArray("{\"capacity\":{}}")}) {
        const Reply r = s.request_raw("POST", base, body, ali.token);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.error().isEmpty());
    }
    const Reply login =
        s.request_raw("POST", "/api/auth/login", "{\"emailOrUsername\":[],\"password\":1}");
    QCOMPARE(login.status, 400);

    // an oversized body is refused, whether it is declared or not
    const QByteArray big(max_body_bytes + 1, 'x');
    QCOMPARE(s.request_raw("POST", base, big, ali.token).status, 413);

    // raw garbage on its own connections
    const QList<QByteArray> garbage = {
        "GARBAGE\r\n\r\n",
        "GET / HTTP/9.9\r\n\r\n",
        "POST /api/tables HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n{",
        "POST /api/tables HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n",
        QByteArray(20000, 'A'),
        "GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\nHost: x\r\nUpgrade: "
        "websocket\r\n\r\n",
    };
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const QByteArray& g : garbage) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, s.port());
        QVERIFY(socket->waitForConnected(5000));
        socket->write(g);
        socket->flush();
        sockets.push_back(std::move(socket));
    }
    // a declared length over the limit is answered before the body comes
    QTcpSocket declared;
    declared.connectToHost(QHostAddress::LocalHost, s.port());
    QVERIFY(declared.waitForConnected(5000));
    declared.write("POST /api/tables HTTP/1.1\r\nHost: x\r\nContent-Length: 900000\r\n\r\n");
    QTRY_VERIFY(declared.bytesAvailable() > 0 ||
                declared.state() != QAbstractSocket::ConnectedState);
    QVERIFY(declared.readAll().startsWith("HTTP/1.1 413"));

    // everybody else is still served correctly
    QCOMPARE(s.request("GET", "/health").status, 200);
    const Reply ok = s.request("POST", base, {{"capacity", 2}}, ali.token);
    QCOMPARE(ok.status, 200);
    QCOMPARE(s.request("GET", base, {}, ali.token).json.value("tables").toArray().size(), 1);
    QCOMPARE(s.request("GET", "/nowhere", {}, ali.token).status, 404);
    QCOMPARE(s.request("PATCH", base, {}, ali.token).status, 405);
}

QTEST_GUILESS_MAIN(TestServerRobustness)
#include "test_server_robustness.moc"
