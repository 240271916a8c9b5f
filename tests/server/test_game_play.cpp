// Whole games through the HTTP API and the realtime channel: two people and two bots from
// the deal to the game end, a surrender, a restart in the middle of a set, and the game chat.
// Every reply and every push is checked for cards of other hands.

#include "game_table.h"
#include "server/engine/texts.h"
#include "server_test_main.h"

#include <QElapsedTimer>
#include <QTest>

using namespace game_table;
namespace t = vorta::engine::texts;

namespace {

// Plays on until `done` holds: bots and set pauses by the clock, people's turns through the
// API (draw, then throw the first card the throw rule allows) or, every third turn, by the
// turn timer. False when the game does not move on.
bool play_until(GameTable& g, const std::function<bool(const QJsonObject&)>& done,
                int* hand_turns = nullptr, int* timer_turns = nullptr) {
    for (int step = 0; step < 20000; ++step) {
        const QJsonObject e = g.full();
        if (done(e)) return true;
        const qint64 due = g.live().next_due();
        if (due <= 0) return false;
        const int seat = seat_on_turn(e);
        const bool person = e.value("phase") == "playing" && !g.live().engine().is_bot(seat);
        if (!person || step % 3 == 0) {
            g.pass(std::max<qint64>(1, due - g.now()));
            if (person && timer_turns) ++*timer_turns;
            continue;
        }
        if (!e.value("turnDrawn").toBool() && !g.move(seat, "DKAL").json.contains("game"))
            return false;
        bool thrown = false;
        for (const QString& card : hand_of(g.view(seat), seat)) {
            const Reply r = g.move(seat, "KAGITAT", {{"cardId", card}});
            if (r.status == 200) {
                thrown = true;
                break;
            }
            if (r.error() != QString(t::ISLER_NO_THROW)) {
                qWarning() << "throw of" << card << "refused:" << r.error();
                return false;
            }
        }
        if (!thrown) return false;
        if (hand_turns) ++*hand_turns;
    }
    return false;
}

bool phase_is(const QJsonObject& e, const char* phase) {
    return e.value("phase").toString() == QLatin1String(phase);
}

int sum_of_set_scores(const QJsonObject& e, int seat) {
    int sum = 0;
    for (const QJsonValue& r : e.value("setResults").toArray())
        for (const QJsonValue& row : r.toObject().value("scores").toArray())
            if (row.toObject().value("seat").toInt() == seat)
                sum += row.toObject().value("score").toInt();
    return sum;
}

} // namespace

class TestGamePlay : public QObject {
    Q_OBJECT

private slots:
    void two_people_two_bots_to_the_game_end();
    void surrender_passes_the_seat_to_a_bot();
    void restart_in_the_middle_of_a_set();
    void chat_relays_trimmed_lines();
    void every_path_carries_one_document();
    void bots_move_when_their_time_comes();
};

