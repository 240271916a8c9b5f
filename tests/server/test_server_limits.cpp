// What one client may ask of the program before it is told to wait: logins, sign-ups, chat
// lines and new tables are counted per account and per address and refused with 429 and a
// Turkish text beyond their limit; the password work waits in a bounded queue, refuses with
// 503 beyond it, is skipped for clients that have gone, and never holds up the event loop;
// idle connections that take every descriptor the program may open do not lock others out.

#include "program_fixture.h"
#include "server/common/texts.h"
#include "server_test_main.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <sys/resource.h>
#include <thread>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

const QString too_many = QString::fromUtf8(texts::too_many_tries);

// A sanitizer's own checks open descriptors (UBSan's type check makes a pipe to test memory).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

Reply log_in(ServerProgram& p, const QString& name, const QString& password) {
    return p.request("POST", "/api/auth/login",
                     {{"emailOrUsername", name}, {"password", password}});
}

// A game of `a` and `b` at a table for two; its id.
QString game_of_two(ServerProgram& p, const Account& a, const Account& b) {
    const QString table =
        id_of(table_of(p.request("POST", "/api/tables", {{"capacity", 2}}, a.token)));
    return table_of(p.request("POST", "/api/tables/" + table + "/join", {}, b.token))
        .value("currentGame")
        .toString();
}

// Asks /health over one kept-alive connection every 5 ms on a thread of its own, so that
// what it measures is the server's answer and not this test's own loop.
class HealthProbe {
public:
    explicit HealthProbe(quint16 port) {
        _thread = std::thread([this, port] { run(port); });
    }
    ~HealthProbe() { finish(); }
    // The answer times in ms, sorted; -1 stands for a probe that got no answer in 5 s.
    std::vector<qint64> finish() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        std::sort(_times.begin(), _times.end());
        return _times;
    }

