// Every online screen at the window sizes the offline table is checked at, and in a low,
// wide desktop window: each is saved as a picture to look at, and every text must fit
// the widget that shows it.

#include "admin/table_manager.h"
#include "client/app/font_chain.h"
#include "client/services/endpoints.h"
#include "lobby/create_panel.h"
#include "lobby/table_list.h"
#include "login.h"
#include "online_fixture.h"
#include "table/waiting_room.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace vorta;
using namespace vorta::test;
namespace E = vorta::services::endpoints;

namespace {

// The three sizes are the data rows of screens() and become part of the picture names, as in
// "login_540x960.png".
const QSize PHONE(540, 960);
const QSize WIDE(800, 1200);
// A desktop window wider than tall: the controls must shrink to the height, or the
// create panel's rows pile onto one another.
const QSize LANDSCAPE(1000, 600);

// Texts that do not fit their widget, described for the failure message.
QStringList overflowing(const QWidget* screen) {
    QStringList out;
    // The search goes down through all levels, so texts inside panels and list rows are measured
    // as well.
    for (const QWidget* w : screen->findChildren<QWidget*>()) {
        // A hidden widget may not have been laid out yet, so its size says nothing about whether
        // its text would fit.
        if (!w->isVisible()) continue;
        const QFontMetrics fm = w->fontMetrics();
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            if (l->text().isEmpty()) continue;
            // A wrapped label is asked how tall its text gets at the present width. A plain one is
            // measured inside its margins, with one pixel of slack in height: a font 18 high
            // passes in a contents area of 17 but not of 16.
            const bool fits = l->wordWrap()
                                  ? l->heightForWidth(l->width()) <= l->height()
                                  : fm.horizontalAdvance(l->text()) <= l->contentsRect().width() &&
                                        fm.height() <= l->contentsRect().height() + 1;
            if (!fits)
                out << QStringLiteral("label '%1' in %2x%3")
                           .arg(l->text())
                           .arg(l->width())
                           .arg(l->height());
        } else if (const auto* b = qobject_cast<const QPushButton*>(w)) {
            // Four pixels are kept for the edges, so a text 100 wide needs a button of at least
            // 104.
            if (fm.horizontalAdvance(b->text()) + 4 > b->width() || fm.height() > b->height())
                out << QStringLiteral("button '%1' in %2x%3")
                           .arg(b->text())
                           .arg(b->width())
                           .arg(b->height());
        } else if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            // Only the placeholder is measured, since typed text can scroll within the field. With
            // 8 pixels to spare, a placeholder 92 wide needs a field of 100.
            if (fm.horizontalAdvance(e->placeholderText()) + 8 > e->width())
                out << QStringLiteral("field '%1' in %2").arg(e->placeholderText()).arg(e->width());
        }
    }
    return out;
}

} // namespace

