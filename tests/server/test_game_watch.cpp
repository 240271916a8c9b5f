// Watching a running game: anybody signed in watches a public table's game, a private one's
// with its code or a seat; a watcher's documents, replies and pushes alike, hold no card of a
// hand, checked as the players' are; watchers hear no chat and write none; the players hear
// how many watch. The administrators' full watch is recorded at each use and listed.

#include "game_table.h"
#include "server_test_main.h"

#include <QTest>

using namespace game_table;

namespace {

// Lets the clock run the game on: bots play, people's turns run out.
void run_on(GameTable& g, int steps) {
    for (int i = 0; i < steps; ++i) {
        const qint64 due = g.live().next_due();
        if (due <= 0) return;
        g.pass(std::max<qint64>(1, due - g.now()));
    }
}

// What is wrong with a document a watcher got: the check of the players' documents, for a
// reader who holds no seat.
QString watcher_problem(GameTable& g, const QJsonObject& doc, const QByteArray& text) {
    QString p = redaction_problem(doc, -1);
    if (p.isEmpty()) {
        const QString card = leaked_card(text, g.full(), -1);
        if (!card.isEmpty()) p = "card " + card + " of a hand named";
    }
    return p;
}

} // namespace

class TestGameWatch : public QObject {
    Q_OBJECT
private slots:
    void a_watcher_sees_no_hand_and_no_chat();
    void who_may_watch_data();
    void who_may_watch();
    void the_full_watch_is_recorded_at_each_use();
};

void TestGameWatch::a_watcher_sees_no_hand_and_no_chat() {
    GameTable g;
    QVERIFY(g.open({{"minMoveTime", 10}}));
    const Account ece = g.server.sign_up("ece");
    const Reply r = g.server.request("GET", "/api/games/" + g.game + "/watch", {}, ece.token);
    QCOMPARE(r.status, 200);
    const QString problem = watcher_problem(g, r.json.value("game").toObject(), r.raw);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // the public part is there: every seat's count of cards
    for (int s = 0; s < 4; ++s)
        QVERIFY(player_of(r.json["game"].toObject()["engineState"].toObject(), s)
                    .value("handCount")
                    .toInt() > 0);

    auto watcher = peer_of(g.server, ece);
    QVERIFY(watcher);
    const auto ack = watcher->emit_with_ack("game:watch", {{"gameId", g.game}});
    QVERIFY(ack && !ack->contains("error"));
    QVERIFY(watcher->wait_event("game:state"));
    // the players hear that one watches, the watcher too
    for (auto& p : g.peers) {
        const auto heard = p->wait_event("game:watchers");
        QVERIFY(heard);
        QCOMPARE(heard->value("count").toInt(), 1);
    }
    // a line of chat reaches the players only; the watcher may write none
    g.peers[0]->emit_event("game:chat", {{"gameId", g.game}, {"text", "merhaba"}});
    QVERIFY(g.peers[1]->wait_event("game:chat"));
    const auto refused = watcher->emit_with_ack("game:chat", {{"gameId", g.game}, {"text", "x"}});
    QVERIFY(refused && refused->contains("error"));

    run_on(g, 40);
    QVERIFY(watcher->sync());
    int states = 0;
    for (const auto& [name, payload] : events_of(*watcher)) {
        QVERIFY2(name != "game:chat" && name != "game:move", qPrintable(name));
        if (name != "game:state") continue;
        ++states;
        const QJsonObject doc = payload.value("game").toObject();
        const QString p = redaction_problem(doc, -1);
        QVERIFY2(p.isEmpty(), qPrintable(p));
    }
    QVERIFY(states > 5);
    // and what the watcher holds now names no card of the hands as they are now
    const Reply now = g.server.request("GET", "/api/games/" + g.game + "/watch", {}, ece.token);
    const QString later = watcher_problem(g, now.json.value("game").toObject(), now.raw);
    QVERIFY2(later.isEmpty(), qPrintable(later));

    // the watcher goes: the players hear it
    for (auto& p : g.peers)
        p->clear();
    watcher->emit_event("game:unwatch", {{"gameId", g.game}});
    for (auto& p : g.peers) {
        const auto heard = p->wait_event("game:watchers");
        QVERIFY(heard);
        QCOMPARE(heard->value("count").toInt(-1), 0);
    }
}

