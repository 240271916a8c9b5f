// The realtime channel over a real WebSocket, against a scripted server on loopback.

#include "client/services/realtime_channel.h"
#include "client/services/websocket_transport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace vorta::services;

namespace {

// The "+" and "/" need percent-encoding in a query, so the connect test expects %2B and %2F. The
// leading "s3cr3t" has nothing to escape, so the search in cleanupTestCase matches the raw and the
// encoded form alike.
const QString token = QStringLiteral("s3cr3t+tok/en");

QStringList captured_messages;
// While installed, Qt's messages land in the list instead of being printed, so the whole run can
// be searched for the token at the end.
void capture(QtMsgType, const QMessageLogContext&, const QString& msg) {
    captured_messages << msg;
}

// Plays the server: records what each connection sends and sends what the test says.
struct ScriptedServer : QObject {
    ScriptedServer() : server(QStringLiteral("vorta-test"), QWebSocketServer::NonSecureMode) {
        // Port 0 lets the system pick a free one; url() reads the choice back.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = server.nextPendingConnection()) {
                // As children of this object the sockets are deleted in ~QObject, which runs after
                // the members are destroyed.
                s->setParent(this);
                // sockets, urls and received grow together, so one index fits all three. The
                // message handler keeps the index rather than a reference, because a later
                // emplace_back may move the lists in memory.
                const int index = static_cast<int>(sockets.size());
                sockets.emplace_back(s);
                urls << s->requestUrl();
                received.emplace_back();
                connect(s, &QWebSocket::textMessageReceived, this,
                        [this, index](const QString& m) { received[size_t(index)] << m; });
                connect(s, &QWebSocket::disconnected, this, [this, s] {
                    // Codes and reasons are appended in the order the connections end, not by
                    // connection index.
                    close_codes << int(s->closeCode());
                    close_reasons << s->closeReason();
                });
            }
        });
    }
    // The server's own sockets die with it after our members are gone; they must not
    // report their closing into those members.
    ~ScriptedServer() override {
        for (const QPointer<QWebSocket>& s : sockets)
            if (s) s->disconnect(this);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.io/?EIO=4&transport=websocket")
                        .arg(server.serverPort()));
    }
    QWebSocket* last() { return sockets.empty() ? nullptr : sockets.back().data(); }
    // Needs at least one accepted connection, since back() on an empty vector is undefined. After
    // a reconnect it is the new connection's list, which starts empty.
    QStringList& last_received() { return received.back(); }

    QWebSocketServer server;
    // QPointer turns null when a socket is deleted, which the destructor and last() rely on.
    std::vector<QPointer<QWebSocket>> sockets;
    std::vector<QStringList> received;
    QList<QUrl> urls;
    QList<int> close_codes;
    QStringList close_reasons;
};

struct Client {
    explicit Client(const QUrl& url)
        : channel(url, std::make_unique<WebSocketTransport>(), [] { return token; }),
          events(&channel, &RealtimeChannel::event_received),
          connected(&channel, &RealtimeChannel::connected),
          disconnected(&channel, &RealtimeChannel::disconnected) {
        // The source reads the member each time it is called, so a test may fill rooms long after
        // the channel was built.
        channel.set_room_source([this] { return rooms; });
    }
    // Runs frames with no time passing, so the retry clock only moves when a test says so.
    bool until(const std::function<bool()>& pred, int ms = 5000) {
        return QTest::qWaitFor(
            [&] {
                // qWaitFor processes Qt events between calls of this predicate, so both ends of
                // the connection advance while the channel's own clock stands still.
                channel.update(0.0);
                return pred();
            },
            ms);
    }
    // Declared before the channel that reads it, and therefore destroyed after it.
    RoomIds rooms;
    RealtimeChannel channel;
    QSignalSpy events, connected, disconnected;
};

} // namespace

// The scripted tests speak Socket.IO text frames by hand: "0" opens the transport, "40" joins the
// namespace, "42" carries an event, and "2" is a ping answered by "3". Time moves only through
// explicit update() calls, so retry waits cost no real seconds.
class TestWebSocket : public QObject {
    Q_OBJECT