class TestScreenLooks : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;
    QDir _shots;

    // Resizes, lets the layout settle, saves the picture and then measures. The picture comes
    // before the fit check so that a failing screen can still be looked at. A failed QVERIFY
    // returns only from this helper; screens() goes on with its next step, though the test is
    // marked as failed.
    void check(Player& p, const QString& name, QSize size) {
        p.window.resize(size);
        QTest::qWait(50); // layouts and queued shows settle; nothing here waits on time
        QCoreApplication::processEvents();
        QWidget* screen = p.window.current_screen();
        QVERIFY(screen);
        const QString file = _shots.filePath(
            QStringLiteral("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
        QVERIFY(p.window.grab().save(file));
        const QStringList bad = overflowing(screen);
        QVERIFY2(bad.isEmpty(), qPrintable(name + ": " + bad.join("; ")));
    }

private slots:
    void initTestCase() {
        // Text widths depend on the font, so the program's own fonts must be in place before a
        // widget is built or measured.
        fonts::apply_to_application();
        _shots = QDir(QStringLiteral(VORTA_SCREENSHOT_DIR));
        // Creates the picture directory itself along with missing parents, and succeeds if it is
        // already there.
        QVERIFY(_shots.mkpath("."));
    }
    void init() {
        _server = std::make_unique<TestServer>(
            [](server::ServerConfig& c) { c.hub.presence_delay_ms = 0; });
        QVERIFY(_server->start());
    }
    void cleanup() { _server.reset(); }

    void screens_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << PHONE;
        QTest::newRow("wide") << WIDE;
        QTest::newRow("landscape") << LANDSCAPE;
    }
    void screens() {
        QFETCH(QSize, size);
        const SignIn ali = sign_up(*_server, "ali_yilmaz"), veli = sign_up(*_server, "veli.kaya");
        const SignIn boss = sign_up(*_server, "yonetici", true);
        const QString open =
            post(*_server, E::tables(), ali, {{"capacity", 4}, {"minMoveTime", 90}})
                .value("table")
                .toObject()
                .value("_id")
                .toString();
        // With ali, veli and the computer player, three of the four seats are taken, so the table
        // keeps waiting and its waiting room can be pictured.
        post(*_server, E::table_join(open), veli);
        post(*_server, E::table_ai(open), ali, {{"seatIndex", 2}});
        // Three more tables give the lists something to show. The one by "can" is filled by a
        // computer player and starts, which provides the running game watched further down; the
        // other two keep a free seat.
        for (const char* name : {"can", "deniz", "ece"}) {
            const SignIn s = sign_up(*_server, name);
            const QString t = post(*_server, E::tables(), s, {{"capacity", 2}})
                                  .value("table")
                                  .toObject()
                                  .value("_id")
                                  .toString();
            if (QByteArray(name) == "can") post(*_server, E::table_ai(t), s); // full: playing
        }

        Player p(*_server, "p");
        p.open(ScreenId::Login);
        QTest::keyClicks(p.screen<Login>()->email_field(), "ali_yilmaz");
        click(p.screen<Login>()->login_button());
        // No password was typed, so the login is refused and the picture includes a status text.
        QTRY_VERIFY(!p.screen<Login>()->status().isEmpty());
        check(p, "login", size);
        {
            // A server on another machine talked to with --no-tls: the screen says so.
            services::EndpointConfig plain = services::make_endpoint_config(
                services::BuildKind::desktop, {QStringLiteral("127.0.0.1"), _server->port()},
                services::Transport::plain);
            // The server is still on this machine, so the flag is cleared by hand to make the
            // screen treat the connection as one over a network.
            plain.loopback = false;
            Player q(plain, "q");
            q.open(ScreenId::Login);
            QTRY_VERIFY(q.screen<Login>() && q.screen<Login>()->unencrypted_mark()->isVisible());
            check(q, "login_unencrypted", size);
        }

        p.sign_in(boss);
        QVERIFY(p.wait_connected());
        // Set before the lobby opens, so the notice is there for the new screen to pick up.
        p.state.pending_notice = QStringLiteral("Masa admin tarafından silindi");
        p.open(ScreenId::TableList);
        auto* lobby = p.screen<TableList>();
        // The buttons of the rows exist only once the table list has arrived, so their number
        // tells that the lobby is filled and worth picturing.
        QTRY_VERIFY(lobby->table_list()->findChildren<QPushButton*>().size() > 6);
        QTRY_VERIFY(lobby->presence_panel()->findChildren<QLabel*>().size() >= 1);
        check(p, "lobby_admin", size);
        click(lobby->new_table_button());
        check(p, "create_panel", size);

        Player a(*_server, "a");
        a.window.resize(size);
        a.sign_in(ali);
        QVERIFY(a.wait_connected());
        a.state.current_table_id = open;
        // The screen shows the table the state names, and its data comes from the server after the
        // join. A title that isn't empty is the sign that the data has arrived.
        a.net.emit_event(QStringLiteral("table:join"), {{QStringLiteral("tableId"), open}});
        a.open(ScreenId::Table);
        QTRY_VERIFY(!a.screen<Table>()->title()->text().isEmpty());
        check(a, "waiting_room", size);
        // Called directly instead of through a click, and left unanswered, so ali stays at the
        // table.
        a.screen<Table>()->_show_leave_confirm();
        check(a, "leave_confirm", size);
        a.open(ScreenId::TableList);
        QTRY_VERIFY(a.screen<TableList>()->table_list()->findChildren<QPushButton*>().size() >= 3);
        check(a, "lobby_user", size);

        p.open(ScreenId::Admin);
        // Four tables exist by now, so four buttons is the least a complete list can have.
        QTRY_VERIFY(p.screen<Admin>()->table_list()->findChildren<QPushButton*>().size() >= 4);
        check(p, "manager", size);
        // The confirmation is pictured and then left alone, so the tables remain for the steps
        // below.
        click(p.screen<Admin>()->table_list()->findChildren<QPushButton*>().at(0));
        check(p, "manager_confirm", size);

        // This user has joined no table, so the game screen is checked without a game of its own.
        p.open(ScreenId::Game);
        check(p, "game", size);

        // A private table's room, with its code and links, and the way in by a code.
        {
            const SignIn fatma = sign_up(*_server, "fatma");
            const QString hidden = post(*_server, E::tables(), fatma, {{"private", true}})
                                       .value("table")
                                       .toObject()
                                       .value("_id")
                                       .toString();
            Player f(*_server, "f");
            f.window.resize(size);
            f.sign_in(fatma);
            QVERIFY(f.wait_connected());
            f.state.current_table_id = hidden;
            f.net.emit_event(QStringLiteral("table:join"), {{QStringLiteral("tableId"), hidden}});
            f.open(ScreenId::Table);
            QTRY_VERIFY(kept(f.screen<Table>()->private_card()));
            check(f, "waiting_room_private", size);
            f.open(ScreenId::TableList);
            QTRY_VERIFY(f.screen<TableList>());
            click(f.screen<TableList>()->code_button());
            check(f, "code_panel", size);
        }
        // A running game watched from the lobby, and the players' count of watchers.
        {
            const SignIn gul = sign_up(*_server, "gul");
            Player w(*_server, "w");
            w.window.resize(size);
            w.sign_in(gul);
            QVERIFY(w.wait_connected());
            w.open(ScreenId::TableList);
            QTRY_VERIFY(!buttons_named(w.window.current_screen(), u8("İZLE")).isEmpty());
            // Only the table by "can" is playing, so the first button found is the one that leads
            // to a running game.
            click(buttons_named(w.window.current_screen(), u8("İZLE")).front());
            QTRY_COMPARE(w.shown(), ScreenId::Game);
            // The screen switches before the game's data is in; without this wait the picture
            // could show a game screen with nothing on it.
            QTRY_VERIFY(w.state.watching && !w.state.engine().isEmpty());
            check(w, "game_watched", size);
        }

        // The server goes away: the lobby marks its lists, and both screens say so.
        a.open(ScreenId::TableList);
        // The list must be filled before the server stops, or there would be no rows to mark as
        // stale.
        QTRY_VERIFY(a.screen<TableList>()->table_list()->findChildren<QPushButton*>().size() >= 3);
        // Everything above needs the server, so the offline pictures come last. The players p and
        // a are still alive here; f and w ended with their blocks.
        _server->stop();
        QTRY_VERIFY(a.screen<TableList>()->lists_stale());
        check(a, "lobby_offline", size);
        a.open(ScreenId::Table);
        // The banner appears once the client has noticed the lost connection, so it is waited for
        // and not expected at once.
        QTRY_VERIFY(kept(a.screen<Table>()->connection_banner()));
        check(a, "waiting_room_offline", size);
    }
};

QTEST_MAIN(TestScreenLooks)
#include "test_screen_looks.moc"