private:
    void run(quint16 port) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(5000)) return;
        while (!_stop) {
            QElapsedTimer t;
            t.start();
            socket.write("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QByteArray got;
            while (!got.contains("{\"ok\":true}") && socket.waitForReadyRead(5000))
                got += socket.readAll();
            _times.push_back(got.contains("{\"ok\":true}") ? t.elapsed() : -1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::atomic<bool> _stop{false};
    std::vector<qint64> _times;
    std::thread _thread;
};

QByteArray sign_up_request(int n) {
    const QByteArray body = QByteArrayLiteral("{\"username\":\"sel") + QByteArray::number(n) +
                            "\",\"email\":\"sel" + QByteArray::number(n) +
                            "@example.com\",\"password\":\"parola123\"}";
    return "POST /api/auth/signup HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

class TestServerLimits : public QObject {
    Q_OBJECT
private slots:
    void tries_beyond_a_limit_are_refused_data();
    void tries_beyond_a_limit_are_refused();
    void flood_of_sign_ups_waits_in_a_bounded_queue();
    void clients_that_left_keep_nobody_out();
    void idle_connections_beyond_the_descriptors_lock_nobody_out();
};

void TestServerLimits::tries_beyond_a_limit_are_refused_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("what");
    // each row allows three and refuses the fourth
    QTest::newRow("logins on one account") << "--limit-logins"
                                           << "login one account";
    QTest::newRow("logins from one address") << "--limit-logins-per-address"
                                             << "login accounts";
    QTest::newRow("sign-ups from one address") << "--limit-signups-per-address"
                                               << "sign up";
    QTest::newRow("tables of one user") << "--limit-tables"
                                        << "table one user";
    QTest::newRow("tables from one address") << "--limit-tables-per-address"
                                             << "table users";
    QTest::newRow("chat of one user") << "--limit-chat"
                                      << "chat one user";
    QTest::newRow("chat from one address") << "--limit-chat-per-address"
                                           << "chat users";
}

void TestServerLimits::tries_beyond_a_limit_are_refused() {
    QFETCH(QString, option);
    QFETCH(QString, what);
    ServerProgram p({option, "3"});
    QVERIFY(p.start());
    std::vector<Account> users;
    const bool counts_sign_ups = what == u"sign up";
    if (!counts_sign_ups)
        for (const char* name : {"ali", "veli", "can", "ece"})
            users.push_back(p.sign_up(QString::fromLatin1(name)));
    std::unique_ptr<WsPeer> peers[2];
    QString game;
    if (what.startsWith(u"chat")) {
        game = game_of_two(p, users[0], users[1]);
        for (int i = 0; i < 2; ++i) {
            peers[i] = std::make_unique<WsPeer>();
            QVERIFY(peers[i]->open(p.ws_url(users[static_cast<size_t>(i)].token)));
            QVERIFY(peers[i]->emit_with_ack("game:join", {{"gameId", game}}));
        }
    }
    // Try `i`: the refusal's text, empty when it went ahead.
    const auto attempt = [&](int i) -> QString {
        const Account& one = users.empty() ? Account{} : users[0];
        const Account& each = users.empty() ? Account{} : users[static_cast<size_t>(i) % 4];
        Reply r;
        if (what == u"login one account") {
            r = log_in(p, "ali", "yanlis-parola");
        } else if (what == u"login accounts") {
            r = log_in(p, each.name, "yanlis-parola");
        } else if (counts_sign_ups) {
            r = p.request("POST", "/api/auth/signup", sign_up_body(QStringLiteral("kul%1").arg(i)));
        } else if (what == u"table one user") {
            r = p.request("POST", "/api/tables", {}, one.token);
            p.request("POST", "/api/tables/" + id_of(table_of(r)) + "/leave", {}, one.token);
        } else if (what == u"table users") {
            r = p.request("POST", "/api/tables", {}, each.token);
        } else {
            WsPeer& peer = *peers[what == u"chat users" ? i % 2 : 0];
            const auto ack = peer.emit_with_ack("game:chat", {{"gameId", game}, {"text", "selam"}});
            return ack ? ack->value("error").toString() : QStringLiteral("no answer");
        }
        if (r.status == 429) return r.error();
        return r.status == 200 || r.status == 401 ? QString() : QString::number(r.status);
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(attempt(i), QString());
    QCOMPARE(attempt(3), too_many);
    if (what == u"login one account") {
        // counted by the account tried: another still logs in from the same address
        QCOMPARE(log_in(p, "veli", "parola123").status, 200);
        QCOMPARE(log_in(p, "ali", "parola123").status, 429); // the right password waits too
    }
}

void TestServerLimits::flood_of_sign_ups_waits_in_a_bounded_queue() {
    // The product's password work, and no limit per address: the queue alone stands here.
    ServerProgram p({"--pwhash-ops", "2", "--pwhash-mem", "19456", "--hash-queue", "32"});
    QVERIFY(p.start());
    const ProcessUsage before = usage_of(p.pid());
    HealthProbe probe(p.port());
    constexpr int flood = 2000, batch = 250, waiting = 100;
    std::vector<std::unique_ptr<QTcpSocket>> stayed; // the ones that wait for their answers
    for (int first = 0; first < flood; first += batch) {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = first; i < first + batch; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QStringLiteral("127.0.0.1"), p.port());
        }
        for (int i = 0; i < batch; ++i) {
            QTcpSocket& s = *sockets[static_cast<size_t>(i)];
            QVERIFY(s.waitForConnected(5000));
            s.write(sign_up_request(first + i));
            QVERIFY(s.waitForBytesWritten(5000));
        }
        for (auto& s : sockets) {
            if (static_cast<int>(stayed.size()) < waiting && first == 0)
                stayed.push_back(std::move(s));
            else
                s->disconnectFromHost(); // gone before any answer
        }
        QTest::qWait(300); // the flood spread over some seconds, as the probe samples them
    }
    int signed_up = 0, busy = 0;
    for (auto& s : stayed) {
        // Part of the answer may be in already: the waits above ran the event loop.
        QByteArray got = s->readAll();
        while (!got.endsWith('}') && s->waitForReadyRead(20000))
            got += s->readAll();
        if (got.startsWith("HTTP/1.1 200")) ++signed_up;
        if (got.startsWith("HTTP/1.1 503") && got.contains(texts::server_busy)) ++busy;
    }
    // what is still queued is done or dropped before the probe ends
    QTRY_VERIFY_WITH_TIMEOUT(p.request("GET", "/health").status == 200, 20000);
    QTest::qWait(500);
    const std::vector<qint64> times = probe.finish();
    const qint64 cpu_ms = usage_of(p.pid()).cpu_ms - before.cpu_ms;
    QVERIFY(times.size() > 20);
    const qint64 p99 = times[times.size() * 99 / 100];
    qInfo("%d sign-ups, %d kept waiting: %d signed up, %d refused as busy; /health p99 %lld ms "
          "over %zu probes (max %lld); %lld ms of processor time",
          flood, waiting, signed_up, busy, p99, times.size(), times.back(), cpu_ms);
    QCOMPARE(signed_up + busy, waiting);
    QVERIFY(busy > 0 && signed_up >= 32);
    QVERIFY(times.front() >= 0); // no probe went unanswered
    if (figures_hold) QVERIFY2(p99 < 50, qPrintable(QString::number(p99)));
    // Some 2,000 hashes would take 40 s of processor time or more.
    QVERIFY2(cpu_ms < 10000, qPrintable(QString::number(cpu_ms)));
}

void TestServerLimits::clients_that_left_keep_nobody_out() {
    // The product's password work: with cheap hashes the queue would empty before it filled.
    ServerProgram p({"--pwhash-ops", "2", "--pwhash-mem", "19456", "--hash-queue", "16"});
    QVERIFY(p.start());
    QVERIFY(!p.sign_up(QStringLiteral("ali")).token.isEmpty());
    // Sign-ups whose clients close their connection straight after the request, far more
    // than the queue holds, before and after an honest login.
    const auto flood = [&](int first) {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = first; i < first + 150; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QStringLiteral("127.0.0.1"), p.port());
        }
        for (int i = 0; i < 150; ++i) {
            QTcpSocket& s = *sockets[static_cast<size_t>(i)];
            if (!s.waitForConnected(5000)) return false;
            s.write(sign_up_request(first + i));
            if (!s.waitForBytesWritten(5000)) return false;
            s.disconnectFromHost();
        }
        return true;
    };
    QVERIFY(flood(0));
    QTcpSocket login;
    login.connectToHost(QStringLiteral("127.0.0.1"), p.port());
    QVERIFY(login.waitForConnected(5000));
    const QByteArray body = R"({"emailOrUsername":"ali","password":"parola123"})";
    login.write("POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                "application/json\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QVERIFY(login.waitForBytesWritten(5000));
    QVERIFY(flood(150));
    QByteArray answer = login.readAll();
    while (!answer.endsWith('}') && login.waitForReadyRead(20000))
        answer += login.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
}

