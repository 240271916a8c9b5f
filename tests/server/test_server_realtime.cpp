// The realtime channel on loopback: the handshake and its refusals, the heartbeat, rooms and
// which pushes reach whom (and whom they do not reach), presence, the end of a replaced
// sign-in, and a deleted table.

#include "server/common/texts.h"
#include "server_fixture.h"
#include "server_test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

// Names come back in the order of the payload's "users" array, so comparing them with a list
// checks the sorting as well as who is there. A missing "users" reads as an empty array and gives
// an empty list.
QStringList usernames_of(const QJsonObject& presence) {
    QStringList out;
    for (const QJsonValue& u : presence.value(QStringLiteral("users")).toArray())
        out << u.toObject().value(QStringLiteral("username")).toString();
    return out;
}

// Returns the first entry with that name, or an empty object when nobody has it. Reading "at" or
// "tableName" from the empty object gives an empty string, so a check on an absent person fails as
// a plain comparison.
QJsonObject presence_entry(const QJsonObject& presence, const QString& name) {
    for (const QJsonValue& u : presence.value(QStringLiteral("users")).toArray())
        if (u.toObject().value(QStringLiteral("username")).toString() == name) return u.toObject();
    return {};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for its
// namesake. Every test starts a TestServer of its own, so accounts, tables and pushes do not carry
// over from one to the next, nor from one row to the next.
class TestServerRealtime : public QObject {
    Q_OBJECT
private slots:
    void handshake_announces_the_session();
    void namespace_refusals_data();
    void namespace_refusals();
    void heartbeat_keeps_answering_peers_and_drops_silent_ones();
    void table_changes_reach_the_table_room_and_the_lobby_only();
    void a_burst_of_table_changes_is_one_lobby_update();
    void a_starting_game_reaches_the_waiting_members_only();
    void game_room_admits_players_only_and_carries_chat();
    void presence_follows_connects_moves_and_disconnects();
    void presence_changes_come_at_once_and_a_count_alone_later();
    void second_login_forces_the_first_sockets_out();
    void deleted_table_kills_its_rooms_only();
};

// The odd heartbeat figures 1234 and 567 show that the open packet repeats the server's own
// configuration. The payload limit is left alone here, so it is compared with HubConfig's default.
void TestServerRealtime::handshake_announces_the_session() {
    TestServer s([](ServerConfig& c) {
        c.hub.ping_interval_ms = 1234;
        c.hub.ping_timeout_ms = 567;
    });
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    WsPeer p;
    QVERIFY(p.open(s.ws_url(ali.token)));
    // The first frame is the Engine.IO open packet, a "0" followed by JSON, so one character is
    // cut off before parsing.
    const QJsonObject open = QJsonDocument::fromJson(p.frames[0].mid(1).toUtf8()).object();
    QVERIFY(open.value("sid").toString().size() >= 16);
    // The connection is a WebSocket from the start, so there is no better transport to offer and
    // the list must be present but empty.
    QCOMPARE(open.value("upgrades").toArray(), QJsonArray());
    QCOMPARE(open.value("pingInterval").toInt(), 1234);
    QCOMPARE(open.value("pingTimeout").toInt(), 567);
    QCOMPARE(open.value("maxPayload").toInt(), HubConfig().max_payload);
    // The second frame answers the namespace connect with "40" and then JSON, so here two
    // characters go. This sid belongs to the namespace and is read separately from the one in the
    // open packet.
    const QJsonObject ok = QJsonDocument::fromJson(p.frames[1].mid(2).toUtf8()).object();
    QVERIFY(!ok.value("sid").toString().isEmpty());
    // events work once the namespace is confirmed; an acknowledgement comes back
    const auto ack = p.emit_with_ack(QStringLiteral("lobby:join"));
    QVERIFY(ack);
    QCOMPARE(ack->value("ok").toBool(), true);
    QVERIFY(p.wait_event(QStringLiteral("presence:update")));
}

// Each row gives the token, the connect packet to send, how the refusal must begin, and what
// follows it. A bad or missing token costs the whole connection, while an unknown namespace is
// refused alone and leaves the socket usable.
void TestServerRealtime::namespace_refusals_data() {
    QTest::addColumn<QString>("token"); // "ended": ali's first token after a second login
    QTest::addColumn<QString>("connect");
    QTest::addColumn<QString>("reply_start");
    QTest::addColumn<bool>("closes");
    // A program that came with a dead token is also told to sign out, before the refusal.
    QTest::addColumn<bool>("signs_out");
    QTest::newRow("no token") << ""
                              << "40"
                              << "44{" << true << false;
    QTest::newRow("unknown token") << "bm90LWEtdG9rZW4"
                                   << "40"
                                   << "44{" << true << true;
    QTest::newRow("ended token") << "ended"
                                 << "40"
                                 << "44{" << true << true;
    QTest::newRow("other namespace") << "valid"
                                     << "40/admin,"
                                     << "44/admin,{" << false << false;
}

void TestServerRealtime::namespace_refusals() {
    QFETCH(QString, token);
    QFETCH(QString, connect);
    QFETCH(QString, reply_start);
    QFETCH(bool, closes);
    QFETCH(bool, signs_out);
    TestServer s;
    QVERIFY(s.start());
    const Account first = s.sign_up(QStringLiteral("ali"));
    // The second login ends the first sign-in, which makes first.token a dead token that was once
    // good. It happens in every row, so "valid" has to mean the token from this login.
    const Account now = s.log_in(QStringLiteral("ali"));
    // "ended" and "valid" stand for tokens that exist only once the server runs; any other text in
    // the column goes into the URL as it is.
    const QString used = token == u"ended" ? first.token : token == u"valid" ? now.token : token;
    WsPeer p;
    // With false the peer stops after the open packet and leaves the namespace connect to the
    // test, which sends the row's own packet next.
    QVERIFY(p.open(s.ws_url(used), false));
    p.send(connect);
    // Index of the refusal among the received frames. Frame 0 is the open packet, so the refusal
    // is frame 1, or frame 2 when a force:logout event comes before it.
    const int at = signs_out ? 2 : 1;
    QTRY_VERIFY(p.frames.size() >= at + 1);
    if (signs_out) {
        const auto out = p.wait_event(QStringLiteral("force:logout"));
        QVERIFY(out);
        QCOMPARE(out->value("reason").toString(), QString::fromUtf8(texts::session_invalid));
    }
    // Checked for every row, so a client with no token at all, or one that only asked for a wrong
    // namespace, must not be told to sign out.
    QCOMPARE(p.count(QStringLiteral("force:logout")), signs_out ? 1 : 0);
    QVERIFY2(p.frames[at].startsWith(reply_start), qPrintable(p.frames[at]));
    // The JSON starts at the first brace because the prefix varies in length: in "44{" it is at
    // index 2, in "44/admin,{" at index 9.
    const QJsonObject error =
        QJsonDocument::fromJson(p.frames[at].mid(p.frames[at].indexOf(u'{')).toUtf8()).object();
    QVERIFY(!error.value("message").toString().isEmpty());
    if (closes) {
        QVERIFY(p.wait_closed());
    } else {
        // the main namespace still works on the same socket
        p.send(QStringLiteral("40"));
        // Three frames by now: the open packet, the refusal of the other namespace, and the
        // confirmation of the main one at index 2. The fixed index holds because the row that
        // stays open has no force:logout frame.
        QTRY_VERIFY(p.frames.size() >= 3);
        QVERIFY(p.frames[2].startsWith(u"40{"));
    }
}

// Two peers share one short heartbeat, a ping every 40 ms with 120 ms to answer. The silent peer
// must be closed by the server, while the answering one must outlive several such rounds.
void TestServerRealtime::heartbeat_keeps_answering_peers_and_drops_silent_ones() {
    TestServer s([](ServerConfig& c) {
        c.hub.ping_interval_ms = 40;
        c.hub.ping_timeout_ms = 120;
    });
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    WsPeer answering;
    WsPeer silent(false);
    QVERIFY(answering.open(s.ws_url(ali.token)));
    QVERIFY(silent.open(s.ws_url(veli.token)));
    QVERIFY(silent.wait_closed());
    // "2" is the Engine.IO ping. Finding it among the frames shows that the silent peer was asked
    // before it was dropped, so the close is not a refused connection.
    QVERIFY(silent.frames.contains(QStringLiteral("2")));
    // by now the answering peer has been pinged past the timeout many times over
    QTRY_VERIFY(answering.frames.count(QStringLiteral("2")) >= 5);
    // Five pings 40 ms apart span about 160 ms, which is longer than the 120 ms timeout, so a peer
    // whose answers were ignored would be gone already.
    QVERIFY(answering.is_open());
    // An open socket alone could still be a dead session; an accepted event shows that the server
    // goes on serving it.
    QVERIFY(enter(answering, QStringLiteral("lobby:join")));
}

// Four sockets stand in four different places: the changed table's room, the lobby, another
// table's room, and no room. One change is then made over HTTP, and each socket is checked both
// for what it must get and for what it must not.
void TestServerRealtime::table_changes_reach_the_table_room_and_the_lobby_only() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    const Account ece = s.sign_up(QStringLiteral("ece"));
    const QString table = s.create_table(ali);
    const QString other = s.create_table(can);
    auto in_table = peer_of(s, ali);
    auto in_lobby = peer_of(s, veli);
    auto in_other_table = peer_of(s, can);
    auto nowhere = peer_of(s, ece);
    QVERIFY(in_table && in_lobby && in_other_table && nowhere);
    QVERIFY(enter(*in_table, QStringLiteral("table:join"), {{"tableId", table}}));
    // Entering a table's room brings its present state at once. It is awaited here so that it
    // arrives before the frames are cleared and cannot be counted as a push of the later change.
    const auto first = in_table->wait_event(QStringLiteral("table:state"));
    QVERIFY(first);
    QCOMPARE(id_of(first->value("table").toObject()), table);
    QVERIFY(enter(*in_lobby, QStringLiteral("lobby:join")));
    QVERIFY(enter(*in_other_table, QStringLiteral("table:join"), {{"tableId", other}}));
    for (WsPeer* p : {in_table.get(), in_lobby.get(), in_other_table.get(), nowhere.get()})
        p->clear();

    const Reply r =
        s.request("POST", "/api/tables/" + table + "/ai", {{"seatIndex", 2}}, ali.token);
    QCOMPARE(r.status, 200);
    const auto pushed = in_table->wait_event(QStringLiteral("table:state"));
    QVERIFY(pushed);
    // the push carries the very document the request answered with
    QCOMPARE(pushed->value("table").toObject(), table_of(r));
    QVERIFY(in_lobby->wait_event(QStringLiteral("lobby:update")));
    // Every peer is synced before counting. Without that, a push still on its way would look the
    // same as one never sent, and the zero counts below would prove nothing.
    for (WsPeer* p : {in_table.get(), in_lobby.get(), in_other_table.get(), nowhere.get()})
        QVERIFY(p->sync());
    QCOMPARE(in_table->count(QStringLiteral("table:state")), 1);
    QCOMPARE(in_table->count(QStringLiteral("lobby:update")), 0);
    QCOMPARE(in_lobby->count(QStringLiteral("table:state")), 0);
    QCOMPARE(in_other_table->count(QStringLiteral("table:state")), 0);
    QCOMPARE(in_other_table->count(QStringLiteral("lobby:update")), 0);
    // "42[" opens a Socket.IO event in the main namespace, so this covers events of every name,
    // not just the two counted above.
    QVERIFY(nowhere->frames.filter(QStringLiteral("42[")).isEmpty());

    // after leaving the rooms nothing more arrives
    QVERIFY(enter(*in_table, QStringLiteral("table:leave"), {{"tableId", table}}));
    QVERIFY(enter(*in_lobby, QStringLiteral("lobby:leave")));
    // Cleared after the leave is acknowledged, so pushes from the time in the rooms do not spoil
    // the zero counts that follow.
    in_table->clear();
    in_lobby->clear();
    QCOMPARE(s.request("POST", "/api/tables/" + table + "/ai/remove", {{"seatIndex", 2}}, ali.token)
                 .status,
             200);
    QVERIFY(in_table->sync() && in_lobby->sync());
    QCOMPARE(in_table->count(QStringLiteral("table:state")), 0);
    QCOMPARE(in_lobby->count(QStringLiteral("lobby:update")), 0);
    // joining another table's room leaves the first one
    QVERIFY(enter(*in_other_table, QStringLiteral("table:join"), {{"tableId", table}}));
    // Entering the new room sends that table's state, which has to be dropped before looking for a
    // stray push from the old one.
    in_other_table->clear();
    QCOMPARE(s.request("POST", "/api/tables/" + other + "/ai", {}, can.token).status, 200);
    QVERIFY(in_other_table->sync());
    QCOMPARE(in_other_table->count(QStringLiteral("table:state")), 0);
    // a table that does not exist is refused
    const auto missing = in_table->emit_with_ack(QStringLiteral("table:join"),
                                                 {{"tableId", "0123456789abcdef01234567"}});
    QVERIFY(missing && missing->contains("error"));
}

