// The real program's network front under clients that do not play by the rules: requests
// that come in pieces or never end, sockets that never read, never join or send unmasked
// frames, an upgrade queued behind another request, crowds from one address, peers that go
// quiet. The server stays bounded and answers everybody else.

#include "program_fixture.h"
#include "server/front/direct_connection.h"
#include "server_test_main.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <sys/uio.h>
#include <unistd.h>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

// A plain TCP client that keeps whatever the server sends.
class RawClient {
public:
    explicit RawClient(quint16 port, int receive_buffer = 0) {
        if (receive_buffer > 0)
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receive_buffer);
        socket.connectToHost(QHostAddress::LocalHost, port);
        connected = socket.waitForConnected(5000);
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                         [this] { got += socket.readAll(); });
    }
    // Writes now; `pause_ms` later the next write finds the server has read this one on its
    // own, as from a client that trickles its request.
    void send(const QByteArray& bytes, int pause_ms = 0) {
        socket.write(bytes);
        socket.flush();
        if (pause_ms > 0) QTest::qWait(pause_ms);
        QCoreApplication::processEvents();
    }
    bool closed() const { return socket.state() != QAbstractSocket::ConnectedState; }
    // The status of the n-th answer in what has come so far, 0 when it has not.
    int status(int n = 0) const {
        qsizetype at = -1;
        for (int i = 0; i <= n; ++i) {
            at = got.indexOf("HTTP/1.1 ", at + 1);
            if (at < 0) return 0;
        }
        return got.mid(at + 9, 3).toInt();
    }

    QTcpSocket socket;
    QByteArray got;
    bool connected = false;
};

QByteArray post(const QByteArray& path, const QString& token, const QByteArray& extra_headers) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" +
           "Authorization: Bearer " + token.toUtf8() + "\r\n" + extra_headers;
}

QByteArray chunked(const QByteArray& body, qsizetype piece) {
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.mid(at, piece);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// A client frame as RFC 6455 has it: masked, unless told otherwise.
QByteArray client_frame(const QByteArray& payload, bool masked = true, quint8 opcode = 0x1) {
    QByteArray out;
    out.append(char(0x80 | opcode));
    const char mask_bit = masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        out.append(char(mask_bit | payload.size()));
    } else {
        out.append(char(mask_bit | 126));
        out.append(char(payload.size() >> 8));
        out.append(char(payload.size() & 0xFF));
    }
    const char key[4] = {0x11, 0x22, 0x33, 0x44};
    if (masked) out.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        out.append(masked ? char(payload[i] ^ key[i % 4]) : payload[i]);
    return out;
}

QByteArray upgrade_request(const QString& token) {
    return "GET /socket.io/?EIO=4&transport=websocket&token=" + token.toUtf8() +
           " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// Upgrades `c` and joins the namespace, as a client that waits for the handshake's answer
// before its first frame (RFC 6455 wants it so); whether the join was confirmed.
bool join_channel(RawClient& c, const QString& token) {
    c.send(upgrade_request(token));
    if (!QTest::qWaitFor([&] { return c.got.contains("\"pingInterval\""); }, 5000)) return false;
    c.send(client_frame("40"));
    return QTest::qWaitFor([&] { return c.got.contains("40{\"sid\""); }, 5000);
}

// The code of the first close frame the server sent after its 101, 0 when none came.
int close_code_in(const QByteArray& got) {
    qsizetype at = got.indexOf("\r\n\r\n");
    if (at < 0) return 0;
    at += 4;
    while (at + 2 <= got.size()) {
        const quint8 opcode = quint8(got[at]) & 0x0F;
        qsizetype length = quint8(got[at + 1]) & 0x7F;
        qsizetype head = 2;
        if (length == 126) {
            if (at + 4 > got.size()) return 0;
            length = (quint8(got[at + 2]) << 8) | quint8(got[at + 3]);
            head = 4;
        }
        if (opcode == 0x8 && length >= 2 && at + head + 2 <= got.size())
            return (quint8(got[at + head]) << 8) | quint8(got[at + head + 1]);
        at += head + length;
    }
    return 0;
}

// What the kernel's table of TCP sockets says of one connection's timer.
struct TcpTimer {
    int kind = -1;      // 0 none, 1 retransmission, 2 keepalive, ...; -1: no such connection
    double seconds = 0; // until it fires
};

// The timer of the socket whose own port is `local` and whose peer's is `remote`.
TcpTimer tcp_timer(quint16 local, quint16 remote) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return {};
    const QByteArray ports = QByteArray::number(local, 16).rightJustified(4, '0').toUpper() + ' ' +
                             QByteArray::number(remote, 16).rightJustified(4, '0').toUpper();
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // sl local rem st queues tr:when ...; addresses read "0100007F:1F90"
        if (f.size() < 6 || (f[1].mid(9) + ' ' + f[2].mid(9)) != ports) continue;
        const QList<QByteArray> timer = f[5].split(':');
        return {timer[0].toInt(nullptr, 16),
                static_cast<double>(timer.value(1).toLongLong(nullptr, 16)) /
                    static_cast<double>(sysconf(_SC_CLK_TCK))};
    }
    return {};
}

} // namespace

