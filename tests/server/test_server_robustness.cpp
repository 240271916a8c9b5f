// Bad input of every kind leaves the server answering everybody else correctly.

#include "server_fixture.h"
#include "server_test_main.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

// Every test starts a server of its own and talks to it as a client would, through request
// helpers, plain TCP sockets for bytes no well-formed client would send, or WsPeer websockets.
// Each sends its input first and judges the outcome by the status, by whether the socket stays
// open, and by what a second request or a second user's socket still gets. The slots ending in
// _data supply rows, and Qt Test runs the slot of the same name once per row. The server shares
// the thread with the test, so a wait for it has to keep the event loop turning.
class TestServerRobustness : public QObject {
    Q_OBJECT
private slots:
    void bad_input_leaves_the_server_answering();
    void garbage_frames_data();
    void garbage_frames();
    void oversized_or_binary_frame_closes_only_that_socket_data();
    void oversized_or_binary_frame_closes_only_that_socket();
    void head_is_told_the_length_of_get();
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
    // One byte over the limit, so this also fails if the bound is moved up by a single byte.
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
    // Keeps the connections open until the test ends. A socket destroyed at the end of each round
    // would hang up, and the later requests would no longer run beside half-finished ones.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const QByteArray& g : garbage) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, s.port());
        QVERIFY(socket->waitForConnected(5000));
        socket->write(g);
        // Pushes the bytes out at once, since no event loop runs inside this loop to do it. What
        // these sockets get back is not checked; only the requests further down count.
        socket->flush();
        sockets.push_back(std::move(socket));
    }
    // a declared length over the limit is answered before the body comes
    QTcpSocket declared;
    declared.connectToHost(QHostAddress::LocalHost, s.port());
    QVERIFY(declared.waitForConnected(5000));
    declared.write("POST /api/tables HTTP/1.1\r\nHost: x\r\nContent-Length: 900000\r\n\r\n");
    // Turns the event loop until something arrives, which the server needs in order to answer. A
    // closed connection ends the wait too, and an answer received before the close can still be
    // read.
    QTRY_VERIFY(declared.bytesAvailable() > 0 ||
                declared.state() != QAbstractSocket::ConnectedState);
    QVERIFY(declared.readAll().startsWith("HTTP/1.1 413"));

    // everybody else is still served correctly
    QCOMPARE(s.request("GET", "/health").status, 200);
    const Reply ok = s.request("POST", base, {{"capacity", 2}}, ali.token);
    QCOMPARE(ok.status, 200);
    // Exactly one table: the one just created. Had any of the refused bodies above created a table
    // as well, the count would be higher.
    QCOMPARE(s.request("GET", base, {}, ali.token).json.value("tables").toArray().size(), 1);
    QCOMPARE(s.request("GET", "/nowhere", {}, ali.token).status, 404);
    // A known path with a method it does not take gives 405, while the unknown path above gives
    // 404.
    QCOMPARE(s.request("PATCH", base, {}, ali.token).status, 405);
}

namespace {

// One request on a connection of its own; the whole answer as it came, once the server has
// closed the connection. The server runs on this thread, so the wait keeps its loop turning.
QByteArray exchange(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The connection is not up yet at this point; the socket keeps the bytes and sends them once
    // it is.
    socket.write(request);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    // The request has to ask for the connection to be closed. If the server keeps it open, the
    // loop runs the full five seconds and returns what has come by then.
    while (clock.elapsed() < 5000) {
        QTest::qWait(5);
        got += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState) break;
    }
    return got + socket.readAll();
}