    // Connects and completes the handshake.
    static bool handshake(ScriptedServer& server, Client& client, size_t connection) {
        // `connection` counts from zero: 0 waits for exactly one socket, 1 for the second after a
        // reconnect. It must be the newest one, as last() is used from here on.
        if (!client.until([&] { return server.sockets.size() == connection + 1; })) return false;
        server.last()->sendTextMessage(
            R"(0{"sid":"e1","upgrades":[],"pingInterval":300,"pingTimeout":200})");
        if (!client.until([&] { return server.last_received().contains("40"); })) return false;
        // The spy counts across reconnects, so the second handshake waits for 2, not 1. The count
        // is taken before the confirmation goes out, so the new signal can't be missed.
        const int before = int(client.connected.count());
        server.last()->sendTextMessage(R"(40{"sid":"s1"})");
        return client.until([&] { return client.connected.count() == before + 1; });
    }

private slots:
    void initTestCase() { qInstallMessageHandler(capture); }
    void cleanupTestCase() {
        // The handler comes off first, so nothing can append to the list while the loop walks it.
        qInstallMessageHandler(nullptr);
        for (const QString& m : captured_messages)
            QVERIFY2(!m.contains(QStringLiteral("s3cr3t")), qPrintable(m));
    }

    void connects_with_the_token_and_flushes_the_queue() {
        ScriptedServer server;
        Client client(server.url());
        client.channel.connect_socket();
        client.channel.emit_event("lobby:join");
        QVERIFY(handshake(server, client, 0));
        QCOMPARE(server.urls[0].path(), QStringLiteral("/socket.io/"));
        QCOMPARE(server.urls[0].query(QUrl::FullyEncoded),
                 QStringLiteral("EIO=4&transport=websocket&token=s3cr3t%2Btok%2Fen"));
        // The event was emitted before any connection existed, yet must follow "40": it waits in
        // the queue until the namespace is confirmed. Without a payload it goes out with an empty
        // object.
        QVERIFY(client.until([&] { return server.last_received().size() == 2; }));
        QCOMPARE(server.last_received(), (QStringList{"40", R"(42["lobby:join",{}])"}));
    }