// A table for two starts as soon as the second person joins over HTTP. The game state must go to
// the socket in the table's room, and not to the lobby, even when one of the sockets there belongs
// to a player of that game.
void TestServerRealtime::a_starting_game_reaches_the_waiting_members_only() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    const QString table = s.create_table(ali, 2);
    auto waiting = peer_of(s, ali);
    auto joiner = peer_of(s, veli);
    auto lobby = peer_of(s, can);
    QVERIFY(waiting && joiner && lobby);
    QVERIFY(enter(*waiting, QStringLiteral("table:join"), {{"tableId", table}}));
    QVERIFY(enter(*joiner, QStringLiteral("lobby:join")));
    QVERIFY(enter(*lobby, QStringLiteral("lobby:join")));

    // the table fills and starts its game by itself
    const Reply joined = s.request("POST", "/api/tables/" + table + "/join", {}, veli.token);
    QCOMPARE(joined.status, 200);
    const QString game = table_of(joined).value("currentGame").toString();
    QVERIFY(!game.isEmpty());
    // Awaited before the table state is read, because the table:state from entering the room is
    // already there and proves nothing about the start.
    const auto state = waiting->wait_event(QStringLiteral("game:state"));
    QVERIFY(state);
    const QJsonObject g = state->value("game").toObject();
    QCOMPARE(id_of(g), game);
    QCOMPARE(g.value("table").toString(), table);
    QCOMPARE(g.value("status").toString(), QStringLiteral("playing"));
    // The latest table:state is wanted: the one sent on entering the room still showed a table
    // that was waiting.
    const auto table_state = waiting->last(QStringLiteral("table:state"));
    QVERIFY(table_state);
    QCOMPARE(table_state->value("table").toObject().value("status").toString(),
             QStringLiteral("playing"));
    for (WsPeer* p : {waiting.get(), joiner.get(), lobby.get()})
        QVERIFY(p->sync());
    // The joiner is seated in this game, yet his socket is in the lobby. Pushes follow the room a
    // socket has entered, not the seat its owner holds.
    QCOMPARE(joiner->count(QStringLiteral("game:state")), 0);
    QCOMPARE(lobby->count(QStringLiteral("game:state")), 0);
    QCOMPARE(lobby->count(QStringLiteral("table:state")), 0);
    // The lobby's update may be held back to merge a burst, so it is waited for, unlike the zero
    // counts above.
    QTRY_VERIFY(lobby->count(QStringLiteral("lobby:update")) >= 1);

    // The one who filled the table enters its room after the start and is given the game
    // that his waiting room moves on to; somebody without a seat is not.
    QVERIFY(enter(*joiner, QStringLiteral("table:join"), {{"tableId", table}}));
    const auto missed = joiner->wait_event(QStringLiteral("game:state"));
    QVERIFY(missed);
    QCOMPARE(id_of(missed->value("game").toObject()), game);
    QVERIFY(enter(*lobby, QStringLiteral("table:join"), {{"tableId", table}}));
    // The frames of this socket are never cleared, so the zero below covers the whole test: the
    // start of the game as well as the entry into the table's room.
    QVERIFY(lobby->sync());
    QCOMPARE(lobby->count(QStringLiteral("game:state")), 0);
}