// Looks only at the part before the blank line, so text in a body cannot pass for a header. The
// name matches in either case, and the first match wins. For "Content-Length: 15\r" the name has
// 14 characters, so mid(15) leaves " 15\r" and trimming gives "15". A missing header gives an
// empty value.
QByteArray header_value(const QByteArray& answer, const QByteArray& name) {
    for (const QByteArray& line : answer.left(answer.indexOf("\r\n\r\n")).split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

} // namespace

void TestServerRobustness::head_is_told_the_length_of_get() {
    TestServer s;
    QVERIFY(s.start());
    const QByteArray ask = " /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const QByteArray get = exchange(s.port(), "GET" + ask);
    const QByteArray head = exchange(s.port(), "HEAD" + ask);
    QVERIFY2(get.startsWith("HTTP/1.1 200"), get.left(200).constData());
    QVERIFY2(head.startsWith("HTTP/1.1 200"), head.left(200).constData());
    const QByteArray length = header_value(get, "Content-Length");
    // A missing header converts to 0 and would otherwise let two empty values compare equal below.
    // More than 2 also rules out a bare "{}" as the body.
    QVERIFY(length.toInt() > 2);
    QCOMPARE(header_value(head, "Content-Length"), length);
    // exchange() reads until the server closes, so a body sent after the headers would show up
    // here.
    QVERIFY(head.endsWith("\r\n\r\n")); // no body
}

// Frames a broken or hostile client may send. The sender's socket either carries on (it
// still gets answers) or is closed; nobody else notices either way.
void TestServerRobustness::garbage_frames_data() {
    // After the Engine.IO digit 4 comes a Socket.IO packet type: "42" starts an event, "43" an
    // acknowledgement, "45" a binary event. The rows break such packets at different depths: no
    // payload, text that is not JSON, JSON of the wrong shape, unknown events, wrong argument
    // types, an acknowledgement number of twenty digits, and a binary event without its attachment
    // count.
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("closes");
    const QStringList survivable = {
        "",
        "9",
        "4",
        "4x",
        "42",
        "42not json",
        "42[]",
        "42[1]",
        "42{\"a\":1}",
        "42[\"lobby:join\",5]",
        "42[\"no:such:event\",{}]",
        "42[\"table:join\",{\"tableId\":{\"$ne\":1}}]",
        "42[\"game:chat\",{\"gameId\":[],\"text\":null}]",
        "4299999999999999999999[\"lobby:join\"]",
        "43[]",
        "44{}",
        "45-[\"x\",{\"_placeholder\":true,\"num\":0}]",
        "5",
        "6",
        "40/admin,",
        "3",
        QString(QChar(0)) + QChar(0xfffd) + QStringLiteral("\\u0000"),
        "42[\"" + QString(5000, u'x') + "\"]",
    };
    // The frame names its row, cut to 40 characters so that the one with 5000 letters stays
    // readable in the log.
    for (const QString& f : survivable)
        QTest::newRow(qPrintable(f.left(40).toHtmlEscaped())) << f << false;
    QTest::newRow("engine.io close") << "1" << true;
}

void TestServerRobustness::garbage_frames() {
    QFETCH(QString, frame);
    QFETCH(bool, closes);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    WsPeer sender;
    WsPeer other;
    QVERIFY(sender.open(s.ws_url(ali.token)));
    QVERIFY(other.open(s.ws_url(veli.token)));
    // Joined before the bad frame is sent, so that the lobby update caused by the new table below
    // has a listener.
    QVERIFY(other.emit_with_ack(QStringLiteral("lobby:join")));
    sender.send(frame);
    if (closes) {
        QVERIFY(sender.wait_closed());
    } else {
        // Sent after the bad frame on the same socket, so an acknowledgement shows that the server
        // got past that frame and still handles events from this sender.
        const auto ack = sender.emit_with_ack(QStringLiteral("lobby:join"));
        QVERIFY(ack);
        QCOMPARE(ack->value("ok").toBool(), true);
    }
    // the other socket and the HTTP side go on as before
    const QString table = s.create_table(veli);
    QVERIFY(!table.isEmpty());
    QVERIFY(other.wait_event(QStringLiteral("lobby:update")));
    QCOMPARE(s.request("GET", "/api/tables", {}, veli.token).status, 200);
}

void TestServerRobustness::oversized_or_binary_frame_closes_only_that_socket_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<bool>("closes");
    // Taken from the default configuration, so the rows move along if the limit changes. The first
    // two rows fix the edge: max bytes pass, max + 1 do not.
    const int max = HubConfig().max_payload;
    QTest::newRow("text at the limit") << max << false << false;
    QTest::newRow("text one over") << max + 1 << false << true;
    QTest::newRow("text far over") << 4 * max << false << true;
    // Small, so it is the kind of frame and not its length that closes the socket. The text frame
    // is built for this row too, and 16 is the least it can be: 13 characters before the letters
    // and 3 after leave room for none.
    QTest::newRow("binary") << 16 << true << true;
}

void TestServerRobustness::oversized_or_binary_frame_closes_only_that_socket() {
    QFETCH(int, size);
    QFETCH(bool, binary);
    QFETCH(bool, closes);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    WsPeer sender;
    WsPeer other;
    QVERIFY(sender.open(s.ws_url(ali.token)));
    QVERIFY(other.open(s.ws_url(veli.token)));
    // a chat event of exactly `size` bytes: the server reads it whole or refuses it whole
    const QString head = QStringLiteral("42[\"x\",{\"t\":\"");
    const QString tail = QStringLiteral("\"}]");
    const QString frame = head + QString(size - head.size() - tail.size(), u'a') + tail;
    // The limit counts bytes, the string counts characters. They agree here because the frame is
    // pure ASCII.
    QCOMPARE(frame.toUtf8().size(), size);
    if (binary)
        sender.socket().sendBinaryMessage(QByteArray(size, '\x01'));
    else
        sender.send(frame);
    if (closes) {
        QVERIFY(sender.wait_closed());
    } else {
        // The event "x" itself gets no check; the acknowledgement of a later event shows that the
        // full-sized frame did not end the connection.
        QVERIFY(sender.emit_with_ack(QStringLiteral("lobby:join")));
    }
    const auto ack = other.emit_with_ack(QStringLiteral("lobby:join"));
    QVERIFY(ack && ack->value("ok").toBool());
    // The acknowledgement answers a request, while this is an event of its own, so both kinds of
    // message still reach the other socket.
    QVERIFY(other.wait_event(QStringLiteral("presence:update")));
}

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included below, after
// the class is complete.
VORTA_SERVER_TEST_MAIN(TestServerRobustness)
#include "test_server_robustness.moc"