void TestGamePlay::two_people_two_bots_to_the_game_end() {
    GameTable g;
    QVERIFY(g.open({{"setCount", 2}, {"minMoveTime", 10}}));
    int by_hand = 0, by_timer = 0, set_ends_seen = 0;
    QVERIFY(play_until(
        g,
        [&](const QJsonObject& e) {
            if (phase_is(e, "setEnd")) {
                // During the pause every seat sees the hands that were left.
                const QJsonObject v = g.view(1);
                set_ends_seen += v.value("setEndHands").toArray().size() == 4;
            }
            return phase_is(e, "gameEnd");
        },
        &by_hand, &by_timer));
    QVERIFY2(g.first_problem.isEmpty(), qPrintable(g.first_problem));
    QVERIFY(by_hand > 0 && by_timer > 0);
    QVERIFY(set_ends_seen > 0);

    // The administrator's watch carries every hand.
    const QJsonObject watched = g.full();
    for (int s = 0; s < 4; ++s)
        QCOMPARE(hand_of(watched, s).size(), player_of(watched, s).value("handCount").toInt());
    QVERIFY(!hand_of(watched, 1).isEmpty() || !hand_of(watched, 2).isEmpty());

    const QJsonObject e = g.view(0);
    QCOMPARE(e.value("phase").toString(), QString("gameEnd"));
    QCOMPARE(e.value("setResults").toArray().size(), 2);
    QVERIFY(e.value("setEndHands").isNull());
    const QJsonArray scores = e.value("scores").toArray();
    int best = 0;
    for (int s = 0; s < 4; ++s) {
        QCOMPARE(scores[s].toInt(), sum_of_set_scores(e, s));
        if (scores[s].toInt() < scores[best].toInt()) best = s;
    }
    QCOMPARE(e.value("matchWinnerSeat").toInt(), best);

    // The game is over for its people and its table.
    for (const Account& a : g.people)
        QVERIFY(g.server.request("GET", "/api/games/mine/active", {}, a.token)
                    .json.value("game")
                    .isNull());
    QCOMPARE(g.server.request("GET", "/api/tables/" + g.table, {}, g.people[0].token)
                 .json.value("table")
                 .toObject()
                 .value("status")
                 .toString(),
             QString("finished"));
    QCOMPARE(g.move(0, "DKAL").status, 409);

    QVERIFY2(g.push_problem().isEmpty(), qPrintable(g.push_problem()));
    // Both people heard of every move, their own, the bots' and the timer's.
    for (const auto& peer : g.peers) {
        int moves = 0, automatic = 0, last_phase_end = 0;
        for (const auto& [name, payload] : events_of(*peer)) {
            if (name == "game:move") {
                ++moves;
                automatic += payload.value("auto").toBool();
                QCOMPARE(payload.value("gameId").toString(), g.game);
                QVERIFY(payload.value("action").isString());
                const int seat = payload.value("seat").toInt(-1);
                QVERIFY(seat >= 0 && seat < 4);
            }
            if (name == "game:state")
                last_phase_end = payload.value("game")
                                     .toObject()
                                     .value("engineState")
                                     .toObject()
                                     .value("phase") == "gameEnd";
        }
        QVERIFY(moves > automatic && automatic > 0);
        QVERIFY(last_phase_end);
    }
}

void TestGamePlay::surrender_passes_the_seat_to_a_bot() {
    GameTable g;
    QVERIFY(g.open({{"setCount", 2}, {"minMoveTime", 10}}));
    QVERIFY(g.move(0, "DKAL").status == 200);
    QCOMPARE(g.server.request("POST", "/api/games/" + g.game + "/surrender", {}, g.people[1].token)
                 .status,
             200);
    QCOMPARE(g.server.request("GET", "/api/games/" + g.game, {}, g.people[1].token).status, 403);
    QVERIFY(g.server.request("GET", "/api/games/mine/active", {}, g.people[1].token)
                .json.value("game")
                .isNull());
    const QJsonObject doc = g.server.request("GET", "/api/games/" + g.game, {}, g.people[0].token)
                                .json.value("game")
                                .toObject();
    const QJsonObject seat1 = doc.value("players").toArray()[1].toObject();
    QVERIFY(seat1.value("isAI").toBool());
    QVERIFY(seat1.value("surrendered").toBool());
    QCOMPARE(seat1.value("name").toString(), QString("Bot 2")); // while the game runs

    // The bot plays the seat on; the set's score carries the penalty.
    QVERIFY(play_until(g, [](const QJsonObject& e) { return !phase_is(e, "playing"); }));
    const QJsonObject e = g.view(0);
    const QJsonObject row =
        e.value("lastSetResult").toObject().value("scores").toArray()[1].toObject();
    const QJsonObject b = row.value("breakdown").toObject();
    QCOMPARE(b.value("cekilmeCeza").toInt(), 200);
    QVERIFY(b.value("durum").toString().startsWith(QString(t::DURUM_SURRENDERED)));
    QVERIFY(row.value("score").toInt() >= 200 + b.value("bonus").toInt());

    // The last person leaving ends the game and closes the table.
    QCOMPARE(g.server.request("POST", "/api/games/" + g.game + "/surrender", {}, g.people[0].token)
                 .status,
             200);
    QCOMPARE(g.full().value("phase").toString(), QString("gameEnd"));
    // The final table names both seats by the people who gave them up, and neither wins.
    const QJsonObject over =
        g.server.request("GET", "/api/admin/games/" + g.game, {}, g.admin.token)
            .json.value("game")
            .toObject();
    QCOMPARE(over.value("players").toArray()[0].toObject().value("name").toString(),
             g.people[0].name);
    QCOMPARE(over.value("players").toArray()[1].toObject().value("name").toString(),
             g.people[1].name);
    QVERIFY(over.value("engineState").toObject().value("matchWinnerSeat").toInt() >= 2);
    QCOMPARE(g.server.request("GET", "/api/tables/" + g.table, {}, g.people[0].token)
                 .json.value("table")
                 .toObject()
                 .value("status")
                 .toString(),
             QString("finished"));
    QVERIFY2(g.first_problem.isEmpty(), qPrintable(g.first_problem));
    QVERIFY2(g.push_problem().isEmpty(), qPrintable(g.push_problem()));
}

