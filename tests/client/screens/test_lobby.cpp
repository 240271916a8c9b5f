// The lobby against a real server: rows and their buttons, who is online, the
// coalesced refresh and the signature, the notice banner, the create panel with its
// fallback, the automatic return to a game, an administrator's lobby, logout, a server
// that goes away and comes back, rights granted while signed in, and a sign-in that a
// restarted server no longer knows.

#include "client/services/endpoints.h"
#include "client/services/realtime_channel.h"
#include "lobby/code_panel.h"
#include "lobby/create_panel.h"
#include "lobby/lobby_texts.h"
#include "lobby/table_list.h"
#include "login.h"
#include "online_fixture.h"
#include "program_fixture.h"
#include "table/waiting_room.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>

using namespace vorta;
using namespace vorta::test;
namespace E = vorta::services::endpoints;

namespace {

// Posts a new table as the given user and picks its "_id" out of the reply. A missing key in Qt's
// JSON reads as an empty object and then an empty string, so a reply without a table gives an
// empty id here, not an error.
QString create_table(TestServer& server, const SignIn& who, int capacity = 4) {
    return post(server, E::tables(), who, {{"capacity", capacity}})
        .value("table")
        .toObject()
        .value("_id")
        .toString();
}

// The rows of the lobby's list, top to bottom.
QList<QWidget*> rows(const TableList* lobby) {
    // A layout item holding a spacer or a nested layout has no widget, hence the null check. The
    // "tableId" property tells table rows from the other things in the same list, such as the
    // settings card and the empty-list text. The order is the layout's, so rows(lobby)[0] is the
    // topmost table.
    QList<QWidget*> out;
    QLayout* layout = lobby->table_list()->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget(); w && w->property("tableId").isValid())
            out << w;
    return out;
}

QStringList row_buttons(const QWidget* row) {
    // findChildren searches the whole subtree and takes hidden buttons too, so comparing the
    // result with a complete list also proves that no further button exists in the row.
    QStringList out;
    for (const QPushButton* b : row->findChildren<QPushButton*>())
        out << b->text();
    return out;
}

// Waits until the lobby has nothing out at the server.
bool settled(Player& p) {
    // Reaching zero once is not enough: a reply's handler may send a follow-up request. The comma
    // expression runs the pending events first and then counts again. If a follow-up is out by
    // then the result is false; there is no second wait.
    return QTest::qWaitFor([&] { return p.net.requests_in_flight() == 0; }, 10000) &&
           (QCoreApplication::processEvents(), p.net.requests_in_flight() == 0);
}

// Signs in, waits for the channel, opens the lobby and lets its first requests finish, in that
// order, so callers start from a drawn list. Failure comes back as null because QVERIFY returns
// without a value and cannot be used in a function with a result; callers check the pointer
// themselves.
TableList* open_lobby(Player& p, const SignIn& who) {
    p.sign_in(who);
    if (!p.wait_connected()) return nullptr;
    p.open(ScreenId::TableList);
    auto* lobby = p.screen<TableList>();
    if (!lobby || !settled(p)) return nullptr;
    return lobby;
}

} // namespace

// QtTest runs each private slot as a test of its own, with init() before it and cleanup() after
// it, so every test meets a new server with no users or tables. Players are locals of the tests
// and are destroyed before cleanup() takes the server away; a test that needs a client to outlive
// its server must stop or replace the server itself.
class TestLobby : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;

