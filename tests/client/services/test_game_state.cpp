// The game state store: server events, the cross-screen commands and the seat lookups.

#include "client/services/auth.h"
#include "client/services/channel_ticker.h"
#include "client/services/channel_transport.h"
#include "client/services/game_state.h"
#include "client/services/screen_router.h"
#include "http_test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vorta::services;

namespace {

// Text that isn't a JSON object, malformed JSON included, comes out as an empty object without an
// error. A typing mistake in a test's payload therefore looks like an empty push.
QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Notes the requested screen changes in call order in place of showing a screen, so a test can
// check both how many were asked for and with which timing.
struct RecordingRouter : ScreenRouter {
    std::vector<std::pair<OnlineScreen, SwitchTiming>> switches;
    void switch_to(OnlineScreen s, SwitchTiming t) override { switches.emplace_back(s, t); }
};

// A signed-out client with its store, wired for one test. The network client owns the memory
// transport; `mem` is a plain reference into it, and the downcast holds because the constructor
// itself passed a MemoryTransport in. The router is set in the constructor body, before a test can
// send the event that needs it.
struct World {
    explicit World(const QString& cfg, const QString& base = QStringLiteral("http://127.0.0.1:1"))
        : auth(cfg), net(auth, config(base), std::make_unique<MemoryTransport>()), state(auth, net),
          mem(static_cast<MemoryTransport&>(net.channel().transport())),
          changed(&state, &GameState::state_changed), chats(&state, &GameState::chat_received) {
        state.set_router(&router);
    }
    // Only the HTTP base varies. The socket address stays the same even when a test brings its own
    // HTTP server, because socket frames pass through the memory transport.
    static EndpointConfig config(const QString& base) {
        EndpointConfig c;
        c.base_url = base;
        c.ws_url = QUrl("ws://127.0.0.1:1/socket.io/?EIO=4&transport=websocket");
        return c;
    }
    // Hands the event straight to the store, without the channel. Left out, the payload is an
    // empty object, which is how the tests stand for a push that carries no fields.
    void event(const QString& name, const char* payload = "{}") {
        state.handle_event(name, obj(payload));
    }
    // Delivers a frame the way the server would, through the channel.
    void frame(const QString& f) {
        // The push only queues the text; the update after it lets the channel read it. Callers
        // check the result right after this returns, so both steps belong together.
        mem.push_frame(f);
        net.update(0.016);
    }
    // Members are built in the order they stand here, whatever the initializer list says: the
    // client needs the sign-in, the store needs both, `mem` needs the client's channel, and the
    // spies need the store. Moving one up would use an object before it exists.
    Auth auth;
    NetworkClient net;
    GameState state;
    MemoryTransport& mem;
    RecordingRouter router;
    QSignalSpy changed, chats;
};

// The id "me" sits at seat 2 as an object and at seat 3 as a bare id, so a lookup has to choose
// between them. Seat 2's hand ends with the number 5, which isn't a card text and has to drop out.
const char* game_with_players =
    R"({"_id":"g1","table":"t1","status":"playing","players":[)"
    R"({"seat":0,"user":{"_id":"other","username":"A"}},)"
    R"({"seat":2,"user":{"_id":"me","username":"Ben"}},)"
    R"({"seat":3,"user":"me"}],)"
    R"("engineState":{"currentTurnSeat":2,"players":[{"seat":0,"hand":["S-2#1"]},{"seat":2,"hand":["H-10#2","JOKER1",5]}]}})";

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in `_data` fills the rows for the
// slot of the same name. The tests share the temporary directory but build a World of their own.
class TestGameState : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    // The same path for the whole run, so a second Auth built on it reads what the first one left
    // on disk. The forced logout test relies on that.
    QString cfg() const { return _dir.filePath(QStringLiteral("auth.cfg")); }

private slots:
    // Qt Test calls this before each test function and again before each data row, so a sign-in
    // saved by an earlier one isn't loaded by the next World.
    void init() { QFile::remove(cfg()); }