void TestGamePlay::restart_in_the_middle_of_a_set() {
    GameTable g;
    QVERIFY(g.open({{"minMoveTime", 10}}));
    // A few turns in, the person at seat 0 has drawn and not yet thrown.
    QVERIFY(play_until(g, [&](const QJsonObject& e) {
        return e.value("melds").toArray().size() + e.value("discard").toArray().size() >= 6 &&
               seat_on_turn(e) == 0 && !e.value("turnDrawn").toBool();
    }));
    QCOMPARE(g.move(0, "DKAL").status, 200);
    const QJsonObject before[2] = {g.view(0), g.view(1)};
    const QJsonObject full_before = g.full();

    QVERIFY(g.server.restart());
    // The server going down ended the people's connections, but holds no seat for them: they
    // come back to the restarted server as they were.
    for (const QJsonValue& p :
         g.server.request("GET", "/api/games/" + g.game, {}, g.people[0].token)
             .json.value("game")
             .toObject()
             .value("players")
             .toArray())
        QVERIFY(!p.toObject().contains("away"));
    QVERIFY(g.join_peers());
    QCOMPARE(g.view(0), before[0]);
    QCOMPARE(g.view(1), before[1]);
    QCOMPARE(g.full(), full_before);

    // The turn timer runs on from its stored deadline: the throw falls due then, not later.
    const qint64 deadline = static_cast<qint64>(before[0].value("turnDeadline").toDouble());
    g.pass(deadline - g.now() - 1);
    QCOMPARE(seat_on_turn(g.view(0)), 0);
    g.pass(1);
    const QJsonObject after = g.view(0);
    QCOMPARE(seat_on_turn(after), 1);
    QCOMPARE(player_of(after, 0).value("handCount").toInt(),
             player_of(before[0], 0).value("handCount").toInt() - 1);
    QVERIFY2(g.first_problem.isEmpty(), qPrintable(g.first_problem));
    QVERIFY2(g.push_problem().isEmpty(), qPrintable(g.push_problem()));
}

void TestGamePlay::chat_relays_trimmed_lines() {
    GameTable g;
    QVERIFY(g.open());
    const auto say = [&](const QString& text) {
        return g.peers[0]->emit_with_ack("game:chat", {{"gameId", g.game}, {"text", text}});
    };
    QCOMPARE(say("  merhaba  ")->value("ok").toBool(), true);
    const auto line = g.peers[1]->wait_event("game:chat");
    QVERIFY(line);
    QCOMPARE(line->value("user").toString(), QString("ayse"));
    QCOMPARE(line->value("text").toString(), QString("merhaba"));
    QCOMPARE(say(QString(400, u'x'))->value("ok").toBool(), true);
    QCOMPARE(g.peers[1]->wait_event("game:chat")->value("text").toString().size(), 300);
    QVERIFY(say("   ")->contains("error"));
    QVERIFY(g.peers[1]->sync());
    QCOMPARE(g.peers[1]->count("game:chat"), 2);
}

