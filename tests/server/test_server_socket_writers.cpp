// The channel's writer threads over a socket pair: frames written partly on the loop's thread
// and partly by a writer arrive whole and in order through a full socket buffer, a closed
// outbox lets what it holds out and then closes the descriptor, and a reader that has gone is
// reported once.

#include "server/front/socket_writers.h"
#include "server/wire/websocket_framing.h"
#include "server_test_main.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vorta::server;

namespace {

// Both ends non-blocking, the writing end with a small send buffer so that the kernel soon
// stops taking more.
struct SocketPair {
    int writing = -1; // handed to an outbox, which closes it
    int reading = -1;
    SocketPair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return;
        writing = fds[0];
        reading = fds[1];
        const int small = 4096;
        ::setsockopt(writing, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        ::setsockopt(reading, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    ~SocketPair() {
        if (reading >= 0) ::close(reading);
    }
};

// Reads what is there; false once the other end has closed.
bool read_available(int fd, QByteArray& into) {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, n);
            continue;
        }
        return !(n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR));
    }
}

// The payloads of the whole server frames in `bytes`, in order.
QList<QByteArray> frames_in(const QByteArray& bytes) {
    QList<QByteArray> out;
    qsizetype at = 0;
    while (const auto head = websocket::parse_head(bytes.constData() + at, bytes.size() - at)) {
        const auto length = static_cast<qsizetype>(head->length);
        if (bytes.size() - at < head->size + length) break;
        out.push_back(bytes.mid(at + head->size, length));
        at += head->size + length;
    }
    return out;
}

QByteArray payload(int i) {
    // Sizes from a byte to 12 KiB, so that the kernel stops inside heads and payloads alike.
    return QByteArray::number(i) + ':' + QByteArray((i * 7919) % 12288, char('a' + i % 26));
}

} // namespace

class TestServerSocketWriters : public QObject {
    Q_OBJECT
private slots:
    void frames_arrive_whole_and_in_order_data();
    void frames_arrive_whole_and_in_order();
    void closed_outbox_lets_its_frames_out_then_closes();
    void reader_gone_is_reported_once();
};

void TestServerSocketWriters::frames_arrive_whole_and_in_order_data() {
    QTest::addColumn<int>("writers");
    QTest::addColumn<int>("per_turn"); // frames queued between two turns of the loop
    QTest::newRow("one writer, a frame a turn") << 1 << 1;
    QTest::newRow("one writer, crowded turns") << 1 << 40;
    QTest::newRow("two writers, crowded turns") << 2 << 40;
}

void TestServerSocketWriters::frames_arrive_whole_and_in_order() {
    QFETCH(int, writers);
    QFETCH(int, per_turn);
    QObject loop;
    SocketWriters group(writers, loop, [](std::weak_ptr<Outbox>) {});
    SocketPair pair;
    QVERIFY(pair.reading >= 0);
    // A second socket on the same writers takes turns with the first.
    SocketPair other;
    std::shared_ptr<Outbox> box = group.open(pair.writing);
    std::shared_ptr<Outbox> neighbour = group.open(other.writing);
    constexpr int count = 120; // about 700 KiB: under the bound on what may wait
    for (int i = 0; i < count; ++i) {
        const QByteArray p = payload(i);
        const QByteArray* one = &p;
        box->send(websocket::text, std::span<const QByteArray* const>(&one, 1));
        neighbour->send(websocket::text, std::span<const QByteArray* const>(&one, 1));
        if (i % per_turn == per_turn - 1) QCoreApplication::processEvents();
    }
    QByteArray got, got_other;
    QElapsedTimer waited;
    waited.start();
    while (frames_in(got).size() < count && waited.elapsed() < 10000) {
        QCoreApplication::processEvents();
        read_available(pair.reading, got);
        read_available(other.reading, got_other);
    }
    const QList<QByteArray> frames = frames_in(got);
    QCOMPARE(frames.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(frames[i], payload(i));
    QVERIFY(!box->broken());
}

void TestServerSocketWriters::closed_outbox_lets_its_frames_out_then_closes() {
    QObject loop;
    SocketWriters group(1, loop, [](std::weak_ptr<Outbox>) {});
    SocketPair pair;
    std::shared_ptr<Outbox> box = group.open(pair.writing);
    const QByteArray bye = QByteArrayLiteral("goodbye");
    const QByteArray* one = &bye;
    // Past the loop's own allowance for this turn, so that the frames wait for the writer.
    for (std::size_t i = 0; i <= SocketWriters::inline_frames_per_turn; ++i)
        box->send(websocket::text, std::span<const QByteArray* const>(&one, 1));
    box->close();
    box.reset();
    QByteArray got;
    bool open = true;
    QElapsedTimer waited;
    waited.start();
    while (open && waited.elapsed() < 5000) {
        QCoreApplication::processEvents();
        open = read_available(pair.reading, got);
    }
    QVERIFY2(!open, "the descriptor was not closed");
    QCOMPARE(frames_in(got).size(), int(SocketWriters::inline_frames_per_turn) + 1);
    QCOMPARE(frames_in(got).last(), bye);
}

void TestServerSocketWriters::reader_gone_is_reported_once() {
    QObject loop;
    std::atomic<int> reports{0};
    SocketWriters group(1, loop, [&](std::weak_ptr<Outbox>) { ++reports; });
    SocketPair pair;
    std::shared_ptr<Outbox> box = group.open(pair.writing);
    ::close(pair.reading);
    pair.reading = -1;
    const QByteArray p = payload(3);
    const QByteArray* one = &p;
    for (int i = 0; i < 50; ++i) {
        box->send(websocket::text, std::span<const QByteArray* const>(&one, 1));
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(box->broken());
    QTRY_COMPARE(reports.load(), 1);
    QTest::qWait(50);
    QCOMPARE(reports.load(), 1);
}

VORTA_SERVER_TEST_MAIN(TestServerSocketWriters)
#include "test_server_socket_writers.moc"
