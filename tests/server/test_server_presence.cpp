// Presence, seen from the lobby's members of the real program: however often somebody comes
// and goes, a member hears the list about once per push interval, and a member that asks to
// join the lobby again and again is not sent the list again and again.

#include "program_fixture.h"
#include "server_test_main.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>
#include <memory>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

QStringList names_in(const QJsonObject& presence) {
    QStringList out;
    for (const QJsonValue& u : presence.value(QStringLiteral("users")).toArray())
        out.append(u.toObject().value(QStringLiteral("username")).toString());
    return out;
}

// Whether the last list `member` heard names `expected` people; events arrive only while the
// event loop runs, as the waits that call this run it.
bool heard_everyone(const WsPeer& member, int expected) {
    const std::optional<QJsonObject> last = member.last("presence:update");
    return last && names_in(*last).size() == expected;
}

std::unique_ptr<WsPeer> in_lobby(ServerProgram& p, const Account& a) {
    auto peer = std::make_unique<WsPeer>();
    if (!peer->open(p.ws_url(a.token)) || !peer->emit_with_ack("lobby:join")) return nullptr;
    return peer;
}

} // namespace

class TestServerPresence : public QObject {
    Q_OBJECT
private slots:
    void pushes_keep_their_interval_however_often_people_move();
    void joining_again_sends_nothing_new();
};

void TestServerPresence::pushes_keep_their_interval_however_often_people_move() {
    ServerProgram p;
    QVERIFY(p.start());
    std::vector<std::unique_ptr<WsPeer>> members;
    for (int i = 0; i < 30; ++i) {
        members.push_back(in_lobby(p, p.sign_up(QStringLiteral("uye%1").arg(i))));
        QVERIFY(members.back());
    }
    std::vector<Account> arrivals;
    for (int i = 0; i < 25; ++i)
        arrivals.push_back(p.sign_up(QStringLiteral("yeni%1").arg(i)));
    // The pushes of the members' own arrival are over once each has heard all thirty.
    for (auto& m : members)
        QTRY_VERIFY_WITH_TIMEOUT(heard_everyone(*m, 30), 10000);
    for (auto& m : members)
        m->clear();
    // Somebody new comes online every 120 ms for three seconds: every moment has news.
    std::vector<std::unique_ptr<WsPeer>> arrived;
    QElapsedTimer clock;
    clock.start();
    for (const Account& a : arrivals) {
        arrived.push_back(std::make_unique<WsPeer>());
        QVERIFY(arrived.back()->open(p.ws_url(a.token)));
        QTest::qWait(120);
    }
    const qint64 window = clock.elapsed();
    // The last change goes out too; nothing is lost by the coalescing: the last word holds
    // everybody.
    for (auto& m : members)
        QTRY_VERIFY_WITH_TIMEOUT(heard_everyone(*m, 55), 10000);
    for (auto& m : members)
        QVERIFY(m->sync());
    const int heard = members.front()->count("presence:update");
    const int interval = HubConfig().presence_interval_ms;
    qInfo("%zu arrivals in %lld ms: a member heard %d presence pushes", arrivals.size(), window,
          heard);
    QVERIFY2(heard >= 2 && heard <= window / interval + 2, qPrintable(QString::number(heard)));
}

void TestServerPresence::joining_again_sends_nothing_new() {
    ServerProgram p;
    QVERIFY(p.start());
    std::vector<std::unique_ptr<WsPeer>> others;
    for (int i = 0; i < 20; ++i)
        others.push_back(in_lobby(p, p.sign_up(QStringLiteral("uye%1").arg(i))));
    auto eager = in_lobby(p, p.sign_up(QStringLiteral("israrci")));
    QVERIFY(eager);
    QTRY_VERIFY_WITH_TIMEOUT(heard_everyone(*eager, 21), 10000);
    QVERIFY(eager->sync());
    const int before = eager->count("presence:update");
    QVERIFY(before >= 1);
    for (int i = 0; i < 2000; ++i)
        eager->emit_event("lobby:join");
    QVERIFY(eager->sync());
    QCOMPARE(eager->count("presence:update"), before);
    QCOMPARE(p.request("GET", "/health").status, 200);
    // After leaving, a join is a lobby screen opened anew: it hears the list again.
    QVERIFY(eager->emit_with_ack("lobby:leave"));
    QVERIFY(eager->emit_with_ack("lobby:join"));
    QTRY_COMPARE_WITH_TIMEOUT(eager->count("presence:update"), before + 1, 3000);
    QCOMPARE(names_in(*eager->last("presence:update")).size(), 21);
}

VORTA_SERVER_TEST_MAIN(TestServerPresence)
#include "test_server_presence.moc"