class TestServerFront : public QObject {
    Q_OBJECT
private slots:
    void whole_request_limits_data();
    void whole_request_limits();
    void overdue_requests_are_closed_data();
    void overdue_requests_are_closed();
    void connections_per_address_are_capped();
    void pipelined_upgrade_is_refused();
    void unmasked_client_frame_is_a_protocol_error();
    void client_close_is_answered_data();
    void client_close_is_answered();
    void reader_that_falls_behind_is_cut_off();
    void output_left_by_the_kernel_waits_in_order_data();
    void output_left_by_the_kernel_waits_in_order();
    void channel_must_join_in_time_and_hears_nothing_before();
    void quiet_connections_are_probed();
};

// Every legitimate body up to the limit is read whole however it arrives; a request over a
// limit is refused by its whole size, not by what one read brought.
void TestServerFront::whole_request_limits_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("status");
    QTest::newRow("40 KiB body in one write") << "plain" << 40 * 1024 << 200;
    QTest::newRow("body at the limit") << "plain" << int(max_body_bytes) << 200;
    QTest::newRow("body sent after 100 Continue") << "continue" << 2048 << 200;
    QTest::newRow("chunked, 4 KiB pieces, under the limit") << "chunked" << 32 * 1024 << 200;
    QTest::newRow("chunked, 4 KiB pieces, over the limit") << "chunked" << 1024 * 1024 << 413;
    QTest::newRow("header lines in 1 KiB pieces past 16 KiB") << "headers" << 20 * 1024 << 431;
}

void TestServerFront::whole_request_limits() {
    QFETCH(QString, shape);
    QFETCH(int, size);
    QFETCH(int, status);
    ServerProgram p;
    QVERIFY(p.start());
    const Account ali = p.sign_up(QStringLiteral("ali"));
    // A valid table request padded with spaces to `size` bytes.
    QByteArray body = "{\"capacity\":2}";
    body.insert(1, QByteArray(size - body.size(), ' '));
    RawClient c(p.port());
    QVERIFY(c.connected);
    bool sent_whole = true;
    if (shape == u"plain") {
        c.send(post("/api/tables", ali.token,
                    "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n") +
               body);
    } else if (shape == u"continue") {
        c.send(post("/api/tables", ali.token,
                    "Expect: 100-continue\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\n\r\n"));
        QTRY_COMPARE(c.status(), 100);
        c.send(body);
    } else if (shape == u"chunked") {
        c.send(post("/api/tables", ali.token, "Transfer-Encoding: chunked\r\n\r\n"));
        const QByteArray all = chunked(body, 4096);
        for (qsizetype at = 0; at < all.size() && !c.closed() && !c.status(); at += 4096) {
            c.send(all.mid(at, 4096), 2);
            sent_whole = at + 4096 >= all.size();
        }
    } else {
        c.send("GET /health HTTP/1.1\r\nHost: x\r\n");
        for (int sent = 0; sent < size && !c.closed() && !c.status(); sent += 1024)
            c.send("X-Filler: " + QByteArray(1010, 'a') + "\r\n", 2);
        c.send("\r\n");
    }
    const int answer = shape == u"continue" ? 1 : 0; // after the interim answer
    QTRY_VERIFY(c.status(answer) != 0);
    QCOMPARE(c.status(answer), status);
    // Refused as soon as the limit is passed, not once the whole of it has been taken in.
    if (status == 413) QVERIFY(!sent_whole);
    QCOMPARE(p.request("GET", "/health").status, 200);
}