void TestGameWatch::who_may_watch_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");
    QTest::newRow("outsider, no code") << "outsider"
                                       << "" << 404;
    QTest::newRow("outsider, wrong code") << "outsider"
                                          << "ZZZZZZ" << 404;
    QTest::newRow("outsider, the code") << "outsider"
                                        << "right" << 200;
    QTest::newRow("seated, no code") << "seated"
                                     << "" << 200;
}

void TestGameWatch::who_may_watch() {
    QFETCH(QString, who);
    QFETCH(QString, code);
    QFETCH(int, status);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up("ali"), veli = s.sign_up("veli"), can = s.sign_up("can");
    const QJsonObject table =
        s.request("POST", "/api/tables", {{"capacity", 2}, {"private", true}}, ali.token)
            .json.value("table")
            .toObject();
    const QString right = table.value("code").toString();
    const QJsonObject joined =
        s.request("POST", "/api/tables/code/join", {{"code", right}}, veli.token)
            .json.value("table")
            .toObject();
    const QString game = joined.value("currentGame").toString();
    QVERIFY(!game.isEmpty());
    const Account& reader = who == u"seated" ? veli : can;
    const QString sent = code == u"right" ? right : code;
    const Reply r =
        s.request("GET", "/api/games/" + game + "/watch" + (sent.isEmpty() ? "" : "?code=" + sent),
                  {}, reader.token);
    QCOMPARE(r.status, status);
    // the channel answers alike
    auto peer = peer_of(s, reader);
    QVERIFY(peer);
    const auto ack = peer->emit_with_ack("game:watch", {{"gameId", game}, {"code", sent}});
    QVERIFY(ack);
    QCOMPARE(ack->contains("error"), status != 200);
    // a game that is not there answers as one that may not be watched
    QCOMPARE(s.request("GET", "/api/games/6b0000000000000000000000/watch", {}, can.token).status,
             404);
}

void TestGameWatch::the_full_watch_is_recorded_at_each_use() {
    GameTable g;
    QVERIFY(g.open());
    // the lobby's "İzle", then the watch's polls: one use
    QCOMPARE(
        g.server.request("GET", "/api/admin/tables/" + g.table + "/game", {}, g.admin.token).status,
        200);
    for (int i = 0; i < 3; ++i) {
        g.pass(2'000);
        g.full();
    }
    const auto listed = [&] {
        return g.server.request("GET", "/api/admin/watches", {}, g.admin.token)
            .json.value("watches")
            .toArray();
    };
    QCOMPARE(listed().size(), 1);
    const QJsonObject first = listed()[0].toObject();
    QCOMPARE(first.value("user").toObject().value("username").toString(), QString("yonetici"));
    QCOMPARE(first.value("game").toString(), g.game);
    QCOMPARE(first.value("table").toString(), g.table);
    QCOMPARE(first.value("at").toString(), vorta::server::iso_of(START_MS));
    // a watch taken up again after a pause is another use, listed first
    g.pass(vorta::server::Lobby::watch_gap_ms);
    g.full();
    QCOMPARE(listed().size(), 2);
    QCOMPARE(listed()[0].toObject().value("at").toString(), vorta::server::iso_of(g.now()));
    // the list is the administrators' alone
    QCOMPARE(g.server.request("GET", "/api/admin/watches", {}, g.people[0].token).status, 403);
}

VORTA_SERVER_TEST_MAIN(TestGameWatch)
#include "test_game_watch.moc"
