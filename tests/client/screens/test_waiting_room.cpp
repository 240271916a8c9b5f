// The waiting room against a real server: seats by number, bots for the creator and
// nothing for the others, the start rule, start and the switch of the others, leave,
// a cancelled table, failures behind their prefixes, a server that goes away and comes
// back, and the leave confirmation.

#include "client/services/endpoints.h"
#include "client/services/realtime_channel.h"
#include "online_fixture.h"
#include "table/waiting_room.h"

#include <QPushButton>

using namespace vorta;
using namespace vorta::test;
namespace E = vorta::services::endpoints;

namespace {

// The seat rows' texts, top to bottom.
QStringList seat_texts(const Table* room) {
    QStringList out;
    for (const QLabel* l : room->seat_list()->findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("seatText") && kept(l)) out << l->text();
    return out;
}

} // namespace

class TestWaitingRoom : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;

    // A table of `capacity` seats opened by `creator`; its id.
    QString open_table(const SignIn& creator, int capacity) {
        return post(*_server, E::tables(), creator, {{"capacity", capacity}})
            .value("table")
            .toObject()
            .value("_id")
            .toString();
    }

    // Signs `who` in and opens the room of `table` the way the lobby does.
    Table* enter(Player& p, const SignIn& who, const QString& table) {
        p.sign_in(who);
        if (!p.wait_connected()) return nullptr;
        p.state.current_table_id = table;
        p.net.emit_event(QStringLiteral("table:join"), {{QStringLiteral("tableId"), table}});
        p.open(ScreenId::Table);
        auto* room = p.screen<Table>();
        if (!room || !QTest::qWaitFor([&] { return !seat_texts(room).isEmpty(); }, 10000))
            return nullptr;
        return room;
    }