    void pings_events_and_odd_frames() {
        ScriptedServer server;
        Client client(server.url());
        client.channel.connect_socket();
        QVERIFY(handshake(server, client, 0));
        server.last()->sendTextMessage("2");
        QVERIFY(client.until([&] { return server.last_received().contains("3"); }));
        // An event without a payload still has to reach event_received.
        server.last()->sendTextMessage(R"(42["game:move"])");
        // Binary frames are expected to be read as UTF-8 text, just like text frames.
        server.last()->sendBinaryMessage(QByteArray(R"(42["bin",{"t":"ç"}])"));
        // The bytes ff and fe never occur in valid UTF-8. Each becomes U+FFFD, and the event is
        // delivered rather than dropped.
        server.last()->sendBinaryMessage(QByteArray("42[\"bad\xff\xfe\",{}]"));
        const QString big = QStringLiteral(R"(42["big",{"s":")") +
                            QString(4 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral(R"("}])");
        server.last()->sendTextMessage(big);
        // The four are game:move, bin, bad and big, in sending order; the ping adds none.
        QVERIFY(client.until([&] { return client.events.count() == 4; }));
        QCOMPARE(client.events[0][0].toString(), QStringLiteral("game:move"));
        QCOMPARE(client.events[1][1].toJsonObject().value("t").toString(), QStringLiteral("ç"));
        QCOMPARE(client.events[2][0].toString(), QStringLiteral("bad\uFFFD\uFFFD"));
        QCOMPARE(client.events[3][1].toJsonObject().value("s").toString().size(), 4 * 1024 * 1024);
        // QJsonObject keeps its keys sorted, so the exact text compared below is stable.
        client.channel.emit_event("game:chat", {{"gameId", "g"}, {"text", "selam"}});
        QVERIFY(client.until([&] {
            return server.last_received().contains(
                R"(42["game:chat",{"gameId":"g","text":"selam"}])");
        }));
    }

    void reconnects_after_two_seconds_and_rejoins() {
        ScriptedServer server;
        Client client(server.url());
        client.channel.connect_socket();
        QVERIFY(handshake(server, client, 0));
        // Set only after the first handshake, so the joins can come from nowhere but the
        // reconnect.
        client.rooms = {"g1", "t1"};
        server.last()->close();
        QVERIFY(client.until([&] { return client.disconnected.count() == 1; }));
        // 19 steps of 0.1 make 1.9 seconds, just short of the wait; the single step after the
        // check completes the 2.0 and starts the new attempt.
        for (int i = 0; i < 19; ++i)
            client.channel.update(0.1);
        QVERIFY(!client.channel.was_reconnect());
        client.channel.update(0.1);
        QVERIFY(client.channel.was_reconnect());
        QVERIFY(handshake(server, client, 1));
        // One "40" and one join per room: g1 goes out as a game, t1 as a table.
        QVERIFY(client.until([&] { return server.last_received().size() == 3; }));
        QCOMPARE(server.last_received(), (QStringList{"40", R"(42["game:join",{"gameId":"g1"}])",
                                                      R"(42["table:join",{"tableId":"t1"}])"}));
        QCOMPARE(client.disconnected.count(), 1);
    }

    void logout_sends_close_1000_logout() {
        ScriptedServer server;
        Client client(server.url());
        client.channel.connect_socket();
        QVERIFY(handshake(server, client, 0));
        client.channel.disconnect_socket();
        QVERIFY(client.until([&] { return server.close_codes.size() == 1; }));
        QCOMPARE(server.close_codes[0], 1000);
        QCOMPARE(server.close_reasons[0], QStringLiteral("logout"));
        for (int i = 0; i < 30; ++i)
            client.channel.update(0.1);
        QCOMPARE(server.sockets.size(), size_t(1));
        // A logout the client asked for is not reported as a disconnect, unlike the server's close
        // in the reconnect test.
        QCOMPARE(client.disconnected.count(), 0);
    }

    void refused_connection_retries_quietly() {
        quint16 port;
        {
            // The probe holds a free port just long enough to learn its number. It closes at the
            // end of the block, so connecting there is refused.
            QWebSocketServer probe(QStringLiteral("p"), QWebSocketServer::NonSecureMode);
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        Client client(QUrl(
            QStringLiteral("ws://127.0.0.1:%1/socket.io/?EIO=4&transport=websocket").arg(port)));
        client.channel.connect_socket();
        QVERIFY(client.until([&] { return client.channel.transport().is_closed(); }));
        // The whole wait passes in one step, which starts a second attempt that is refused as
        // well.
        client.channel.update(2.0);
        QVERIFY(client.until([&] { return client.channel.transport().is_closed(); }));
        // The channel never got as far as connected, so there is no loss to report.
        QCOMPARE(client.disconnected.count(), 0);
        QCOMPARE(client.connected.count(), 0);
    }

    // A proxy whose game server is down answers the upgrade with an error page and keeps
    // the connection for its keep-alive time: the socket counts as closed at once, so the
    // retry clock runs instead of waiting for the proxy to hang up.
    void refused_upgrade_closes_at_once_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("503 kept alive")
            << QByteArray("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 5\r\n"
                          "Connection: keep-alive\r\n\r\nbusy!");
        QTest::newRow("200, no upgrade")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    }
    void refused_upgrade_closes_at_once() {
        QFETCH(QByteArray, answer);
        // A plain TCP server, because QWebSocketServer would complete the upgrade that this test
        // has to refuse.
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost, 0));
        std::vector<QTcpSocket*> held; // never closed by this side
        connect(&proxy, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* s = proxy.nextPendingConnection()) {
                // The sockets stay owned by the proxy; this list only counts them.
                held.push_back(s);
                connect(s, &QTcpSocket::readyRead, s, [s, answer] {
                    // The blank line ends the request's headers, so the answer goes out once the
                    // upgrade request has arrived.
                    if (s->readAll().contains("\r\n\r\n")) s->write(answer);
                });
            }
        });
        Client client(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.io/?EIO=4&transport=websocket")
                               .arg(proxy.serverPort())));
        client.channel.connect_socket();
        QVERIFY(client.until([&] { return client.channel.transport().is_closed(); }));
        // Still one connection: until() adds no time, so no retry can be due yet.
        QCOMPARE(held.size(), size_t(1));
        QCOMPARE(client.connected.count(), 0);
        client.channel.update(2.0); // and the retry opens the next one
        QVERIFY(client.until([&] { return held.size() == 2; }));
    }
};

QTEST_GUILESS_MAIN(TestWebSocket)
#include "test_websocket.moc"