void TestServerRealtime::game_room_admits_players_only_and_carries_chat() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    const QString table = s.create_table(ali, 2);
    // fill_table seats veli in the last place and gives back the id of the game this starts.
    const QString game = s.fill_table(table, veli);
    auto a = peer_of(s, ali);
    auto v = peer_of(s, veli);
    auto outsider = peer_of(s, can);
    QVERIFY(a && v && outsider);
    QVERIFY(enter(*a, QStringLiteral("game:join"), {{"gameId", game}}));
    QVERIFY(a->wait_event(QStringLiteral("game:state")));
    QVERIFY(enter(*v, QStringLiteral("game:join"), {{"gameId", game}}));
    const auto refused = outsider->emit_with_ack(QStringLiteral("game:join"), {{"gameId", game}});
    QVERIFY(refused && !refused->value("error").toString().isEmpty());
    // Chat is tried without having entered the room, so the server must check membership on the
    // message itself and not rely on the refused join.
    const auto refused_chat = outsider->emit_with_ack(QStringLiteral("game:chat"),
                                                      {{"gameId", game}, {"text", "merhaba"}});
    QVERIFY(refused_chat && refused_chat->contains("error"));
    const auto missing = outsider->emit_with_ack(QStringLiteral("game:join"), {{"gameId", "nope"}});
    QVERIFY(missing && missing->contains("error"));

    const auto sent = a->emit_with_ack(QStringLiteral("game:chat"),
                                       {{"gameId", game}, {"text", "  selam millet  "}});
    QVERIFY(sent && sent->value("ok").toBool());
    // The sender's own socket gets the message too, and both see the trimmed text with the name of
    // the account that sent it.
    for (WsPeer* p : {a.get(), v.get()}) {
        const auto chat = p->wait_event(QStringLiteral("game:chat"));
        QVERIFY(chat);
        QCOMPARE(chat->value("text").toString(), QStringLiteral("selam millet"));
        QCOMPARE(chat->value("user").toString(), QStringLiteral("ali"));
        QCOMPARE(chat->value("gameId").toString(), game);
    }
    // chat refusals change nothing for the others
    for (const QJsonObject& bad :
         {QJsonObject{{"gameId", game}, {"text", "   "}},
          QJsonObject{{"gameId", game}, {"text", 5}}, QJsonObject{{"gameId", game}}}) {
        // Three kinds of bad text are tried: blanks alone, which are empty once trimmed, a number
        // instead of a string, and no text at all.
        const auto ack = a->emit_with_ack(QStringLiteral("game:chat"), bad);
        QVERIFY(ack && ack->contains("error"));
    }
    QVERIFY(outsider->sync() && v->sync());
    QCOMPARE(outsider->count(QStringLiteral("game:chat")), 0);
    QCOMPARE(outsider->count(QStringLiteral("game:state")), 0);
    // One message in total for veli. The three refusals were acknowledged before his socket was
    // synced, so a message that slipped through would show here.
    QCOMPARE(v->count(QStringLiteral("game:chat")), 1);
}