private slots:
    void init() {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start());
    }
    void cleanup() { _server.reset(); }

    void the_creator_seats_and_unseats_bots_and_the_others_only_watch() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const QString table =
            post(*_server, E::tables(), ali, {{"capacity", 4}, {"minMoveTime", 30}})
                .value("table")
                .toObject()
                .value("_id")
                .toString();
        post(*_server, E::table_join(table), veli);
        Player a(*_server, "a"), v(*_server, "v");
        Table* ra = enter(a, ali, table);
        Table* rv = enter(v, veli, table);
        QVERIFY(ra && rv);
        QCOMPARE(ra->title()->text(), u8("Masa 1"));
        QCOMPARE(ra->rules()->text(), u8("9 set · baraj 71 · 30 sn · KDV"));
        QCOMPARE(seat_texts(ra), (QStringList{u8("Koltuk 0 — Sen"), u8("Koltuk 1 — veli"),
                                              u8("Koltuk 2 — Boş"), u8("Koltuk 3 — Boş")}));
        QCOMPARE(seat_texts(rv), (QStringList{u8("Koltuk 0 — ali"), u8("Koltuk 1 — Sen"),
                                              u8("Koltuk 2 — Boş"), u8("Koltuk 3 — Boş")}));
        QCOMPARE(buttons_named(ra, u8("BOT AI Yap")).size(), 2);
        QCOMPARE(buttons_named(rv, u8("BOT AI Yap")).size(), 0);
        QVERIFY(ra->start_button()->isVisibleTo(ra));
        QVERIFY(!rv->start_button()->isVisibleTo(rv));
        QVERIFY(!ra->ready_button()->isVisibleTo(ra));

        click(buttons_named(ra, u8("BOT AI Yap")).at(1)); // seat 3
        QTRY_COMPARE(seat_texts(ra).at(3), u8("Koltuk 3 — Bot 4 🤖"));
        QTRY_COMPARE(seat_texts(rv).at(3), u8("Koltuk 3 — Bot 4 🤖"));
        QVERIFY(button_named(ra, u8("BOT AI'dan çıkar")));
        QVERIFY(!button_named(rv, u8("BOT AI'dan çıkar")));
        QCOMPARE(buttons_named(rv, u8("✓ oturdu")).size(), 0); // a badge, not a button
        QVERIFY(label_texts(rv->seat_list()).count(u8("✓ oturdu")) == 3);

        click(button_named(ra, u8("BOT AI'dan çıkar")));
        QTRY_COMPARE(seat_texts(rv).at(3), u8("Koltuk 3 — Boş"));
        QTRY_COMPARE(buttons_named(ra, u8("BOT AI Yap")).size(), 2);
    }

    void a_failed_request_shows_its_prefix_until_the_next_drawing() {
        const SignIn ali = sign_up(*_server, "ali");
        const QString table = open_table(ali, 3);
        Player a(*_server, "a");
        Table* room = enter(a, ali, table);
        QVERIFY(room);
        // The table is gone from under the room's id.
        a.state.current_table_id = QStringLiteral("000000000000000000000000");
        click(buttons_named(room, u8("BOT AI Yap")).at(0));
        QTRY_COMPARE(room->status_text(), u8("AI: Masa bulunamadı"));
        click(room->refresh_button());
        QTRY_COMPARE(room->status_text(), u8("Yenile: Masa bulunamadı"));
        a.state.current_table_id = table;
        emit a.state.state_changed();
        QCOMPARE(room->status_text(), QString());
    }

    // While the server is gone the room says so and a refresh fails in words a person
    // reads; back on its address, the channel joins the table's room again and its
    // document draws the room anew, which ends the failure's line.
    void a_lost_server_shows_and_the_room_comes_back() {
        const SignIn ali = sign_up(*_server, "ali");
        const QString table = open_table(ali, 3);
        Player a(*_server, "a");
        Table* room = enter(a, ali, table);
        QVERIFY(room);
        QVERIFY(!kept(room->connection_banner()));
        _server->stop();
        QTRY_VERIFY(kept(room->connection_banner()));
        QCOMPARE(room->connection_banner()->text(), u8("Bağlantı koptu — yeniden bağlanıyor..."));
        click(room->refresh_button());
        QTRY_COMPARE(room->status_text(), u8("Yenile: Bağlantı hatası (0)"));

        QVERIFY(_server->start());
        const size_t seats = a.state.table_doc().seats().size();
        a.state.table = {}; // the document the rejoined room sends brings it back
        a.net.update(services::RealtimeChannel::retry_interval_s);
        QTRY_VERIFY(!kept(room->connection_banner()));
        QTRY_COMPARE(a.state.table_doc().seats().size(), seats);
        QTRY_COMPARE(room->status_text(), QString());
        QCOMPARE(seat_texts(room).front(), u8("Koltuk 0 — Sen"));
    }

    void start_takes_the_creator_and_the_others_to_the_game() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const QString table = open_table(ali, 4);
        Player a(*_server, "a"), v(*_server, "v");
        Table* ra = enter(a, ali, table);
        QVERIFY(ra);
        QVERIFY(!ra->start_button()->isVisibleTo(ra)); // alone: nothing to start
        post(*_server, E::table_join(table), veli);
        Table* rv = enter(v, veli, table);
        QVERIFY(rv);
        QTRY_VERIFY(ra->start_button()->isVisibleTo(ra));
        click(ra->start_button());
        QTRY_COMPARE(a.shown(), ScreenId::Game);
        QTRY_COMPARE(v.shown(), ScreenId::Game);
        QCOMPARE(a.state.current_game_id, v.state.current_game_id);
        QCOMPARE(a.state.game_doc().table(), table);
        QVERIFY(!a.state.engine().isEmpty());
    }

    void a_full_table_says_it_starts_by_itself() {
        const SignIn ali = sign_up(*_server, "ali");
        const QString table = open_table(ali, 2);
        Player a(*_server, "a");
        Table* room = enter(a, ali, table);
        QVERIFY(room);
        // Drawn from the store as a push would bring it: full, not yet started.
        QJsonObject doc = a.state.table;
        QJsonArray seats = doc.value("seats").toArray();
        seats.append(
            QJsonObject{{"seatIndex", 1}, {"isAI", true}, {"aiName", "Bot 2"}, {"ready", true}});
        seats.append(
            QJsonObject{{"seatIndex", 7}, {"isAI", true}}); // outside the seats: counted, not drawn
        doc["seats"] = seats;
        a.state.table = doc;
        emit a.state.state_changed();
        QCOMPARE(seat_texts(room),
                 (QStringList{u8("Koltuk 0 — Sen"), u8("Koltuk 1 — Bot 2 🤖")}));
        QCOMPARE(room->status_text(), u8("Masa dolu (2/2) — birazdan otomatik başlıyor..."));
        QVERIFY(!room->start_button()->isVisibleTo(room));
    }

    void leaving_frees_the_seat_and_keeps_the_table_id() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const QString table = open_table(ali, 4);
        post(*_server, E::table_join(table), veli);
        Player a(*_server, "a"), v(*_server, "v");
        Table* ra = enter(a, ali, table);
        Table* rv = enter(v, veli, table);
        QVERIFY(ra && rv);
        click(rv->leave_button());
        QCOMPARE(v.shown(), ScreenId::TableList);
        QCOMPARE(v.state.current_table_id, table);
        QTRY_COMPARE(seat_texts(ra).at(1), u8("Koltuk 1 — Boş"));

        // The last person leaving cancels the table; a room still showing it goes back.
        Player w(*_server, "w");
        Table* rw = enter(w, veli, table); // veli looks at the table without a seat
        QVERIFY(rw);
        click(ra->leave_button());
        QTRY_COMPARE(w.shown(), ScreenId::TableList);
    }

    void a_table_left_in_the_store_from_before_is_not_this_room() {
        const SignIn ali = sign_up(*_server, "ali");
        const QString table = open_table(ali, 4);
        Player a(*_server, "a");
        a.sign_in(ali);
        QVERIFY(a.wait_connected());
        // The last table this user saw was cancelled; the room of another table opens.
        a.state.table = QJsonObject{{"_id", "aaaaaaaaaaaaaaaaaaaaaaaa"}, {"status", "cancelled"}};
        a.state.current_table_id = table;
        a.net.emit_event(QStringLiteral("table:join"), {{QStringLiteral("tableId"), table}});
        a.open(ScreenId::Table);
        QCOMPARE(a.shown(), ScreenId::Table);
        QTRY_COMPARE(a.screen<Table>()->title()->text(), u8("Masa 1"));
    }

    void the_leave_confirmation_is_not_offered_but_works() {
        const SignIn ali = sign_up(*_server, "ali");
        const QString table = open_table(ali, 4);
        Player a(*_server, "a");
        Table* room = enter(a, ali, table);
        QVERIFY(room);
        QVERIFY(!room->leave_confirm());
        click(room->leave_button()); // leaves at once, without asking
        QCOMPARE(a.shown(), ScreenId::TableList);

        a.open(ScreenId::Table);
        room = a.screen<Table>();
        room->_show_leave_confirm();
        QVERIFY(label_texts(room->leave_confirm()).contains(u8("Hazırken ayrılıyorsun")));
        click(button_named(room->leave_confirm(), u8("VAZGEÇ")));
        QVERIFY(!room->leave_confirm() || !room->leave_confirm()->isVisible());
        QCOMPARE(a.shown(), ScreenId::Table);
        room->_show_leave_confirm();
        click(button_named(room->leave_confirm(), u8("AYRIL (−100)")));
        QCOMPARE(a.shown(), ScreenId::TableList);
    }
};

QTEST_MAIN(TestWaitingRoom)
#include "test_waiting_room.moc"