// A player reads the game from the reply to a move, the push after it, a refresh and a join
// into the room: each is the same document.
void TestGamePlay::every_path_carries_one_document() {
    GameTable g;
    QVERIFY(g.open({{"setCount", 2}}));
    for (int i = 0; i < 50 && seat_on_turn(g.view(0)) > 1; ++i)
        g.pass(1000); // the bots play until a person is on turn
    const int seat = seat_on_turn(g.view(0));
    QVERIFY(seat == 0 || seat == 1);
    const Reply moved = g.move(seat, "DKAL");
    QCOMPARE(moved.status, 200);
    const QJsonObject reply = moved.json.value("game").toObject();
    QVERIFY(g.peers[seat]->sync());
    const auto pushed = g.peers[seat]->last("game:state");
    QVERIFY(pushed);
    QCOMPARE(pushed->value("game").toObject(), reply);
    QCOMPARE(g.server.request("GET", "/api/games/" + g.game, {}, g.people[seat].token)
                 .json.value("game")
                 .toObject(),
             reply);
    g.peers[seat]->clear();
    g.peers[seat]->emit_event("game:join", {{"gameId", g.game}});
    const auto joined = g.peers[seat]->wait_event("game:state");
    QVERIFY(joined);
    QCOMPARE(joined->value("game").toObject(), reply);
}

// With nobody moving the clock, a bot plays when its pause is over: each game is woken when it
// falls due, by the server itself.
void TestGamePlay::bots_move_when_their_time_comes() {
    TestServer server;
    QVERIFY(server.start());
    const Account ayse = server.sign_up("ayse");
    const Reply made = server.request("POST", "/api/tables", {{"capacity", 4}}, ayse.token);
    const QString table = made.json.value("table").toObject().value("_id").toString();
    for (int seat : {1, 2, 3})
        QCOMPARE(
            server
                .request("POST", "/api/tables/" + table + "/ai", {{"seatIndex", seat}}, ayse.token)
                .status,
            200);
    const QString game = server.request("GET", "/api/games/mine/active", {}, ayse.token)
                             .json.value("game")
                             .toObject()
                             .value("_id")
                             .toString();
    WsPeer peer;
    QVERIFY(peer.open(server.ws_url(ayse.token)));
    peer.emit_event("game:join", {{"gameId", game}});
    QVERIFY(peer.wait_event("game:state"));
    const auto move = [&](const QString& action, const QJsonObject& payload = {}) {
        return server.request("POST", "/api/games/" + game + "/move",
                              {{"action", action}, {"payload", payload}}, ayse.token);
    };
    QCOMPARE(move("DKAL").status, 200);
    const QJsonObject drawn = server.request("GET", "/api/games/" + game, {}, ayse.token)
                                  .json.value("game")
                                  .toObject()
                                  .value("engineState")
                                  .toObject();
    bool thrown = false;
    for (const QString& card : hand_of(drawn, 0))
        if ((thrown = move("KAGITAT", {{"cardId", card}}).status == 200)) break;
    QVERIFY(thrown);
    QElapsedTimer waited;
    waited.start();
    // The pushes of the person's own moves may come first.
    int turn = -1;
    while (turn != 2 && waited.elapsed() < 5000) {
        const auto pushed = peer.wait_event("game:state", 5000);
        QVERIFY(pushed);
        turn = seat_on_turn(pushed->value("game").toObject().value("engineState").toObject());
    }
    QCOMPARE(turn, 2);
    // Not before its pause, and well within the time it may take.
    QVERIFY2(waited.elapsed() >= vorta::engine::BOT_PAUSE_MS - 100,
             qPrintable(QString::number(waited.elapsed())));
}

VORTA_SERVER_TEST_MAIN(TestGamePlay)
#include "test_game_play.moc"