// The watcher in the lobby follows one other person through connecting, sitting down, playing and
// leaving. Each step waits for its own push before the next begins, because two moves made
// together could not be told apart.
void TestServerRealtime::presence_follows_connects_moves_and_disconnects() {
    // Without the coalescing delay and the push window a push that should not come would come
    // before the next acknowledgement, so its absence shows.
    TestServer s([](ServerConfig& c) {
        c.hub.presence_delay_ms = 0;
        c.hub.presence_interval_ms = 0;
    });
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    auto watcher = peer_of(s, ali);
    QVERIFY(watcher);
    QVERIFY(enter(*watcher, QStringLiteral("lobby:join")));
    const auto alone = watcher->wait_event(QStringLiteral("presence:update"));
    QVERIFY(alone);
    QCOMPARE(usernames_of(*alone), QStringList{"ali"});
    QCOMPARE(presence_entry(*alone, "ali").value("at").toString(), QStringLiteral("lobby"));

    auto other = peer_of(s, veli);
    QVERIFY(other);
    auto seen = watcher->wait_event(QStringLiteral("presence:update"));
    QVERIFY(seen);
    // The extra parentheses keep the QCOMPARE macro from splitting the braced list at its comma; a
    // list of one name does not need them.
    QCOMPARE(usernames_of(*seen), (QStringList{"ali", "veli"}));

    const QString table = s.create_table(veli, 2);
    seen = watcher->wait_event(QStringLiteral("presence:update"));
    QVERIFY(seen);
    QCOMPARE(presence_entry(*seen, "veli").value("at").toString(), QStringLiteral("table"));
    // The server is fresh, so this is its first table, and its default name carries the number 1.
    QCOMPARE(presence_entry(*seen, "veli").value("tableName").toString(), QStringLiteral("Masa 1"));

    // The table has two seats, so the bot takes the last one and the game starts, which moves veli
    // from "table" to "game".
    QCOMPARE(s.request("POST", "/api/tables/" + table + "/ai", {}, veli.token).status, 200);
    seen = watcher->wait_event(QStringLiteral("presence:update"));
    QVERIFY(seen);
    QCOMPARE(presence_entry(*seen, "veli").value("at").toString(), QStringLiteral("game"));

    other.reset(); // veli's socket goes away
    seen = watcher->wait_event(QStringLiteral("presence:update"));
    QVERIFY(seen);
    // Veli still has a seat in a running game, but presence follows open sockets, so he drops off
    // the list.
    QCOMPARE(usernames_of(*seen), QStringList{"ali"});
    // presence goes to the lobby room only
    const Account can = s.sign_up(QStringLiteral("can"));
    auto lobby = peer_of(s, can);
    QVERIFY(lobby && enter(*lobby, QStringLiteral("lobby:join")));
    QVERIFY(lobby->wait_event(QStringLiteral("presence:update")));
    // The watcher leaves before veli comes back, so that connect is a change it must not hear
    // about, while the new lobby member must.
    QVERIFY(enter(*watcher, QStringLiteral("lobby:leave")));
    watcher->clear();
    auto back = peer_of(s, veli);
    QVERIFY(back);
    seen = lobby->wait_event(QStringLiteral("presence:update"));
    QVERIFY(seen);
    // Ali is still listed after leaving the lobby: the list names everyone connected, and the room
    // only decides who receives it.
    QCOMPARE(usernames_of(*seen), (QStringList{"ali", "can", "veli"}));
    QVERIFY(watcher->sync());
    QCOMPARE(watcher->count(QStringLiteral("presence:update")), 0);
    // and only when somebody moved: a ready toggle or a bot sitting down moves nobody
    const int before = lobby->count(QStringLiteral("presence:update"));
    // Three seats on purpose: can and one bot leave a seat free, so no game starts. A start would
    // move can to "game" and rightly cause another presence push.
    const QString second = s.create_table(can, 3);
    QVERIFY(lobby->wait_event(QStringLiteral("presence:update"))); // can sits down
    QCOMPARE(
        s.request("POST", "/api/tables/" + second + "/ready", {{"ready", true}}, can.token).status,
        200);
    // The lobby's update shows that the toggle has been announced, so a presence push caused by it
    // would have had its chance to come.
    QVERIFY(lobby->wait_event(QStringLiteral("lobby:update")));
    QCOMPARE(s.request("POST", "/api/tables/" + second + "/ai", {}, can.token).status, 200);
    QVERIFY(lobby->wait_event(QStringLiteral("lobby:update")));
    QVERIFY(lobby->sync());
    // The one extra push is for can sitting down; the ready toggle and the bot add none.
    QCOMPARE(lobby->count(QStringLiteral("presence:update")), before + 1);
}