private slots:
    void init() {
        // A presence delay of zero lets the tests on who is online see changes without waiting one
        // out.
        _server = std::make_unique<TestServer>(
            [](server::ServerConfig& c) { c.hub.presence_delay_ms = 0; });
        // When this check fails QtTest skips the test function, so the tests may take a started
        // server for granted.
        QVERIFY(_server->start());
    }
    // Runs after a failed test as well, so a server left by one test does not reach the next.
    void cleanup() { _server.reset(); }

    void two_users_see_each_other_and_their_buttons() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        Player a(*_server, "a"), v(*_server, "v");
        TableList* va = open_lobby(v, veli);
        QVERIFY(va);
        // The whole header is compared, closing tag included. A change to that tag has to be made
        // here and in the administrator tests, which spell it out too.
        QCOMPARE(va->status_text(), u8("VORTA-71 · veli · 1000 cip · b260918-2021"));
        QVERIFY(!kept(va->admin_button()));
        QCOMPARE(label_texts(va->table_list()), QStringList{u8(lobby_texts::NO_TABLES)});

        // Ali makes the table through the server and already counts as its first player, which is
        // why a capacity of 3 reads "1/3 oyuncu" below while veli's lobby is open.
        const QString table = create_table(*_server, ali, 3);
        // The server's "lobby:update" brings the new table without a press.
        QTRY_COMPARE(rows(va).size(), 1);
        QCOMPARE(row_buttons(rows(va)[0]), QStringList{"KATIL"});
        QVERIFY(label_texts(rows(va)[0]).contains(u8("9 set · baraj 71 · 1/3 oyuncu")));

        TableList* la = open_lobby(a, ali);
        QVERIFY(la);
        // The same table offers "GİR" to ali, who sits at it, and "KATIL" to veli, who does not.
        QCOMPARE(row_buttons(rows(la)[0]), QStringList{u8("GİR")});
        // Presence lines with their markers, for both of them.
        const QStringList expected{u8("o  ali — Masa 1 · bekliyor"),
                                   u8("*  veli — lobide (boşta)")};
        // Ali's line depends on news of his arrival reaching veli's client, so it is waited for.
        // Once it is there, veli's own line is checked without a wait.
        QTRY_VERIFY(label_texts(va->presence_panel()).contains(expected[0]));
        QVERIFY(label_texts(va->presence_panel()).contains(expected[1]));
        // The "at" property is tested beside the text, so the marker "o" and the property must
        // agree that ali is at a table. The check above has already shown that such a line exists.
        for (const QLabel* line : va->presence_panel()->findChildren<QLabel*>())
            if (line->text() == expected[0])
                QCOMPARE(line->property("at").toString(), QStringLiteral("table"));

        click(qobject_cast<QPushButton*>(button_named(rows(va)[0], "KATIL")));
        QTRY_COMPARE(v.shown(), ScreenId::Table);
        QCOMPARE(v.state.current_table_id, table);
        // The table's document arrives separately from the change of screen, so it has its own
        // wait. Two seats means the server took the join: ali's and now veli's.
        QTRY_COMPARE(v.state.table_doc().seats().size(), size_t(2));
    }

    void an_invitation_waits_for_the_sign_in_and_comes_live() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        // The two become friends through the server's own requests: ali asks by username, then
        // veli accepts with ali's id in the path. Nothing of this is done in a client, so the
        // lobby under test starts from finished data.
        QVERIFY(_server->request("POST", "/api/friends/requests", {{"username", "veli"}}, ali.token)
                    .status == 200);
        QVERIFY(
            _server
                ->request("POST", "/api/friends/requests/" + ali.id() + "/accept", {}, veli.token)
                .status == 200);
        const QString table = create_table(*_server, ali);
        const auto invite = [&] {
            return _server
                       ->request("POST", "/api/tables/" + table + "/invite",
                                 {{"userId", veli.id()}}, ali.token)
                       .status == 200;
        };
        // Invited while away: the invitation is there when he opens the lobby.
        QVERIFY(invite());
        Player v(*_server, "v");
        TableList* lobby = open_lobby(v, veli);
        QVERIFY(lobby);
        QTRY_COMPARE(lobby->invitation_table(), table);
        QVERIFY(kept(lobby->invitation_no_button()));
        QVERIFY(label_texts(lobby).contains(u8("ali seni \"Masa 1\" masasına davet ediyor")));
        // "HAYIR": gone, on the server too.
        click(lobby->invitation_no_button());
        // The banner going away shows the client's side; the request below asks the server with
        // veli's token. Both are retried, because the click returns before the answer is in.
        QTRY_VERIFY(!kept(lobby->invitation_join_button()));
        QTRY_VERIFY(_server->request("GET", "/api/invitations", {}, veli.token)
                        .json.value("invitations")
                        .toArray()
                        .isEmpty());
        // Invited again from the waiting room while he is in the lobby: it comes at once, and
        // "KATIL" seats him.
        Player a(*_server, "a");
        // Ali is put in the waiting room by hand, in place of a press in the lobby: the table id
        // goes into the state and the join event goes out before the screen is opened.
        a.sign_in(ali);
        QVERIFY(a.wait_connected());
        a.state.current_table_id = table;
        a.net.emit_event(QStringLiteral("table:join"), {{QStringLiteral("tableId"), table}});
        a.open(ScreenId::Table);
        auto* room = a.screen<Table>();
        QVERIFY(room);
        click(room->invite_button());
        QAbstractButton* name = nullptr;
        // The friend list fills some time after the press, so the lookup itself is repeated. The
        // inner parentheses keep the assignment as one macro argument and its value as the
        // condition; the button found last stays in the variable.
        QTRY_VERIFY((name = button_named(room->friend_list(), "veli")));
        click(name);
        QTRY_COMPARE(room->status_text(), u8("veli davet edildi"));
        QVERIFY(!kept(room->friend_list()));
        // Veli's lobby is the same screen as before and nobody pressed refresh in it, so the
        // second invitation can only have come over the channel.
        QTRY_COMPARE(lobby->invitation_table(), table);
        click(lobby->invitation_join_button());
        QTRY_COMPARE(v.shown(), ScreenId::Table);
        QCOMPARE(v.state.current_table_id, table);
    }

    void friends_come_first_with_the_way_to_their_table() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli"),
                     can = sign_up(*_server, "can");
        QVERIFY(_server->request("POST", "/api/friends/requests", {{"username", "ali"}}, veli.token)
                    .status == 200);
        QVERIFY(
            _server
                ->request("POST", "/api/friends/requests/" + veli.id() + "/accept", {}, ali.token)
                .status == 200);
        // The id is not needed here: the test finds the way in through the friend's presence line,
        // not through the table's row.
        create_table(*_server, ali);
        Player a(*_server, "a"), c(*_server, "c"), v(*_server, "v");
        // Ali and can have to be online before veli's panel is read: ali to fill the friends'
        // part, can to give the heading for the others something to stand over.
        QVERIFY(open_lobby(a, ali));
        QVERIFY(open_lobby(c, can));
        TableList* lobby = open_lobby(v, veli);
        QVERIFY(lobby);
        const QStringList expected{u8(lobby_texts::FRIENDS_ONLINE),
                                   u8("o  ali — Masa 1 · bekliyor"),
                                   u8(lobby_texts::OTHERS_ONLINE)};
        // Just the first three labels are compared, up to the second heading. The order of the
        // people beneath it is left open.
        QTRY_COMPARE(label_texts(lobby->presence_panel()).mid(0, 3), expected);
        QAbstractButton* join = button_named(lobby->presence_panel(), "KATIL");
        QVERIFY(join);
        // Nobody else has a way in from the list: only the friend's line has buttons.
        QCOMPARE(lobby->presence_panel()->findChildren<QPushButton*>().size(), 1);
        click(join);
        QTRY_COMPARE(v.shown(), ScreenId::Table);
    }

    void a_join_refused_says_why() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const QString table = create_table(*_server, ali);
        create_table(*_server, veli); // one table at a time
        Player v(*_server, "v");
        TableList* lobby = open_lobby(v, veli);
        QVERIFY(lobby);
        QAbstractButton* join = nullptr;
        // Two tables are in the list, veli's own and ali's, so the row is picked by its table id
        // and not by its position.
        for (QWidget* row : rows(lobby))
            if (row->property("tableId") == table) join = button_named(row, "KATIL");
        click(join);
        // The status line puts the action, "Katılma", before the reason for the refusal. The
        // screen must stay the lobby, since a refused join has no table to show.
        QTRY_COMPARE(lobby->status_text(), u8("Katılma: Sen zaten bir masadasın"));
        QCOMPARE(v.shown(), ScreenId::TableList);
    }

    void asks_during_a_refresh_fold_into_one_more() {
        const SignIn ali = sign_up(*_server, "ali");
        Player a(*_server, "a");
        TableList* lobby = open_lobby(a, ali);
        QVERIFY(lobby);
        // The requests made by opening the lobby are already in the count, so the test compares
        // with this number and not with zero.
        const int before = a.count("GET /api/tables");
        click(lobby->refresh_button());
        // The loop never returns to the event loop, so the reply to the press cannot arrive in
        // between and all ten events meet a refresh still under way. The count rises by 2: one for
        // the press and one for the ten events together, not 11.
        for (int i = 0; i < 10; ++i)
            emit a.net.event_received(QStringLiteral("lobby:update"), {});
        QVERIFY(settled(a));
        QCOMPARE(a.count("GET /api/tables"), before + 2);
    }

    void only_what_changed_is_drawn_again() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const QString table = create_table(*_server, ali);
        Player v(*_server, "v");
        TableList* lobby = open_lobby(v, veli);
        QVERIFY(lobby);
        // QPointer turns null when its widget is destroyed. That makes it a test for redrawing: as
        // long as it is set, the row is still the very same widget.
        QPointer<QWidget> row = rows(lobby).value(0);
        QVERIFY(row);
        click(lobby->refresh_button());
        QVERIFY(settled(v));
        QVERIFY(row); // the same widget: nothing was drawn again
        // Another table comes first in the list; this table's row stays as it was.
        create_table(*_server, sign_up(*_server, "can"));
        QTRY_COMPARE(rows(lobby).size(), 2);
        QVERIFY(row);
        QCOMPARE(rows(lobby).at(1), row.data());
        // Someone sits down at it: its row is made again, with its new count.
        post(*_server, E::table_join(table), sign_up(*_server, "deniz"));
        QTRY_VERIFY(!row);
        QVERIFY(label_texts(rows(lobby).at(1)).contains(u8("9 set · baraj 71 · 2/4 oyuncu")));
    }

    void the_timer_refreshes_every_seven_seconds() {
        const SignIn ali = sign_up(*_server, "ali");
        Player a(*_server, "a");
        TableList* lobby = open_lobby(a, ali);
        QVERIFY(lobby);
        const int before = a.count("GET /api/tables");
        // The player's clock moves by hand, so no real seconds pass. At 6.9 the count is
        // unchanged; the next 0.1 makes 7.0 and brings exactly one more request.
        a.clock.advance(6.9);
        QVERIFY(settled(a));
        QCOMPARE(a.count("GET /api/tables"), before);
        a.clock.advance(0.1);
        QVERIFY(settled(a));
        QCOMPARE(a.count("GET /api/tables"), before + 1);
        // The timer ends with the screen.
        a.open(ScreenId::Login);
        // No timer with the seven-second period may be left once another screen is open, or a
        // lobby no longer shown would go on asking the server.
        QCOMPARE(a.clock.running(7.0), 0);
    }

    void a_deleted_table_brings_its_players_back_with_a_notice() {
        const SignIn ali = sign_up(*_server, "ali"), boss = sign_up(*_server, "boss", true);
        const QString table = create_table(*_server, ali);
        Player a(*_server, "a");
        a.sign_in(ali);
        QVERIFY(a.wait_connected());
        a.open(ScreenId::TableList);
        QVERIFY(settled(a));
        click(button_named(rows(a.screen<TableList>())[0], u8("GİR")));
        // Waits until the table's document is loaded, so that the deletion below meets a client
        // that is really at the table and not one still on its way.
        QTRY_COMPARE(a.state.table_doc().id(), table);
        _server->request("DELETE", E::admin_table(table), {}, boss.token);
        QTRY_COMPARE(a.shown(), ScreenId::TableList);
        TableList* lobby = a.screen<TableList>();
        QCOMPARE(lobby->banner()->text(), u8("!  Masa admin tarafından silindi"));
        QVERIFY(lobby->banner()->isVisible());
        // The notice lasts six seconds on the player's clock: still visible at 5.9, gone at 6.0.
        a.clock.advance(5.9);
        QVERIFY(lobby->banner()->isVisible());
        a.clock.advance(0.1);
        QVERIFY(!lobby->banner()->isVisible());
        // A lobby opened again must not repeat the notice: it is shown once and is not kept for
        // the next screen.
        a.open(ScreenId::TableList);
        QVERIFY(!a.screen<TableList>()->banner()->isVisible());
    }

    void the_create_panel_keeps_its_choices_while_the_lobby_lives() {
        const SignIn ali = sign_up(*_server, "ali");
        Player a(*_server, "a");
        TableList* lobby = open_lobby(a, ali);
        QVERIFY(lobby);
        click(lobby->new_table_button());
        CreatePanel* panel = lobby->create_panel();
        // Gathers the chosen option's text from rows 0 to 4, top to bottom, so one comparison
        // covers the first five settings and would also show a row with two choices or none. Row
        // 5, public or private, is left out and is tested with the private table.
        auto chosen = [&] {
            QStringList out;
            for (int row = 0; row < 5; ++row)
                for (QPushButton* b : panel->options(row))
                    if (b->property("chosen").toBool()) out << b->text();
            return out;
        };
        QCOMPARE(chosen(), (QStringList{"4", "9", "71", "60", u8("Açık")}));
        click(panel->options(1).back()); // 13 sets
        click(panel->options(0).at(1));  // 3 players
        QCOMPARE(chosen(), (QStringList{"3", "13", "71", "60", u8("Açık")}));
        // Cancelling hides the panel but keeps the choices: 3 players and 13 sets are still marked
        // when it opens again in the same lobby.
        click(panel->cancel_button());
        QVERIFY(!panel->isVisible());
        click(lobby->new_table_button());
        QCOMPARE(chosen(), (QStringList{"3", "13", "71", "60", u8("Açık")}));
        click(panel->options(4).front()); // KDV off
        click(panel->create_button());
        QTRY_COMPARE(a.shown(), ScreenId::Table);
        QTRY_VERIFY(!a.state.table_doc().is_empty());
        const services::TableDoc table = a.state.table_doc();
        // These values come from the server's document, so they prove that the choices were sent
        // and accepted. The 60 was never touched in the panel, which shows that defaults are sent
        // along with changed values.
        QCOMPARE(table.capacity(), 3);
        QCOMPARE(table.rules().set_count, 13);
        QCOMPARE(table.rules().arttirmali, false);
        QCOMPARE(table.rules().min_move_time, 60);

        // Opening the lobby again gives a new screen with a new panel, so both pointers are
        // fetched afresh and the choices are back at their defaults.
        a.open(ScreenId::TableList);
        lobby = a.screen<TableList>();
        click(lobby->new_table_button());
        panel = lobby->create_panel();
        QCOMPARE(chosen(), (QStringList{"4", "9", "71", "60", u8("Açık")}));
    }

    void a_refused_creation_says_why() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const SignIn boss = sign_up(*_server, "boss", true);
        // A limit of one open table, used up by ali's table on the next line, makes the server
        // refuse veli. The number 1 in the expected message is this limit.
        _server->request("PUT", E::admin_settings(), {{"maxOpenTables", 1}}, boss.token);
        create_table(*_server, ali);
        Player v(*_server, "v");
        TableList* lobby = open_lobby(v, veli);
        QVERIFY(lobby);
        click(lobby->new_table_button());
        click(lobby->create_panel()->create_button());
        QTRY_COMPARE(lobby->status_text(),
                     u8("Kurma: Açık masa sınırına ulaşıldı (1); biraz sonra tekrar dene"));
        QVERIFY(!lobby->create_panel()->isVisible());
        QCOMPARE(v.shown(), ScreenId::TableList);
    }

    // Two friends: one makes a private table in the panel and passes its code on, the other
    // types it in; a third, who sees no such table in the list, types a wrong one.
    void a_private_table_is_joined_by_its_code() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const SignIn can = sign_up(*_server, "can");
        Player a(*_server, "a");
        TableList* lobby = open_lobby(a, ali);
        QVERIFY(lobby);
        click(lobby->new_table_button());
        CreatePanel* panel = lobby->create_panel();
        QCOMPARE(panel->options(5).front()->property("chosen").toBool(), true); // public first
        // The last option of row 5 makes the table private; it is the one choice changed here.
        click(panel->options(5).back());
        click(panel->create_button());
        QTRY_COMPARE(a.shown(), ScreenId::Table);
        // The code comes with the table's document, after the screen has changed. It has to be
        // read from there, since the server makes it.
        QTRY_VERIFY(!a.state.table_doc().code().isEmpty());
        const QString code = a.state.table_doc().code();
        auto* room = a.screen<Table>();
        QTRY_VERIFY(kept(room->private_card()));
        QVERIFY(room->code_label()->text().contains(code));
        QVERIFY(room->links_label()->text().contains("vorta:masa/" + code));
        QVERIFY(room->links_label()->text().contains("/?masa=" + code));
        click(room->copy_code_button());
        QCOMPARE(QGuiApplication::clipboard()->text(), code);

        Player c(*_server, "c");
        TableList* outside = open_lobby(c, can);
        QVERIFY(outside);
        // Ali's table exists by now, yet can's list has no row for it: a private table is not
        // listed for someone outside it.
        QTRY_VERIFY(rows(outside).isEmpty());
        click(outside->code_button());
        QVERIFY(kept(outside->code_panel()->code_field()));
        outside->code_panel()->code_field()->setText("ZZZZZZ");
        click(outside->code_panel()->join_button());
        QTRY_COMPARE(outside->status_text(), u8("Katılma: Bu koda açık bir masa yok"));
        QCOMPARE(c.shown(), ScreenId::TableList);

        Player v(*_server, "v");
        TableList* friend_lobby = open_lobby(v, veli);
        QVERIFY(friend_lobby);
        click(friend_lobby->code_button());
        // The code is typed in lower case on purpose: joining must not depend on how the user
        // writes it.
        friend_lobby->code_panel()->code_field()->setText(code.toLower());
        click(friend_lobby->code_panel()->join_button());
        QTRY_COMPARE(v.shown(), ScreenId::Table);
        // Both clients are checked. Veli's own document shows that his join worked, and ali's
        // shows that the news reached the player already seated.
        QTRY_COMPARE(int(v.state.table_doc().seats().size()), 2);
        QTRY_COMPARE(int(a.state.table_doc().seats().size()), 2);
    }

    // Opened by the table's link: once in the lobby, the user sits at the table.
    void a_link_opened_at_start_takes_the_user_to_the_table() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const QJsonObject table =
            post(*_server, E::tables(), ali, {{"private", true}}).value("table").toObject();
        Player v(*_server, "v");
        // The code is put in the state before the lobby opens, as a link would do. open_lobby()
        // does not fit here, because this lobby gives way to the table on its own and need not be
        // there to return.
        v.state.pending_table_code = table.value("code").toString();
        v.sign_in(veli);
        QVERIFY(v.wait_connected());
        v.open(ScreenId::TableList);
        QTRY_COMPARE(v.shown(), ScreenId::Table);
        QCOMPARE(v.state.current_table_id, table.value("_id").toString());
        // The code must be used up. If it stayed, a later return to the lobby could take the user
        // to the table again.
        QVERIFY(v.state.pending_table_code.isEmpty());
    }

    // A running public game has "İZLE" for anybody outside it: the watch shows no hand, and
    // the players hear that one watches until the watcher goes back to the lobby.
    void a_running_game_is_watched_from_the_lobby() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const SignIn can = sign_up(*_server, "can");
        // With a capacity of 2, veli's join fills the table and starts the game, so the reply to
        // that join already carries the game's id in "currentGame".
        const QString table = create_table(*_server, ali, 2);
        const QString game = post(*_server, E::table_join(table), veli)
                                 .value("table")
                                 .toObject()
                                 .value("currentGame")
                                 .toString();
        QVERIFY(!game.isEmpty());
        Player a(*_server, "a");
        a.sign_in(ali);
        QVERIFY(a.wait_connected());
        // Ali's client enters the game by hand, without the lobby, so that it can hear how many
        // are watching.
        a.state.current_game_id = game;
        a.net.emit_event("game:join", {{"gameId", game}});
        QTRY_VERIFY(!a.state.game_doc().id().isEmpty());

        Player c(*_server, "c");
        TableList* lobby = open_lobby(c, can);
        QVERIFY(lobby);
        QTRY_COMPARE(rows(lobby).size(), 1);
        QCOMPARE(row_buttons(rows(lobby)[0]), QStringList{u8("İZLE")});
        click(button_named(rows(lobby)[0], u8("İZLE")));
        QTRY_COMPARE(c.shown(), ScreenId::Game);
        QVERIFY(c.state.watching);
        // A seat of -1 means that the watcher sits nowhere. The loop then looks at the players'
        // data as it reached this client: the hands must be absent from it, not just undrawn.
        QCOMPARE(c.state.my_seat(), -1);
        for (const QJsonValue& p : c.state.engine().value("players").toArray())
            QVERIFY(!p.toObject().contains("hand"));
        QTRY_COMPARE(a.state.watchers, 1);
        // the seated see their own way in, and no watch of their own game
        Player v(*_server, "v");
        TableList* seated = open_lobby(v, veli);
        QVERIFY(seated);
        QTRY_COMPARE(rows(seated).size(), 1);
        QCOMPARE(row_buttons(rows(seated)[0]), QStringList{u8("GİR")});

        c.window.go(ScreenId::TableList); // as the watch's own way back does
        c.net.emit_event("game:unwatch", {{"gameId", game}});
        QTRY_COMPARE(a.state.watchers, 0);
    }

    void creating_while_seated_goes_to_the_own_table_or_its_game() {
        const SignIn ali = sign_up(*_server, "ali");
        const QString table = create_table(*_server, ali, 2);
        Player a(*_server, "a");
        TableList* lobby = open_lobby(a, ali);
        QVERIFY(lobby);
        click(lobby->new_table_button());
        // Ali already sits at a table, so the press makes no second one. It ends at the table he
        // has, shown by the id being the one made above.
        click(lobby->create_panel()->create_button());
        QTRY_COMPARE(a.shown(), ScreenId::Table);
        QCOMPARE(a.state.current_table_id, table);

        // With the table full its game runs, and the fallback lands on the game.
        post(*_server, E::table_ai(table), ali);
        a.open(ScreenId::TableList);
        QVERIFY(settled(a));
        lobby = a.screen<TableList>();
        QVERIFY(button_named(lobby->table_list(), u8(lobby_texts::RETURN_TO_GAME)));
        click(lobby->new_table_button());
        click(lobby->create_panel()->create_button());
        QTRY_COMPARE(a.shown(), ScreenId::Game);
        QCOMPARE(a.state.current_table_id, table);
        // The game's id and its document must both be in place and agree, so the fallback has to
        // load the game and not merely change the screen.
        QVERIFY(!a.state.current_game_id.isEmpty());
        QCOMPARE(a.state.game_doc().id(), a.state.current_game_id);
    }

    void a_game_that_starts_while_the_lobby_shows_takes_the_user_there() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const QString table = create_table(*_server, ali, 2);
        Player a(*_server, "a");
        TableList* lobby = open_lobby(a, ali);
        QVERIFY(lobby);
        QVERIFY(!button_named(lobby->table_list(), u8(lobby_texts::RETURN_TO_GAME)));
        // Veli joins through the server while ali does nothing. The move to the game must
        // therefore come from what ali's open lobby hears.
        post(*_server, E::table_join(table), veli);
        QTRY_COMPARE(a.shown(), ScreenId::Game);
        QCOMPARE(a.state.current_table_id, table);
        QCOMPARE(a.state.game_doc().table(), table);
        QCOMPARE(a.state.admin_watch, false);

        // Back in the lobby the game is only offered.
        a.open(ScreenId::TableList);
        QVERIFY(settled(a));
        QCOMPARE(a.shown(), ScreenId::TableList);
        click(button_named(a.window.current_screen(), u8(lobby_texts::RETURN_TO_GAME)));
        QCOMPARE(a.shown(), ScreenId::Game);
    }

    void an_administrator_watches_deletes_and_sets_the_limit() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const SignIn boss = sign_up(*_server, "boss", true);
        const QString playing = create_table(*_server, ali, 2);
        post(*_server, E::table_join(playing), veli);
        Player b(*_server, "b");
        TableList* lobby = open_lobby(b, boss);
        QVERIFY(lobby);
        QVERIFY(kept(lobby->admin_button()));
        QCOMPARE(lobby->status_text(), u8("VORTA-71 · boss · ADMIN · b260918-2021"));
        QVERIFY(
            label_texts(lobby->table_list()).contains(u8("Açık oda limiti: 20   (şu an 1 açık)")));
        // An administrator outside the table gets "İzle" and "SİL". The spelling differs from the
        // "İZLE" other users see, so the two must not be swapped in these comparisons.
        QCOMPARE(row_buttons(rows(lobby)[0]), (QStringList{u8("İzle"), u8("SİL")}));
        QVERIFY(label_texts(rows(lobby)[0]).contains(u8("9 set · baraj 71 · 2/2 · playing")));

        click(button_named(lobby->table_list(), "5"));
        // The button is looked up again on each try, because the list may be redrawn after the new
        // limit and a kept pointer could then refer to a deleted button.
        QTRY_VERIFY(
            button_named(b.screen<TableList>()->table_list(), "5")->property("chosen").toBool());
        QVERIFY(
            label_texts(lobby->table_list()).contains(u8("Açık oda limiti: 5   (şu an 1 açık)")));

        click(button_named(rows(lobby)[0], u8("İzle")));
        QTRY_COMPARE(b.shown(), ScreenId::Game);
        QVERIFY(b.state.admin_watch);
        QCOMPARE(b.state.game_doc().table(), playing);

        b.open(ScreenId::TableList);
        QVERIFY(settled(b));
        lobby = b.screen<TableList>();
        click(button_named(rows(lobby)[0], u8("SİL")));
        // This text is set by the press itself, before the server answers, so it is compared
        // without waiting. The row goes only after the answer.
        QCOMPARE(lobby->status_text(), u8("Masa siliniyor..."));
        QTRY_COMPARE(rows(lobby).size(), 0);
        // An empty list still has the settings card above the empty-list text.
        const QStringList texts = label_texts(lobby->table_list());
        QCOMPARE(texts, (QStringList{u8("Açık oda limiti: 5   (şu an 0 açık)"),
                                     u8(lobby_texts::NO_TABLES)}));

        click(lobby->admin_button());
        QCOMPARE(b.shown(), ScreenId::Admin);
    }

    // Without a time limit on requests the refresh guard would stay set for good.
    void a_server_that_never_answers_does_not_stop_the_refreshes() {
        // The socket listens, so a connection opens, but nothing here reads or answers. A request
        // can therefore end only through the client's own limit, set to 200 ms to keep the test
        // short. Port 0 lets the system pick a free one.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        Player p(silent.serverPort(), "p");
        p.net.set_time_limit_ms(200);
        // There is no server to sign in at, so a token and a user record are given to the client
        // directly.
        p.auth.login_as(QStringLiteral("t"), QJsonObject{{"id", "u1"}, {"username", "ali"}});
        p.open(ScreenId::TableList);
        TableList* lobby = p.screen<TableList>();
        QTRY_COMPARE(lobby->status_text(), u8("Yenileme hatası: Bağlantı hatası (0)"));
        QCOMPARE(p.count("GET /api/tables"), 1);
        // The second request shows that the failed refresh released its guard; otherwise the timer
        // would fire at seven seconds and nothing would go out.
        p.clock.advance(7.0);
        QTRY_COMPARE(p.count("GET /api/tables"), 2);
    }

    // The server goes away under an open lobby and comes back on its address. While it is
    // gone the lobby says so and marks its lists, and a refresh fails in words a person
    // reads; the next good refresh clears that, and once the channel is back the marks go
    // and the lists are asked for again.
    void a_lost_server_shows_and_the_lobby_recovers() {
        const SignIn ali = sign_up(*_server, "ali");
        // The table belongs to veli, not ali. That gives the list a row to keep while ali himself
        // stays idle in the lobby, as his presence line says.
        create_table(*_server, sign_up(*_server, "veli"));
        Player a(*_server, "a");
        TableList* lobby = open_lobby(a, ali);
        QVERIFY(lobby);
        // Kept so that the recovery can be compared with the exact text from before the loss, once
        // after the good refresh and once after the channel is back.
        const QString header = lobby->status_text();
        const QString online = u8("*  ali — lobide (boşta)");
        QTRY_VERIFY(label_texts(lobby->presence_panel()).contains(online));
        QVERIFY(!kept(lobby->connection_banner()) && !kept(lobby->tables_stale_mark()));

        _server->stop();
        QTRY_VERIFY(kept(lobby->connection_banner()));
        QCOMPARE(lobby->connection_banner()->text(), u8("Bağlantı koptu — yeniden bağlanıyor..."));
        QVERIFY(lobby->lists_stale());
        QVERIFY(kept(lobby->tables_stale_mark()));
        QCOMPARE(lobby->tables_stale_mark()->text(), u8("Masa listesi güncel değil"));
        QCOMPARE(lobby->presence_title()->text(), u8("Su an online (1) · güncel değil"));
        QVERIFY(label_texts(lobby->presence_panel()).contains(online)); // as last heard
        click(lobby->refresh_button());
        QTRY_COMPARE(lobby->status_text(), u8("Yenileme hatası: Bağlantı hatası (0)"));
        QCOMPARE(rows(lobby).size(), 1); // the list stays as drawn

        // The channel is held where it is: a good refresh alone clears the failure.
        a.ticker.stop();
        QVERIFY(_server->start());
        click(lobby->refresh_button());
        QTRY_COMPARE(lobby->status_text(), header);
        QVERIFY(kept(lobby->connection_banner()));

        QVERIFY(settled(a));
        // Counted after everything has settled, so any rise from here on is due to the channel's
        // return.
        const int lists = a.count("GET /api/tables"), users = a.count("GET /api/auth/me");
        a.ticker.start(5);
        // Handing over the whole retry interval makes the next attempt due at once, with no real
        // waiting.
        a.net.update(services::RealtimeChannel::retry_interval_s); // the retry falls due
        QTRY_VERIFY(!kept(lobby->connection_banner()));
        QVERIFY(!lobby->lists_stale());
        QVERIFY(!kept(lobby->tables_stale_mark()));
        QTRY_COMPARE(lobby->presence_title()->text(), u8("Su an online (1)"));
        QVERIFY(label_texts(lobby->presence_panel()).contains(online));
        // Tested as "more than" and not as an exact number, since the return of the channel may
        // cause more than one refresh.
        QTRY_VERIFY(a.count("GET /api/tables") > lists);
        QVERIFY(a.count("GET /api/auth/me") > users);
        QCOMPARE(lobby->status_text(), header);
    }

    // An administrator's rights granted after the login show when the lobby opens, without
    // a new login.
    void rights_granted_while_signed_in_show_when_the_lobby_opens() {
        const SignIn ali = sign_up(*_server, "ali");
        create_table(*_server, ali);
        Player a(*_server, "a");
        TableList* lobby = open_lobby(a, ali);
        QVERIFY(lobby);
        QVERIFY(!kept(lobby->admin_button()));
        // The rights change on the server alone. Ali's client still holds the old user record
        // until the lobby opens again.
        _server->make_admin(QStringLiteral("ali"));
        a.open(ScreenId::TableList);
        lobby = a.screen<TableList>();
        QTRY_VERIFY(kept(lobby->admin_button()));
        QTRY_COMPARE(lobby->status_text(), u8("VORTA-71 · ali · ADMIN · b260918-2021"));
        QTRY_VERIFY(
            label_texts(lobby->table_list()).contains(u8("Açık oda limiti: 20   (şu an 1 açık)")));
        // Ali sits at this table, so he keeps "GİR" and gains "SİL"; there is no "İzle" for his
        // own table.
        QCOMPARE(row_buttons(rows(lobby)[0]), (QStringList{u8("GİR"), u8("SİL")}));
        // A second Auth object reads the same settings file, which proves that the new rights were
        // saved and not just held in memory. The unchanged token then shows that no new login took
        // place.
        QVERIFY(services::Auth(a.auth.cfg_path()).user_record().is_admin());
        QCOMPARE(a.auth.token(), ali.token);
        click(lobby->admin_button());
        QCOMPARE(a.shown(), ScreenId::Admin);
    }

    // As an operator does it: the program is killed, --grant-admin runs on its data, and it
    // starts again on its address. The lobby left open meanwhile says the connection is
    // gone, and once the channel is back shows the administrator's lobby.
    void a_killed_program_and_a_grant_meet_the_open_lobby() {
        server::testing::ServerProgram program;
        QVERIFY(program.start());
        // The port is remembered because the program must come back on it: the open client keeps
        // the address it was given.
        const quint16 port = program.port();
        const QJsonObject up =
            program.request("POST", E::auth_signup(), server::testing::sign_up_body("ali")).json;
        // The sign-in is put together from the reply's token and user, since the sign_up() used
        // elsewhere works on a TestServer and this server is a separate program.
        const SignIn ali{up.value("token").toString(), up.value("user").toObject()};
        Player a(port, "a");
        TableList* lobby = open_lobby(a, ali);
        QVERIFY(lobby);
        QVERIFY(!kept(lobby->admin_button()));

        program.stop(true);
        QTRY_VERIFY(kept(lobby->connection_banner()));
        click(lobby->refresh_button());
        QTRY_COMPARE(lobby->status_text(), u8("Yenileme hatası: Bağlantı hatası (0)"));
        // The grant runs between the stop and the new start, with no server running on the data.
        // Exit code 0 means it succeeded.
        QCOMPARE(program.run_to_end({"--grant-admin", "ali"}), 0);
        QVERIFY(program.start({"--port", QString::number(port)}));
        a.net.update(services::RealtimeChannel::retry_interval_s);
        QTRY_VERIFY(!kept(lobby->connection_banner()));
        QVERIFY(!lobby->lists_stale());
        QTRY_VERIFY(kept(lobby->admin_button()));
        QTRY_COMPARE(lobby->status_text(), u8("VORTA-71 · ali · ADMIN · b260918-2021"));
        // The settings card comes with the administrators' list, after the user record.
        QTRY_VERIFY(
            label_texts(lobby->table_list()).contains(u8("Açık oda limiti: 20   (şu an 0 açık)")));
    }

    // The server comes back on the same port with its data set up anew, so the stored
    // token means nothing to it: instead of a lobby that fails every refresh, the login.
    void a_sign_in_the_restarted_server_does_not_know_leads_to_the_login() {
        const SignIn ali = sign_up(*_server, "ali");
        Player a(*_server, "a");
        QVERIFY(open_lobby(a, ali));
        const quint16 port = _server->port();
        // The new server object is built before the old one is destroyed by the assignment, but it
        // starts on the next line, when the old one has let go of the port. Starting it any
        // earlier would find the port in use.
        _server = std::make_unique<TestServer>([port](server::ServerConfig& c) { c.port = port; });
        QVERIFY(_server->start());
        // The client has to notice the loss, connect again and be refused, all in real time, so
        // this wait is longer than the usual one.
        QTRY_COMPARE_WITH_TIMEOUT(a.shown(), ScreenId::Login, 10000);
        QCOMPARE(a.screen<Login>()->status(), u8("! Oturumun geçersiz, yeniden giriş yap"));
        QVERIFY(!a.auth.is_logged_in());
        // Reading the settings file anew shows that the sign-in is gone from disk too; otherwise
        // the next start would try the same useless token.
        QVERIFY(!services::Auth(a.auth.cfg_path()).is_logged_in());
        QVERIFY(!a.net.channel().wants_socket());
    }

    void logout_signs_out_and_closes_the_channel() {
        const SignIn ali = sign_up(*_server, "ali");
        Player a(*_server, "a");
        TableList* lobby = open_lobby(a, ali);
        QVERIFY(lobby);
        click(lobby->logout_button());
        // The login screen is there as soon as the press returns, so signing out does not wait for
        // the server. The sign-in must be gone both from memory and from the settings file, and
        // the channel must not try to connect again.
        QCOMPARE(a.shown(), ScreenId::Login);
        QVERIFY(!a.auth.is_logged_in());
        QVERIFY(!a.net.channel().wants_socket());
        QVERIFY(!services::Auth(a.auth.cfg_path()).is_logged_in());
    }
};

// Makes the application object the widgets need and runs the slots above. The .moc include after
// it is required because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestLobby)
#include "test_lobby.moc"