    // `empty` speaks of the stored table, not of its id: a table without an id is still stored,
    // with the id left empty. Where both keys are present, `_id` wins over `id`.
    void table_pushes_are_stored_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("empty");
        QTest::newRow("_id") << R"({"table":{"_id":"t1","id":"x"}})"
                             << "t1" << false;
        QTest::newRow("id only") << R"({"table":{"id":"t2"}})"
                                 << "t2" << false;
        QTest::newRow("no id") << R"({"table":{"name":"x"}})"
                               << "" << false;
        QTest::newRow("missing table") << R"({})"
                                       << "" << true;
        QTest::newRow("table not an object") << R"({"table":"t3"})"
                                             << "" << true;
    }
    void table_pushes_are_stored() {
        QFETCH(QString, payload);
        QFETCH(QString, id);
        QFETCH(bool, empty);
        World w(cfg());
        // A value from before the push shows that a table without an id clears the old id and
        // doesn't leave it standing beside the new document.
        w.state.current_table_id = "old";
        w.event("table:state", payload.toUtf8().constData());
        QCOMPARE(w.state.current_table_id, id);
        QCOMPARE(w.state.table.isEmpty(), empty);
        // One notification per push, also when the payload held no usable table.
        QCOMPARE(w.changed.count(), 1);
    }

    // Game document, its id and the engine state have to change as one. A screen that found g2
    // with the engine of g1 would show the wrong turn.
    void game_pushes_replace_game_and_engine_together() {
        World w(cfg());
        w.event("game:state", R"({"game":{"_id":"g1","engineState":{"currentTurnSeat":1}}})");
        QCOMPARE(w.state.current_game_id, QStringLiteral("g1"));
        QCOMPARE(w.state.engine(), obj(R"({"currentTurnSeat":1})"));
        // No `engineState` here: the `currentTurnSeat` of 1 that came with g1 has to go, not carry
        // over to g2. The id is also read from `id` when `_id` is missing.
        w.event("game:state", R"({"game":{"id":"g2"}})");
        QCOMPARE(w.state.current_game_id, QStringLiteral("g2"));
        QVERIFY(w.state.engine().isEmpty());
        w.event("game:state", R"({"game":{"_id":"g3","engineState":[1]}})");
        QVERIFY(w.state.engine().isEmpty());
        // A payload without a game empties the game and its id. It still counts as a push, which
        // makes four notifications for four events.
        w.event("game:state");
        QVERIFY(w.state.game().isEmpty());
        QVERIFY(w.state.current_game_id.isEmpty());
        QCOMPARE(w.changed.count(), 4);
    }

    // A push of an earlier change that comes after the reply of a later one: the later state
    // stays. Another game, or a document without a version, is taken as it comes.
    void an_older_state_of_the_game_held_is_not_taken() {
        World w(cfg());
        w.event("game:state",
                R"({"game":{"_id":"g1","version":7,"engineState":{"deckCount":40}}})");
        // Version 6 is below the 7 already held for g1, so the deck count stays 40 and doesn't go
        // to 41.
        w.event("game:state",
                R"({"game":{"_id":"g1","version":6,"engineState":{"deckCount":41}}})");
        QCOMPARE(w.state.engine(), obj(R"({"deckCount":40})"));
        w.event("game:state",
                R"({"game":{"_id":"g1","version":8,"engineState":{"deckCount":39}}})");
        QCOMPARE(w.state.engine(), obj(R"({"deckCount":39})"));
        w.event("game:state", R"({"game":{"_id":"g1","engineState":{"deckCount":38}}})");
        QCOMPARE(w.state.engine(), obj(R"({"deckCount":38})"));
        // Version 1 is below the 8 taken earlier, but that number belonged to g1. Versions are
        // compared within one game only, so g2 gets in.
        w.event("game:state", R"({"game":{"_id":"g2","version":1,"engineState":{}}})");
        QCOMPARE(w.state.current_game_id, QStringLiteral("g2"));
    }

    // Leaving does more than clear the fields: the store remembers the id it left, and a late push
    // for that id is dropped without a notification. Otherwise a push already on its way would
    // bring the player back into the game.
    void a_left_game_stays_left_whatever_the_server_still_pushes() {
        World w(cfg());
        w.event("game:state", R"({"game":{"_id":"g1","status":"playing"}})");
        w.state.leave_game();
        QVERIFY(w.state.current_game_id.isEmpty());
        QVERIFY(w.state.game().isEmpty());
        // Taken after leaving, so the later comparisons count just what the following pushes add.
        const int changed = w.changed.count();
        w.event("game:state",
                R"({"game":{"_id":"g1","status":"playing","engineState":{"currentSet":2}}})");
        QVERIFY(w.state.current_game_id.isEmpty());
        QVERIFY(w.state.engine().isEmpty());
        QCOMPARE(w.changed.count(), changed);
        // Known by its id alone (as the lobby's return sets it), the game is left just as well.
        w.state.current_game_id = "g2";
        // No game document is held at this point, so the id to remember can only come from
        // `current_game_id`. The push that follows names the game by `id`, and it has to be
        // recognised in that form too.
        w.state.leave_game();
        w.event("game:state", R"({"game":{"id":"g2"}})");
        QVERIFY(w.state.current_game_id.isEmpty());
        // Any other game is stored as ever.
        w.event("game:state", R"({"game":{"_id":"g3"}})");
        QCOMPARE(w.state.current_game_id, QStringLiteral("g3"));
        // The single extra notification is the one for g3. Neither leaving g2 nor the dropped push
        // of g2 adds to the count.
        QCOMPARE(w.changed.count(), changed + 1);
    }

    // The two counts tell the signals apart: a move or a lobby update asks for a redraw, a chat
    // line goes out on its own signal, and presence or an unknown name sets off neither.
    void notifications_by_event_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("chats");
        QTest::newRow("game:move") << "game:move" << 1 << 0;
        QTest::newRow("lobby:update") << "lobby:update" << 1 << 0;
        QTest::newRow("game:chat") << "game:chat" << 0 << 1;
        QTest::newRow("presence:update") << "presence:update" << 0 << 0;
        QTest::newRow("unknown") << "what:ever" << 0 << 0;
    }
    void notifications_by_event() {
        QFETCH(QString, name);
        QFETCH(int, changed);
        QFETCH(int, chats);
        World w(cfg());
        // Setting the game directly raises no `state_changed`; the rows that expect a count of 0
        // would fail if it did.
        w.state.set_game(obj(R"({"_id":"g"})"));
        w.event(name, R"({"from":"a","text":"selam"})");
        QCOMPARE(w.changed.count(), changed);
        QCOMPARE(w.chats.count(), chats);
        if (chats) QCOMPARE(w.chats[0][0].toJsonObject(), obj(R"({"from":"a","text":"selam"})"));
        // The payload of these events isn't merged into the game held, not even for `game:move`.
        QCOMPARE(w.state.game(), obj(R"({"_id":"g"})"));
    }

    // The lambda stands for a screen listening to the client. It is connected after the World has
    // built the store, and it must already find the new table id when the same event reaches it.
    void the_store_hears_an_event_before_any_screen() {
        World w(cfg());
        w.net.channel().connect_socket();
        // "40" is the Socket.IO connect packet; the channel gets it before events are sent. In the
        // frame further down, "42" marks an event, followed by a JSON array of its name and
        // payload.
        w.frame("40");
        QString seen;
        connect(&w.net, &NetworkClient::event_received, this,
                [&] { seen = w.state.current_table_id; });
        w.frame(R"(42["table:state",{"table":{"_id":"t7"}}])");
        QCOMPARE(seen, QStringLiteral("t7"));
    }

    // Without a painted screen the ticker runs the channel: pings are answered and
    // pushes reach the store while, say, the login screen is shown.
    void the_ticker_drives_the_channel() {
        // Nothing in this test calls the client's update itself, so the answers can only come from
        // the ticker. The QTRY macros run the event loop while they wait, which gives it its
        // turns.
        World w(cfg());
        w.auth.login_as("tok", obj(R"({"id":"me"})"));
        ChannelTicker ticker(w.net);
        w.net.connect_socket();
        w.mem.push_frame("40");
        w.mem.push_frame("2");
        w.mem.push_frame(R"(42["table:state",{"table":{"_id":"t3"}}])");
        ticker.start(1);
        // "2" is the Engine.IO ping and "3" the pong that answers it. A server that gets no pong
        // closes the connection.
        QTRY_VERIFY(w.mem.sent.contains("3"));
        QTRY_COMPARE(w.state.current_table_id, QStringLiteral("t3"));
        ticker.stop();
        QVERIFY(!ticker.is_running());
    }

    // An idle program wakes seldom, but what the socket brings is read at once.
    void the_ticker_reads_news_without_waiting_for_its_interval() {
        World w(cfg());
        w.auth.login_as("tok", obj(R"({"id":"me"})"));
        ChannelTicker ticker(w.net);
        w.net.connect_socket();
        // The interval is 3,600,000, while the check below gives up after 1000 ms. The table id
        // can arrive in time only if a pushed frame wakes the ticker by itself.
        ticker.start(60 * 60 * 1000);
        w.mem.push_frame("40");
        w.mem.push_frame("2");
        w.mem.push_frame(R"(42["table:state",{"table":{"_id":"t4"}}])");
        QTRY_COMPARE_WITH_TIMEOUT(w.state.current_table_id, QStringLiteral("t4"), 1000);
        // No waiting needed: the ping was queued before the table event, so its answer is out once
        // t4 is stored.
        QVERIFY(w.mem.sent.contains("3"));
        ticker.stop();
        w.mem.push_frame(R"(42["table:state",{"table":{"_id":"t5"}}])");
        // Gives a wake-up that might still be queued the chance to run. The id staying at t4 shows
        // that a stopped ticker no longer reads frames.
        QCoreApplication::processEvents();
        QCOMPARE(w.state.current_table_id, QStringLiteral("t4"));
    }

    // A missing reason and an empty one both lead to the default text, and a number is turned into
    // text: 7 becomes "7".
    void a_killed_table_returns_to_the_lobby_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("notice");
        QTest::newRow("with reason") << R"({"reason":"Kapandı"})"
                                     << "Kapandı";
        QTest::newRow("without reason") << R"({})"
                                        << "Masa admin tarafından silindi";
        QTest::newRow("empty reason") << R"({"reason":""})"
                                      << "Masa admin tarafından silindi";
        QTest::newRow("numeric reason") << R"({"reason":7})"
                                        << "7";
    }
    void a_killed_table_returns_to_the_lobby() {
        QFETCH(QString, payload);
        QFETCH(QString, notice);
        World w(cfg());
        w.state.current_table_id = "t";
        w.state.current_game_id = "g";
        w.state.table = obj(R"({"_id":"t"})");
        w.state.set_game(obj(R"({"_id":"g","engineState":{"a":1}})"));
        // Everything the event has to clear is filled in first, since the checks below would also
        // pass on a fresh store.
        w.state.admin_watch = true;
        w.event("table:killed", payload.toUtf8().constData());
        QCOMPARE(w.state.pending_notice, notice);
        QVERIFY(w.state.current_table_id.isEmpty());
        QVERIFY(w.state.current_game_id.isEmpty());
        QVERIFY(w.state.table.isEmpty());
        QVERIFY(w.state.game().isEmpty());
        QVERIFY(w.state.engine().isEmpty());
        QVERIFY(!w.state.admin_watch);
        // One switch and no more, carried out at once.
        QCOMPARE(w.router.switches.size(), size_t(1));
        QCOMPARE(w.router.switches[0].first, OnlineScreen::lobby);
        QCOMPARE(w.router.switches[0].second, SwitchTiming::now);
    }

    void a_forced_logout_ends_the_sign_in() {
        World w(cfg());
        w.auth.login_as("tok", obj(R"({"id":"me"})"));
        w.net.channel().connect_socket();
        w.frame("40");
        w.state.current_table_id = "t";
        w.state.admin_watch = true;
        // Sent as a frame and not through `event`, so the whole way from the channel to the
        // sign-in is covered, with a socket open that has to be closed.
        w.frame(R"(42["force:logout",{"reason":"Oturum kapandı"}])");
        QCOMPARE(w.auth.pending_message, QStringLiteral("Oturum kapandı"));
        QVERIFY(!w.auth.is_logged_in());
        // A fresh Auth on the same file shows that the sign-in is gone from disk too, and not just
        // from the running object.
        QVERIFY(!Auth(cfg()).is_logged_in());
        QCOMPARE(w.mem.closes.size(), size_t(1));
        // 1000 is the WebSocket code for a normal closure.
        QCOMPARE(w.mem.closes[0].code, 1000);
        QCOMPARE(w.mem.closes[0].reason, QStringLiteral("logout"));
        QVERIFY(!w.state.admin_watch);
        // Unlike a killed table, a forced logout leaves the table id as it was.
        QCOMPARE(w.state.current_table_id, QStringLiteral("t"));
        QCOMPARE(w.router.switches.at(0).first, OnlineScreen::login);
        // Leaves time for a reconnect. The one opening counted afterwards is the connection made
        // at the start of the test.
        for (int i = 0; i < 5; ++i)
            w.net.update(1.0);
        QCOMPARE(w.mem.opened.size(), size_t(1));
    }

    void a_forced_logout_without_reason_uses_the_default_text() {
        World w(cfg());
        w.event("force:logout");
        QCOMPARE(w.auth.pending_message, QStringLiteral("Başka bir cihazdan giriş yapıldı"));
    }

    // A seat of -1 means the user has none, and then the hand is empty and the turn is not theirs.
    void own_seat_hand_and_turn_data() {
        QTest::addColumn<QString>("my_id");
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("seat");
        QTest::addColumn<QStringList>("hand");
        QTest::addColumn<bool>("my_turn");
        QTest::newRow("object reference, first match wins")
            << "me" << game_with_players << 2 << QStringList{"H-10#2", "JOKER1"} << true;
        QTest::newRow("bare id reference") << "me"
                                           << R"({"players":[{"seat":1,"user":"me"}],)"
                                              "\"engineState\":{\"currentTurnSeat\":0,\"players\":["
                                              "{\"seat\":1,\"hand\":[\"C-A#1\"]}]}}"
                                           << 1 << QStringList{"C-A#1"} << false;
        QTest::newRow("admin watching without a seat")
            << "admin" << game_with_players << -1 << QStringList{} << false;
        // Without a seat it is nobody's own turn, even when the engine names no seat either.
        QTest::newRow("signed-in user without id")
            << ""
            << R"({"players":[{"seat":1,"user":""}]})" << -1 << QStringList{} << false;
        // The search stops at the first entry that matches the user. That one has no seat, so the
        // result is -1 although the next entry would give seat 1.
        QTest::newRow("matching entry without seat")
            << "me"
            << R"({"players":[{"user":"me"},{"seat":1,"user":"me"}]})" << -1 << QStringList{}
            << false;
        // The seat comes from the game's player list and the hand from the engine's. Seat 3 is
        // found in the first but not in the second, which gives an empty hand, not the cards of
        // seat 1.
        QTest::newRow("seat with no engine entry")
            << "me"
            << R"({"players":[{"seat":3,"user":{"id":"me"}}],)"
               "\"engineState\":{\"players\":[{\"seat\":1,\"hand\":[\"S-2#1\"]}]}}"
            << 3 << QStringList{} << false;
        // Seat numbers are cut to whole numbers before they are compared: 1.7 and 1.2 both become
        // 1, so it is this user's turn.
        QTest::newRow("seat as a real number")
            << "me"
            << R"({"players":[{"seat":1.7,"user":"me"}],)"
               "\"engineState\":{\"currentTurnSeat\":1.2,\"players\":[{\"seat\":1,\"hand\":[\"S-2#"
               "1\"]}]}}"
            << 1 << QStringList{"S-2#1"} << true;
        QTest::newRow("mistyped lists")
            << "me"
            << R"({"players":{"seat":1,"user":"me"},"engineState":{"players":7}})" << -1
            << QStringList{} << false;
    }
    void own_seat_hand_and_turn() {
        QFETCH(QString, my_id);
        QFETCH(QString, game);
        QFETCH(int, seat);
        QFETCH(QStringList, hand);
        QFETCH(bool, my_turn);
        World w(cfg());
        // For an empty id the user object has no `id` key at all, as opposed to one holding an
        // empty text.
        w.auth.login_as("tok", my_id.isEmpty() ? QJsonObject{} : QJsonObject{{"id", my_id}});
        w.state.set_game(obj(game.toUtf8().constData()));
        QCOMPARE(w.state.my_seat(), seat);
        QCOMPARE(w.state.hand(), hand);
        QCOMPARE(w.state.is_my_turn(), my_turn);
    }

    void a_move_is_posted_for_the_current_game() {
        vorta::test::HttpTestServer server;
        // The slash in the id has to arrive as %2F. Unescaped, it would split the id into two path
        // segments and miss this route.
        server.canned("/api/games/g%2F1/move", {200, R"({"game":{"_id":"g/1"}})"});
        World w(cfg(), server.base_url());
        w.auth.login_as("tok", obj(R"({"id":"me"})"));
        w.state.current_game_id = "g/1";
        QJsonObject result;
        // The callback writes into a local by reference, so the test has to stay in this scope
        // until the reply is in; the wait below sees to that.
        w.state.send_move("KAGITAT", obj("{\"cardId\":\"H-10#2\"}"), nullptr,
                          [&](const QJsonObject& r) { result = r; });
        QTRY_VERIFY(!result.isEmpty());
        QCOMPARE(result, obj(R"({"game":{"_id":"g/1"}})"));
        const auto& req = server.requests().at(0);
        QCOMPARE(req.method, QByteArray("POST"));
        // Compared as parsed objects, so neither key order nor spacing in the body matters.
        QCOMPARE(QJsonDocument::fromJson(req.body).object(),
                 obj("{\"action\":\"KAGITAT\",\"payload\":{\"cardId\":\"H-10#2\"}}"));
        QCOMPARE(req.headers.value("authorization"), QByteArray("Bearer tok"));
    }
};

// Runs the tests under a QCoreApplication: the timers and sockets get their event loop, and no
// display is needed. The moc include below is required because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestGameState)
#include "test_game_state.moc"