// Each "lobby:update" makes every lobby member ask for the table list: a burst of changes
// tells the lobby once at once, and the rest waits for the end of the interval (here
// longer than the test).
void TestServerRealtime::a_burst_of_table_changes_is_one_lobby_update() {
    // The interval is one hour in milliseconds, so whatever is held back for its end cannot arrive
    // during the test.
    TestServer s([](ServerConfig& c) { c.hub.lobby_update_interval_ms = 3'600'000; });
    QVERIFY(s.start());
    auto lobby = peer_of(s, s.sign_up(QStringLiteral("izleyici")));
    QVERIFY(lobby && enter(*lobby, QStringLiteral("lobby:join")));
    for (int i = 0; i < 5; ++i)
        QVERIFY(!s.create_table(s.sign_up(QStringLiteral("kurucu%1").arg(i))).isEmpty());
    // Five tables make five changes. The first is told at once and the other four wait together,
    // which leaves a count of 1 after the sync.
    QVERIFY(lobby->wait_event(QStringLiteral("lobby:update")));
    QVERIFY(lobby->sync());
    QCOMPARE(lobby->count(QStringLiteral("lobby:update")), 1);
}

// The view is the first two people by name, and "total" counts everyone connected. A change inside
// the view must come at once, while a change of the total alone may wait for the 1500 ms count
// interval.
void TestServerRealtime::presence_changes_come_at_once_and_a_count_alone_later() {
    TestServer s([](ServerConfig& c) {
        c.hub.presence_delay_ms = 0;
        c.hub.presence_interval_ms = 0;
        c.hub.presence_view_limit = 2;
        c.hub.presence_count_interval_ms = 1500;
        c.hub.presence_members_per_turn = 1; // a push takes a turn of the loop per member
    });
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    auto member = peer_of(s, ali);
    // presenceChanges asks for differences. The join is still answered with one full
    // presence:update, and later pushes to this member are presence:change.
    QVERIFY(member && enter(*member, QStringLiteral("lobby:join"), {{"presenceChanges", true}}));
    const auto first = member->wait_event(QStringLiteral("presence:update"));
    QVERIFY(first);
    QCOMPARE(usernames_of(*first), QStringList{"ali"});
    QCOMPARE(first->value("total").toInt(), 1);
    // Somebody comes into view: a change at once, not the list.
    auto can = peer_of(s, s.sign_up(QStringLiteral("can")));
    // The wait of 1000 ms is shorter than the count interval of 1500 ms, so a change that was
    // wrongly held back with the counts would miss it.
    auto change = member->wait_event(QStringLiteral("presence:change"), 1000);
    QVERIFY(change);
    QCOMPARE(usernames_of(*change), QStringList{"can"});
    QCOMPARE(change->value("total").toInt(), 2);
    // Beyond the view only the count changes: it comes, though later.
    auto zeki = peer_of(s, s.sign_up(QStringLiteral("zeki")));
    QVERIFY(zeki);
    // Here 4000 ms leaves room for the 1500 ms delay. Ali and can fill the view, so zeki, third by
    // name, changes nothing but the total.
    change = member->wait_event(QStringLiteral("presence:change"), 4000);
    QVERIFY(change);
    // The whole object is compared, so a "users" or "gone" key sent along with the count would
    // fail the test.
    QCOMPARE(*change, (QJsonObject{{"total", 3}}));
    // Somebody in view goes: the next by name takes the place, at once.
    can.reset();
    change = member->wait_event(QStringLiteral("presence:change"), 1000);
    QVERIFY(change);
    // With can away the view goes from ali, can to ali, zeki: one name enters, one goes, and the
    // total falls from 3 to 2.
    QCOMPARE(usernames_of(*change), QStringList{"zeki"});
    QCOMPARE(change->value("gone").toArray(), QJsonArray{"can"});
    QCOMPARE(change->value("total").toInt(), 2);
    QVERIFY(member->sync());
    // Still just the list from the join, so every later push to this member was a difference.
    QCOMPARE(member->count(QStringLiteral("presence:update")), 1);
    // A client that reads only the whole list hears it; a push reaches every member.
    auto old = peer_of(s, s.sign_up(QStringLiteral("eski")));
    QVERIFY(old && enter(*old, QStringLiteral("lobby:join")));
    const auto whole = old->wait_event(QStringLiteral("presence:update"));
    QVERIFY(whole);
    // By name, eski comes before zeki and takes the second place in view, though all three are
    // counted in the total.
    QCOMPARE(usernames_of(*whole), (QStringList{"ali", "eski"}));
    QCOMPARE(whole->value("total").toInt(), 3);
    // This is the change that eski's arrival caused. It is taken here so that the next wait sees
    // the one caused by aaa.
    QVERIFY(member->wait_event(QStringLiteral("presence:change"), 1000));
    auto first_by_name = peer_of(s, s.sign_up(QStringLiteral("aaa")));
    QVERIFY(first_by_name);
    change = member->wait_event(QStringLiteral("presence:change"), 1000);
    QVERIFY(change);
    QCOMPARE(usernames_of(*change), QStringList{"aaa"});
    // "gone" means out of view, not offline: eski is still connected, but aaa and ali now fill the
    // two places. That is why the total rises to 4.
    QCOMPARE(change->value("gone").toArray(), QJsonArray{"eski"});
    const auto again = old->wait_event(QStringLiteral("presence:update"), 1000);
    QVERIFY(again);
    QCOMPARE(usernames_of(*again), (QStringList{"aaa", "ali"}));
    QCOMPARE(again->value("total").toInt(), 4);
    QCOMPARE(old->count(QStringLiteral("presence:change")), 0);
    // The same socket's lobby screen, now one that takes changes, first hears the whole view:
    // what the socket's own join was sent may have reached no screen.
    QVERIFY(enter(*old, QStringLiteral("lobby:join"), {{"presenceChanges", true}}));
    const auto fresh = old->wait_event(QStringLiteral("presence:update"), 1000);
    QVERIFY(fresh);
    QCOMPARE(usernames_of(*fresh), (QStringList{"aaa", "ali"}));
}