// Idle, trickling and kept-alive connections are closed once their request is overdue.
void TestServerFront::overdue_requests_are_closed_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("nothing sent") << QByteArray();
    QTest::newRow("header never finished") << QByteArray("GET /health HTTP/1.1\r\nHost: x\r\n");
    QTest::newRow("body never finished")
        << QByteArray("POST /api/tables HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n{");
    QTest::newRow("idle after an answer") << QByteArray("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
}

void TestServerFront::overdue_requests_are_closed() {
    QFETCH(QByteArray, before);
    ServerProgram p({"--request-timeout", "300"});
    QVERIFY(p.start());
    RawClient c(p.port());
    QVERIFY(c.connected);
    if (!before.isEmpty()) c.send(before);
    QTRY_VERIFY_WITH_TIMEOUT(c.closed(), 5000);
    QCOMPARE(p.request("GET", "/health").status, 200);
}

// Loopback stands for any one address here: the cap holds it only when asked to.
void TestServerFront::connections_per_address_are_capped() {
    ServerProgram p({"--max-connections-per-address", "3", "--cap-loopback"});
    QVERIFY(p.start());
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(std::make_unique<RawClient>(p.port()));
    RawClient over(p.port());
    QTRY_VERIFY(over.closed());
    // the ones within the cap are served, and a place that frees up is taken again
    held[0]->send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    QTRY_COMPARE(held[0]->status(), 200);
    const int sockets = p.open_sockets();
    held[1]->socket.abort();
    QTRY_COMPARE(p.open_sockets(), sockets - 1);
    RawClient again(p.port());
    again.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    QTRY_COMPARE(again.status(), 200);
}

// An upgrade sent behind a sign-up, before its answer, would find that answer at the start
// of its stream: it is refused after the sign-up is answered, and nothing is upgraded.
void TestServerFront::pipelined_upgrade_is_refused() {
    ServerProgram p;
    QVERIFY(p.start());
    const Account ali = p.sign_up(QStringLiteral("ali"));
    const QByteArray body =
        R"({"username":"veli","email":"veli@example.com","password":"parola123"})";
    RawClient c(p.port());
    c.send("POST /api/auth/signup HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body + upgrade_request(ali.token));
    QTRY_VERIFY(c.status(1) != 0);
    QCOMPARE(c.status(0), 200);
    QCOMPARE(c.status(1), 400);
    QVERIFY(!c.got.contains("101 Switching"));
    QTRY_VERIFY(c.closed());
}

void TestServerFront::unmasked_client_frame_is_a_protocol_error() {
    ServerProgram p;
    QVERIFY(p.start());
    const Account ali = p.sign_up(QStringLiteral("ali"));
    RawClient c(p.port());
    c.send(upgrade_request(ali.token));
    QTRY_VERIFY(c.got.contains("\r\n\r\n") && c.got.size() > c.got.indexOf("\r\n\r\n") + 4);
    QVERIFY(c.got.startsWith("HTTP/1.1 101"));
    c.send(client_frame("40", false));
    QTRY_COMPARE(close_code_in(c.got), int(close_code::protocol_error));
    QTRY_VERIFY(c.closed());
    // the same frame masked is a namespace join like any other
    RawClient good(p.port());
    QVERIFY(join_channel(good, ali.token));
}

// The close handshake answers with the client's code, unless the code is one nobody may send.
void TestServerFront::client_close_is_answered_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("answer");
    QTest::newRow("normal") << QByteArray("\x03\xe8", 2) << 1000;
    QTest::newRow("application code") << QByteArray("\x0f\xa0"
                                                    "bye",
                                                    5)
                                      << 4000;
    QTest::newRow("no code") << QByteArray() << 1000;
    QTest::newRow("reserved 1005") << QByteArray("\x03\xed", 2) << 1002;
    QTest::newRow("one byte") << QByteArray("\x03", 1) << 1002;
}

void TestServerFront::client_close_is_answered() {
    QFETCH(QByteArray, payload);
    QFETCH(int, answer);
    ServerProgram p;
    QVERIFY(p.start());
    const Account ali = p.sign_up(QStringLiteral("ali"));
    const int before = p.open_sockets();
    RawClient c(p.port());
    QVERIFY(join_channel(c, ali.token));
    c.send(client_frame(payload, true, 0x8));
    QTRY_COMPARE(close_code_in(c.got), answer);
    QTRY_VERIFY(c.closed());
    QTRY_COMPARE(p.open_sockets(), before); // the server has let the socket go
}

