// The table manager against a real server: rows and the status line, the closed
// tables, the delete confirmation, a non-administrator's refusal, the polling guard,
// and a server that never answers.

#include "admin/table_manager.h"
#include "client/services/endpoints.h"
#include "online_fixture.h"

#include <QPushButton>
#include <QTcpServer>

using namespace vorta;
using namespace vorta::test;
namespace E = vorta::services::endpoints;

namespace {

// The rows now in the list. A row is a direct child that carries a "tableId" property, so the
// labels and buttons inside it, and the line shown for an empty list, are not counted.
QList<QWidget*> rows(const Admin* manager) {
    QList<QWidget*> out;
    for (QWidget* w : manager->table_list()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->property("tableId").isValid() && kept(w)) out << w;
    return out;
}

// Runs the event loop until the player has no request out, for ten seconds at most. It returns
// false when the time is up, so callers have to check the result.
bool settled(Player& p) {
    return QTest::qWaitFor([&] { return p.net.requests_in_flight() == 0; }, 10000);
}

} // namespace

// Each test gets a server of its own and makes its own accounts and tables, so names such as "Masa
// 1" and the counts of open tables are predictable.
class TestTableManager : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;

    // Signs in, opens the screen and returns it once its first requests are answered. Failure is
    // reported as nullptr, because QVERIFY can't be used in a function that returns a value; each
    // caller checks it.
    Admin* open_manager(Player& p, const SignIn& who) {
        p.sign_in(who);
        p.open(ScreenId::Admin);
        auto* manager = p.screen<Admin>();
        // The loading text is tested before settled(), which runs the event loop and lets the
        // answer overwrite it.
        if (!manager || manager->status_text() != u8("ADMIN · yükleniyor...") || !settled(p))
            return nullptr;
        return manager;
    }