void TestServerRealtime::second_login_forces_the_first_sockets_out() {
    TestServer s;
    QVERIFY(s.start());
    const Account first = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    // Two sockets on one sign-in. The tablet enters no room, so its logout shows that the message
    // goes to every socket of the old session wherever it is.
    auto phone = peer_of(s, first);
    auto tablet = peer_of(s, first);
    auto bystander = peer_of(s, veli);
    QVERIFY(phone && tablet && bystander);
    QVERIFY(enter(*phone, QStringLiteral("lobby:join")));
    QVERIFY(enter(*bystander, QStringLiteral("lobby:join")));

    const Account second = s.log_in(QStringLiteral("ali"));
    QVERIFY(!second.token.isEmpty());
    for (WsPeer* p : {phone.get(), tablet.get()}) {
        const auto out = p->wait_event(QStringLiteral("force:logout"));
        QVERIFY(out);
        QVERIFY(!out->value("reason").toString().isEmpty());
        QVERIFY(p->wait_closed());
        // The server ends the socket with the normal close code, after the event that gives the
        // reason, so a client can tell this from a lost connection.
        QCOMPARE(p->socket().closeCode(), QWebSocketProtocol::CloseCodeNormal);
    }
    QVERIFY(bystander->sync());
    QCOMPARE(bystander->count(QStringLiteral("force:logout")), 0);
    // the new sign-in connects, and the old token stays refused
    auto fresh = peer_of(s, second);
    QVERIFY(fresh && enter(*fresh, QStringLiteral("lobby:join")));
    WsPeer stale;
    // open waits for the namespace to be confirmed, which a dead token never gets, so it must
    // report failure.
    QVERIFY(!stale.open(s.ws_url(first.token)));
    // a third login ends the second sign-in, not anybody else's
    s.log_in(QStringLiteral("ali"));
    QVERIFY(fresh->wait_event(QStringLiteral("force:logout")));
    QVERIFY(bystander->sync());
    QCOMPARE(bystander->count(QStringLiteral("force:logout")), 0);
}