// A socket that asks for echoes and never reads them is closed once its unsent output
// passes the bound, instead of growing the server without end.
void TestServerFront::reader_that_falls_behind_is_cut_off() {
    ServerProgram p;
    QVERIFY(p.start());
    const Account ali = p.sign_up(QStringLiteral("ali"));
    const int before = p.open_sockets();
    const qint64 rss_before = usage_of(p.pid()).rss_kib;
    RawClient c(p.port(), 4096);
    QVERIFY(join_channel(c, ali.token));
    // From here on the client reads nothing, and Qt takes no more off the kernel for it.
    QObject::disconnect(&c.socket, &QTcpSocket::readyRead, nullptr, nullptr);
    c.socket.setReadBufferSize(4096);
    const QByteArray ping = client_frame("2" + QByteArray(60000, 'p'));
    // The kernel holds a few MiB on each side of a loopback socket, the server 1 MiB more:
    // 36 MB of echoes are far more than all of it.
    for (int i = 0; i < 600 && p.open_sockets() > before; ++i)
        c.send(ping);
    QTRY_COMPARE(p.open_sockets(), before);
    const qint64 grown_kib = usage_of(p.pid()).rss_kib - rss_before;
    qInfo("the server grew by %lld KiB before it cut the reader off", grown_kib);
    if (figures_hold) QVERIFY2(grown_kib < 32 * 1024, qPrintable(QString::number(grown_kib)));
    QCOMPARE(p.request("GET", "/health").status, 200);
}

void TestServerFront::channel_must_join_in_time_and_hears_nothing_before() {
    ServerProgram p({"--join-timeout", "300"});
    QVERIFY(p.start());
    const Account ali = p.sign_up(QStringLiteral("ali"));
    WsPeer member; // joins at once, opened before the silent one: it must outlive it
    QVERIFY(member.open(p.ws_url(ali.token)));
    WsPeer silent;
    QVERIFY(silent.open(p.ws_url(ali.token), false));
    silent.send(QStringLiteral("2echo"));
    silent.send(QStringLiteral("42[\"lobby:join\"]"));
    QVERIFY(silent.wait_closed(5000));
    QCOMPARE(silent.frames.size(), 1); // the open packet and nothing else
    QVERIFY(member.is_open());
    QVERIFY(member.emit_with_ack(QStringLiteral("lobby:join")));
}

// A peer that vanishes without a word (power, network) sends no FIN: the kernel's keepalive
// probes find it gone some 90 s after it fell quiet, instead of never.
void TestServerFront::quiet_connections_are_probed() {
    ServerProgram p;
    QVERIFY(p.start());
    RawClient c(p.port());
    c.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    QTRY_COMPARE(c.status(), 200);
    // The server's end of the connection, once its answer has been acknowledged.
    QTRY_COMPARE(tcp_timer(p.port(), c.socket.localPort()).kind, 2);
    const double seconds = tcp_timer(p.port(), c.socket.localPort()).seconds;
    QVERIFY2(seconds > 30 && seconds <= 60, qPrintable(QString::number(seconds)));
}

// Several frames go to the kernel in one write; when it takes only part, the rest waits from
// the exact byte it stopped at, wherever in which frame that is.
void TestServerFront::output_left_by_the_kernel_waits_in_order_data() {
    QTest::addColumn<int>("sent");
    QTest::newRow("nothing taken") << 0;
    QTest::newRow("inside the first head") << 1;
    QTest::newRow("at the end of a part") << 2;
    QTest::newRow("inside a payload") << 5;
    QTest::newRow("inside the last frame") << 14;
    QTest::newRow("all but the last byte") << 16;
}

void TestServerFront::output_left_by_the_kernel_waits_in_order() {
    QFETCH(int, sent);
    const QByteArray whole = "h1state"
                             "h2move1"
                             "h3m2";
    std::vector<QByteArray> pieces = {"h1", "state", "h2", "move1", "h3", "m2"};
    std::vector<iovec> parts;
    for (QByteArray& piece : pieces)
        parts.push_back({piece.data(), static_cast<size_t>(piece.size())});
    QByteArray out = "earlier";
    vorta::server::keep_unsent(out, parts, static_cast<size_t>(sent));
    QCOMPARE(out, "earlier" + whole.mid(sent));
}

VORTA_SERVER_TEST_MAIN(TestServerFront)
#include "test_server_front.moc"