void TestServerLimits::idle_connections_beyond_the_descriptors_lock_nobody_out() {
    if (sanitized) QSKIP("the program is left no descriptor for the sanitizer's own checks");
    // The program under a low limit of open files, which it takes from this process.
    ServerProgram p;
    rlimit own{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &own) == 0);
    rlimit low = own;
    low.rlim_cur = std::min<rlim_t>(own.rlim_cur, 128);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &low) == 0);
    const bool started = p.start();
    setrlimit(RLIMIT_NOFILE, &own);
    QVERIFY(started);
    // More connections that never send a thing than the program has descriptors for.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), p.port());
        QVERIFY(idle.back()->waitForConnected(5000));
    }
    QTest::qWait(300);
    const ProcessUsage before = usage_of(p.pid());
    QTcpSocket newcomer;
    newcomer.connectToHost(QStringLiteral("127.0.0.1"), p.port());
    QVERIFY(newcomer.waitForConnected(5000));
    newcomer.write("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("{\"ok\":true}") && newcomer.waitForReadyRead(3000))
        answer += newcomer.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    // Nor does the loop spin on connections it cannot take.
    QTest::qWait(1000);
    const qint64 cpu_ms = usage_of(p.pid()).cpu_ms - before.cpu_ms;
    QVERIFY2(cpu_ms < 300, qPrintable(QString::number(cpu_ms)));
}

VORTA_SERVER_TEST_MAIN(TestServerLimits)
#include "test_server_limits.moc"