// One player's socket is in the game's room and the other's in the table's room, so deleting the
// table has to reach both. A third socket, at another table and in the lobby, must hear of the
// change but not be put out.
void TestServerRealtime::deleted_table_kills_its_rooms_only() {
    TestServer s;
    QVERIFY(s.start());
    const Account admin = s.sign_up_admin();
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    const QString table = s.create_table(ali, 2);
    const QString game = s.fill_table(table, veli);
    const QString other = s.create_table(can);
    auto in_game = peer_of(s, ali);
    auto in_table = peer_of(s, veli);
    auto elsewhere = peer_of(s, can);
    QVERIFY(in_game && in_table && elsewhere);
    QVERIFY(enter(*in_game, QStringLiteral("game:join"), {{"gameId", game}}));
    QVERIFY(enter(*in_table, QStringLiteral("table:join"), {{"tableId", table}}));
    QVERIFY(enter(*elsewhere, QStringLiteral("table:join"), {{"tableId", other}}));
    QVERIFY(enter(*elsewhere, QStringLiteral("lobby:join")));

    QCOMPARE(s.request("DELETE", "/api/admin/tables/" + table, {}, admin.token).status, 200);
    for (WsPeer* p : {in_game.get(), in_table.get()}) {
        const auto killed = p->wait_event(QStringLiteral("table:killed"));
        QVERIFY(killed);
        QVERIFY(!killed->value("reason").toString().isEmpty());
    }
    // The lobby is told as well, since its list has lost a table; waiting for it also gives a
    // stray table:killed time to show.
    QVERIFY(elsewhere->wait_event(QStringLiteral("lobby:update")));
    for (WsPeer* p : {in_game.get(), in_table.get(), elsewhere.get()})
        QVERIFY(p->sync());
    QCOMPARE(elsewhere->count(QStringLiteral("table:killed")), 0);
    // Ali holds a seat at the table and is in its game's room, and must still be told once, not
    // once for each.
    QCOMPARE(in_game->count(QStringLiteral("table:killed")), 1);
    // the killed rooms are gone: joining the game again is refused
    const auto again = in_game->emit_with_ack(QStringLiteral("game:join"), {{"gameId", game}});
    QVERIFY(again && again->contains("error"));
}

VORTA_SERVER_TEST_MAIN(TestServerRealtime)
#include "test_server_realtime.moc"