private slots:
    void init() {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start());
    }
    void cleanup() { _server.reset(); }

    // Follows one administrator through the whole screen: the open table's row, the closed ones
    // switched on and off, then the delete confirmation replaced, refused and accepted.
    void an_administrator_sees_every_table_and_deletes_with_a_confirmation() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        const SignIn boss = sign_up(*_server, "boss", true);
        const QString first =
            post(*_server, E::tables(), ali, {{"capacity", 3}, {"arttirmali", false}})
                .value("table")
                .toObject()
                .value("_id")
                .toString();
        // Seat 2 gives the bot its name, "Bot 3", in the seats line below.
        post(*_server, E::table_ai(first), ali, {{"seatIndex", 2}});
        const QString second = post(*_server, E::tables(), veli, {{"capacity", 2}})
                                   .value("table")
                                   .toObject()
                                   .value("_id")
                                   .toString();
        post(*_server, E::table_leave(second), veli); // cancelled: a closed table

        Player b(*_server, "b");
        Admin* manager = open_manager(b, boss);
        QVERIFY(manager);
        QTRY_COMPARE(manager->status_text(), u8("ADMIN · 1 masa · açık 1 / limit 20"));
        QCOMPARE(rows(manager).size(), 1);
        const QStringList lines = label_texts(rows(manager)[0]);
        QCOMPARE(lines.at(0), u8("o AÇIK (bekliyor)  Masa 1   (kuran: ali)"));
        QCOMPARE(lines.at(1), u8("3 kişilik · 9 set · baraj 71 · 60 sn · düz · giriş 0 cip"));
        QCOMPARE(lines.at(2), u8("Koltuklar (2/3): ali, BOT Bot 3"));
        // The row shows what is left of the id after 18 characters. The creation time varies from
        // run to run, so the check stops before it.
        QVERIFY(lines.at(3).startsWith(u8("id ") + first.mid(18) + u8(" · kuruldu ")));
        QCOMPARE(rows(manager)[0]->property("status").toString(), QStringLiteral("waiting"));

        click(manager->closed_toggle());
        // The button changes its text at once, while the longer list has to come from the server
        // and is waited for.
        QCOMPARE(manager->closed_toggle()->text(), u8("KAPALILAR: AÇIK"));
        QTRY_COMPARE(rows(manager).size(), 2);
        // The order of the two rows is left open, so the closed one is found by its id.
        QWidget* closed =
            rows(manager)[0]->property("tableId") == second ? rows(manager)[0] : rows(manager)[1];
        QCOMPARE(closed->property("status").toString(), QStringLiteral("closed"));
        QVERIFY(label_texts(closed).at(0).startsWith(u8("KAPALI (iptal)  ")));
        QVERIFY(label_texts(closed).contains(u8("Koltuklar (0/2): boş")));
        click(manager->closed_toggle());
        QTRY_COMPARE(rows(manager).size(), 1);

        // A second confirmation replaces the first; "VAZGEÇ" deletes nothing.
        click(button_named(rows(manager)[0], u8("MASAYI SİL")));
        // A QPointer turns null when its widget is destroyed, which lets the test see the first
        // confirmation go without touching freed memory.
        QPointer<QWidget> first_confirm = manager->confirmation();
        QVERIFY(label_texts(first_confirm)
                    .contains(u8("Masa 1\nkuran: ali\ndurum: o AÇIK (bekliyor)\n\n"
                                 "Masa ve TÜM oyunları kalıcı olarak silinecek.\nGeri alınamaz.")));
        click(button_named(rows(manager)[0], u8("MASAYI SİL")));
        // Checked without waiting, so the old confirmation must be gone by the time the click
        // returns.
        QVERIFY(!first_confirm);
        QCOMPARE(manager->findChildren<Overlay*>().size(), 1);
        click(manager->confirm_no());
        QVERIFY(!manager->confirmation() || !manager->confirmation()->isVisible());
        // Outstanding requests are let finish before counting, so the zero below covers whatever
        // the refusal may have set off.
        QVERIFY(settled(b));
        QCOMPARE(b.count("DELETE " + E::admin_table(first)), 0);

        click(button_named(rows(manager)[0], u8("MASAYI SİL")));
        click(manager->confirm_yes());
        QCOMPARE(manager->status_text(), u8("ADMIN · siliniyor..."));
        QTRY_COMPARE(manager->status_text(), u8("ADMIN · 0 masa · açık 0 / limit 20"));
        QCOMPARE(label_texts(manager->table_list()), QStringList{u8("Masa yok.")});
        QCOMPARE(b.count("DELETE " + E::admin_table(first)), 1);
    }

    // The screen opens for anybody; it is the server's answer that brings the refusal text, and no
    // row is drawn.
    void a_non_administrator_is_told_so_and_can_go_back() {
        const SignIn ali = sign_up(*_server, "ali");
        Player a(*_server, "a");
        Admin* manager = open_manager(a, ali);
        QVERIFY(manager);
        QCOMPARE(manager->status_text(), u8("ADMIN · yetkin yok (admin hesabıyla giriş yap)"));
        QCOMPARE(rows(manager).size(), 0);
        click(manager->lobby_button());
        QCOMPARE(a.shown(), ScreenId::TableList);
    }

    // The clock is moved by hand, five seconds to a tick, and the requests for the list are
    // counted. An ask made while a list is out is dropped, not kept for later.
    void polling_drops_asks_while_the_list_is_out() {
        const SignIn boss = sign_up(*_server, "boss", true);
        Player b(*_server, "b");
        Admin* manager = open_manager(b, boss);
        QVERIFY(manager);
        const QString list = "GET " + E::admin_tables(false);
        QCOMPARE(b.count(list), 1);
        b.clock.advance(5.0);
        click(manager->refresh_button()); // while the tick's list is out
        b.clock.advance(5.0);             // and another tick
        QVERIFY(settled(b));
        // One from opening and one from the first tick. Had the click or the second tick been
        // queued, this would be 3.
        QCOMPARE(b.count(list), 2);
        b.clock.advance(5.0);
        QVERIFY(settled(b));
        QCOMPARE(b.count(list), 3);
    }

    void a_server_that_never_answers_does_not_stop_the_polling() {
        // It listens but never replies, so requests end by their time limit. Port 0 lets the
        // system pick a free one.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        Player b(silent.serverPort(), "b");
        b.net.set_time_limit_ms(200);
        // There is no server to sign up with, so the login is put in place directly.
        b.auth.login_as(QStringLiteral("t"), QJsonObject{{"id", "u1"}, {"isAdmin", true}});
        b.open(ScreenId::Admin);
        Admin* manager = b.screen<Admin>();
        QTRY_COMPARE(manager->status_text(), u8("ADMIN · HATA: Bağlantı hatası (0)"));
        const QString list = "GET " + E::admin_tables(false);
        QCOMPARE(b.count(list), 1);
        // The timed-out request must have released the guard, or this tick would send nothing and
        // the count would stay at 1.
        b.clock.advance(5.0);
        QCOMPARE(b.count(list), 2);
    }
};

QTEST_MAIN(TestTableManager)
#include "test_table_manager.moc"
