// The password work of sign-up and login runs beside the event loop: others are answered
// while a hash is in flight, the name's uniqueness still decides between two sign-ups that
// hash at once, and an answer whose client or server went away harms nothing.

#include "server/common/texts.h"
#include "server_fixture.h"
#include "server_test_main.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

// A fast real hasher behind a gate: while the gate is shut, hashing and verifying wait there,
// so a test holds a sign-in in flight as long as it likes without timing anything.
class GatedHasher final : public PasswordHasher {
public:
    GatedHasher() : PasswordHasher({1, 8 * 1024}) {}
    QString hash(const QString& password) const override {
        pass_gate();
        return PasswordHasher::hash(password);
    }
    bool verify(const QString& hash, const QString& password) const override {
        pass_gate();
        return PasswordHasher::verify(hash, password);
    }
    void set_open(bool open) {
        {
            std::lock_guard lock(_mutex);
            _open = open;
        }
        _changed.notify_all();
    }
    int waiting() const { return _waiting.load(); }

private:
    void pass_gate() const {
        std::unique_lock lock(_mutex);
        ++_waiting;
        _changed.wait(lock, [this] { return _open; });
        --_waiting;
    }
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    mutable std::atomic<int> _waiting{0};
    bool _open = true;
};

// Shuts the gate for as long as it lives. It opens again on every way out of a test, a failed
// check included, so that no worker stays blocked and the test ends in seconds rather than
// hanging in the server's teardown.
class GateShut {
public:
    explicit GateShut(GatedHasher& gate) : _gate(gate) { _gate.set_open(false); }
    ~GateShut() { open(); }
    GateShut(const GateShut&) = delete;
    GateShut& operator=(const GateShut&) = delete;
    void open() { _gate.set_open(true); }

private:
    GatedHasher& _gate;
};

QJsonObject sign_up_body(const QString& name, const QString& email) {
    return {{QStringLiteral("username"), name},
            {QStringLiteral("email"), email},
            {QStringLiteral("password"), QStringLiteral("parola123")}};
}

} // namespace

class TestServerPasswordWork : public QObject {
    Q_OBJECT
private slots:
    void others_are_answered_while_a_password_hashes_data();
    void others_are_answered_while_a_password_hashes();
    void one_name_signed_up_twice_at_once_data();
    void one_name_signed_up_twice_at_once();
    void answer_without_anyone_to_take_it_data();
    void answer_without_anyone_to_take_it();

private:
    // Sends without waiting; the reply is parented to `net`.
    QNetworkReply* send(QNetworkAccessManager& net, const TestServer& s, const QString& path,
                        const QJsonObject& body) {
        QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(s.port()).arg(path)));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return net.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    static int status_of(QNetworkReply* r) {
        return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    static QJsonObject json_of(QNetworkReply* r) {
        return QJsonDocument::fromJson(r->readAll()).object();
    }
};

void TestServerPasswordWork::others_are_answered_while_a_password_hashes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("sign-up") << QStringLiteral("/api/auth/signup")
                             << sign_up_body(QStringLiteral("veli"), QStringLiteral("v@b.co"));
    QTest::newRow("login") << QStringLiteral("/api/auth/login")
                           << QJsonObject{
                                  {QStringLiteral("emailOrUsername"), QStringLiteral("ali")},
                                  {QStringLiteral("password"), QStringLiteral("parola123")}};
}

void TestServerPasswordWork::others_are_answered_while_a_password_hashes() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    auto gate = std::make_shared<GatedHasher>();
    TestServer s([gate](ServerConfig& c) { c.hasher = gate; });
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    QVERIFY(!ali.token.isEmpty());

    GateShut shut(*gate);
    QNetworkAccessManager net;
    QNetworkReply* slow = send(net, s, path, body);
    QTRY_COMPARE(gate->waiting(), 1);
    // Another client, signed in or not, is answered while the hash waits at the gate.
    QCOMPARE(s.request("GET", QStringLiteral("/health")).status, 200);
    QCOMPARE(s.request("GET", QStringLiteral("/api/tables"), {}, ali.token).status, 200);
    QVERIFY(!slow->isFinished());

    shut.open();
    QTRY_VERIFY(slow->isFinished());
    QCOMPARE(status_of(slow), 200);
    const QString token = json_of(slow).value(QStringLiteral("token")).toString();
    QVERIFY(!token.isEmpty());
    QCOMPARE(s.request("GET", QStringLiteral("/api/tables"), {}, token).status, 200);
}

void TestServerPasswordWork::one_name_signed_up_twice_at_once_data() {
    QTest::addColumn<int>("workers");
    // With one worker the second hash waits in the queue, with two both hash at once; the
    // name's uniqueness decides either way.
    QTest::newRow("one worker") << 1;
    QTest::newRow("two workers") << 2;
}

void TestServerPasswordWork::one_name_signed_up_twice_at_once() {
    QFETCH(int, workers);
    auto gate = std::make_shared<GatedHasher>();
    TestServer s([gate, workers](ServerConfig& c) {
        c.hasher = gate;
        c.hash_queue.workers = workers;
    });
    QVERIFY(s.start());
    GateShut shut(*gate);
    QNetworkAccessManager net;
    // Both pass the first look at the name, since neither account exists yet.
    QNetworkReply* first = send(net, s, QStringLiteral("/api/auth/signup"),
                                sign_up_body(QStringLiteral("ali"), QStringLiteral("a1@b.co")));
    QNetworkReply* second = send(net, s, QStringLiteral("/api/auth/signup"),
                                 sign_up_body(QStringLiteral("ALI"), QStringLiteral("a2@b.co")));
    QTRY_COMPARE(s.app().accounts().password_work_pending(), 2);
    QTRY_COMPARE(gate->waiting(), workers);
    shut.open();
    QTRY_VERIFY(first->isFinished() && second->isFinished());

    QList<int> statuses{status_of(first), status_of(second)};
    std::sort(statuses.begin(), statuses.end());
    QCOMPARE(statuses, (QList<int>{200, 409}));
    QNetworkReply* refused = status_of(first) == 409 ? first : second;
    QCOMPARE(json_of(refused).value(QStringLiteral("error")).toString(),
             QString::fromUtf8(texts::username_taken));
    QVERIFY(!s.log_in(QStringLiteral("ali")).token.isEmpty());
}

void TestServerPasswordWork::answer_without_anyone_to_take_it_data() {
    QTest::addColumn<bool>("server_stops");
    QTest::newRow("client hangs up") << false;
    QTest::newRow("server stops") << true;
}

void TestServerPasswordWork::answer_without_anyone_to_take_it() {
    QFETCH(bool, server_stops);
    auto gate = std::make_shared<GatedHasher>();
    TestServer s([gate](ServerConfig& c) { c.hasher = gate; });
    QVERIFY(s.start());
    GateShut shut(*gate);
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), s.port());
    QVERIFY(client.waitForConnected(5000));
    const QByteArray body =
        QJsonDocument(sign_up_body(QStringLiteral("ali"), QStringLiteral("a@b.co")))
            .toJson(QJsonDocument::Compact);
    client.write("POST /api/auth/signup HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                 "Content-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QTRY_COMPARE(gate->waiting(), 1);
    client.abort();
    if (server_stops) {
        // The hash finishes while nothing runs the loop; its answer is dropped with the server.
        shut.open();
        s.stop();
        return;
    }
    // The server sees the hang-up before the hash finishes.
    QCOMPARE(s.request("GET", QStringLiteral("/health")).status, 200);
    shut.open();
    // The sign-up itself went through: the name is taken now.
    QTRY_COMPARE(s.request("POST", QStringLiteral("/api/auth/signup"),
                           sign_up_body(QStringLiteral("ali"), QStringLiteral("z@b.co")))
                     .status,
                 409);
}

VORTA_SERVER_TEST_MAIN(TestServerPasswordWork)
#include "test_server_password_work.moc"
