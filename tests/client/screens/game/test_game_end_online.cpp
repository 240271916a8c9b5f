// The end of a game through the game screen's window against the real server in process: two people
// and two bots play a game of two sets to its end while an administrator watches from a third
// program; the set-end pop-up shows once and closes by itself, the score table opens and
// closes, the people talk at the table, the game-end screen leads back to the lobby, and a
// surrender goes through its confirmation. Both people's programs give to every set's shuffle
// and find each set's deal checks out. The server's clock is the test's: turns left to the
// timer, bots and the pause after a set run when the test moves it.

#include "client/app/canvas_widget.h"
#include "client/screens/game/chat_panel.h"
#include "client/screens/game/game_screen.h"
#include "client/screens/game/game_texts.h"
#include "client/screens/game/set_end_overlay.h"
#include "client/services/endpoints.h"
#include "online_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace vorta;
using namespace vorta::test;
using vorta::game::GameScreen;

namespace {

constexpr qint64 START_MS = 1'700'000'000'000;

struct RecordingHost : ScreenHost {
    QList<ScreenId> went;
    std::function<void()> on_go;
    void go(ScreenId id, SwitchWhen) override {
        went << id;
        if (on_go) on_go();
    }
};

// One program's game screen in its own window.
struct Seat {
    Player player;
    RecordingHost host;
    std::unique_ptr<QWidget> widget;

    Seat(TestServer& server, const SignIn& who)
        : player(server, who.user.value("username").toString()) {
        player.sign_in(who);
    }
    CanvasWidget& canvas() { return *static_cast<CanvasWidget*>(widget.get()); }
    GameScreen& screen() { return static_cast<GameScreen&>(canvas().screen()); }
    const game::GameSnapshot& doc() { return screen().controller().doc(); }
    // Enters the game as the lobby does: the game stored, the screen opened.
    bool open(TestServer& server, const SignIn& who, const QString& game_id, bool watch) {
        player.state.current_game_id = game_id;
        player.state.admin_watch = watch;
        const QString path =
            watch ? services::endpoints::admin_game(game_id) : services::endpoints::game(game_id);
        player.state.set_game(
            server.request("GET", path, {}, who.token).json.value("game").toObject());
        // A seat joins the game's room as the lobby does; a watch only polls.
        if (!watch)
            player.net.emit_event(QStringLiteral("game:join"),
                                  {{QStringLiteral("gameId"), game_id}});
        widget.reset(game::make_game_screen(host, player.state, player.net));
        widget->resize(540, 960);
        widget->show();
        return QTest::qWaitForWindowExposed(widget.get());
    }
    // A press on a zone of the last paint, through the window.
    bool tap(game::ZoneId zone) {
        widget->repaint();
        const game::TapZone* z = screen().controller().record().zone(zone);
        if (!z) return false;
        tap_at(z->rect.center());
        return true;
    }
    void tap_at(QPointF canvas_point) {
        QTest::mouseClick(widget.get(), Qt::LeftButton, {},
                          canvas().geometry_now().to_window(canvas_point).toPoint());
        widget->repaint();
    }
};

QString fingerprint(const QJsonObject& engine) {
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(engine.value("phase").toString())
        .arg(engine.value("currentSet").toInt())
        .arg(engine.value("currentTurnSeat").toInt())
        .arg(engine.value("deckCount").toInt())
        .arg(engine.value("discard").toArray().size());
}

struct Game {
    std::shared_ptr<qint64> now = std::make_shared<qint64>(START_MS);
    TestServer server{[now = now](server::ServerConfig& c) {
        c.clock = [now] { return *now; };
        c.game_seeds = [seed = std::make_shared<quint64>(0)] { return ++*seed; };
        c.engine_timers = false; // the test moves time
        // The first deal waits for the people's contributions, which come as they open it.
        c.contribution_wait_ms = 3000;
    }};
    SignIn ayse, mehmet, admin;
    QString game_id;

    bool start(int set_count) {
        if (!server.start()) return false;
        ayse = sign_up(server, "ayse");
        mehmet = sign_up(server, "mehmet");
        admin = sign_up(server, "yonetici", true);
        const QString table =
            server
                .request("POST", services::endpoints::tables(),
                         {{"capacity", 4}, {"setCount", set_count}, {"minMoveTime", 5}}, ayse.token)
                .json.value("table")
                .toObject()
                .value("_id")
                .toString();
        server.request("POST", services::endpoints::table_join(table), {}, mehmet.token);
        for (int seat : {2, 3})
            server.request("POST", services::endpoints::table_ai(table), {{"seatIndex", seat}},
                           ayse.token);
        game_id = server.request("GET", services::endpoints::games_mine_active(), {}, ayse.token)
                      .json.value("game")
                      .toObject()
                      .value("_id")
                      .toString();
        return !game_id.isEmpty();
    }
    QJsonObject full() {
        return server.request("GET", services::endpoints::admin_game(game_id), {}, admin.token)
            .json.value("game")
            .toObject()
            .value("engineState")
            .toObject();
    }
    // Moves the clock to the server's next timer (a bot's move, a turn running out, the
    // next set) and lets it act.
    bool step() {
        const qint64 due = server.app().games().next_due();
        if (due <= 0) return false;
        *now = std::max(*now + 1, due);
        server.app().lobby().advance_games();
        return true;
    }
};

} // namespace

class TestGameEndOnline : public QObject {
    Q_OBJECT
private slots:
    void a_whole_game_with_chat_and_a_watching_administrator() {
        Game g;
        QVERIFY(g.start(2));
        Seat a(g.server, g.ayse), b(g.server, g.mehmet), w(g.server, g.admin);
        QVERIFY(a.player.wait_connected() && b.player.wait_connected());
        QVERIFY(a.open(g.server, g.ayse, g.game_id, false));
        QVERIFY(b.open(g.server, g.mehmet, g.game_id, false));
        // Dealt as soon as both have given, long before the wait would end.
        QTRY_COMPARE(g.full().value("currentSet").toInt(), 1);
        QVERIFY(w.open(g.server, g.admin, g.game_id, true));
        QCOMPARE(w.doc().engine.players.front().hand.size(),
                 size_t(w.doc().engine.players.front().hand_count));

        // Talk at the table: the line comes back from the server to both people.
        a.screen().chat().send(QStringLiteral("  selam  "));
        QTRY_COMPARE(b.screen().chat().log().lines(), QStringList{"ayse: selam"});
        QTRY_COMPARE(a.screen().chat().log().lines(), QStringList{"ayse: selam"});
        QCOMPARE(b.screen().chat().log().unread(), 1);
        QVERIFY(b.tap(game::ZoneId::CHAT));
        QCOMPARE(b.screen().chat().log().unread(), 0);
        b.screen().chat().panel()->field()->setText(QStringLiteral("aleyküm selam"));
        b.screen().chat().panel()->send_field();
        QTRY_COMPARE(a.screen().chat().log().lines().size(), 2);
        QCOMPARE(a.screen().chat().log().lines().last(), QStringLiteral("mehmet: aleyküm selam"));
        QTRY_COMPARE(b.screen().chat().panel()->list()->count(), 2);
        // Pictures of the open panel over the table at three window sizes, one landscape.
        for (const QSize size : {QSize(540, 960), QSize(720, 1080), QSize(1280, 800)}) {
            b.widget->resize(size);
            QTRY_COMPARE(b.screen().chat().panel()->geometry().width(),
                         int(game::chat_panel_rect(b.canvas().geometry_now().size()).width() *
                                 b.canvas().geometry_now().scale +
                             0.5));
            const QString dir = QDir::temp().filePath(QStringLiteral("vorta-game-pictures"));
            QDir().mkpath(dir);
            b.widget->grab().save(
                dir + QStringLiteral("/chat-%1x%2.png").arg(size.width()).arg(size.height()));
        }
        // The felt and the pictures are kept for one device size at a time, as one window
        // needs: both people's windows go back to the same size.
        b.widget->resize(540, 960);
        QVERIFY(b.tap(game::ZoneId::CHAT));

        int popups = 0, polls = 0;
        bool was_shown = false, drew_by_hand = false, scores_seen = false;
        for (int step = 0; step < 3000; ++step) {
            const QJsonObject e = g.full();
            if (e.value("phase").toString() == "gameEnd") break;
            // Both people's screens follow every change.
            QTRY_COMPARE(fingerprint(a.player.state.engine()), fingerprint(e));
            QTRY_COMPARE(fingerprint(b.player.state.engine()), fingerprint(e));
            const bool shown = a.screen().set_end().shown();
            if (shown && !was_shown) {
                ++popups;
                for (Seat* s : {&a, &b})
                    QCOMPARE(game::shuffle_line(s->doc(), 1).text,
                             QString::fromUtf8(game::texts::SHUFFLE_OK));
                QCOMPARE(game::shuffle_line(w.doc(), 1).kind, game::ShuffleLine::Kind::None);
                a.widget->repaint();
                a.widget->grab().save(QDir::temp().filePath(
                    QStringLiteral("vorta-game-pictures/set-end-540x960.png")));
            }
            was_shown = shown;
            // One draw by hand through the window; every other turn runs out on the timer.
            if (!drew_by_hand && a.doc().my_turn() && !a.doc().engine.turn_drawn &&
                e.value("phase") == "playing") {
                QVERIFY(a.tap(game::ZoneId::DECK_TAP));
                QTRY_VERIFY(a.player.state.engine().value("turnDrawn").toBool());
                drew_by_hand = true;
                continue;
            }
            // In the second set: the score table opens over the table and the next press closes it.
            if (!scores_seen && e.value("currentSet").toInt() == 2 &&
                e.value("phase") == "playing") {
                // The first set's result closed by itself on the first state of the next set.
                QCOMPARE(popups, 1);
                QVERIFY(!a.screen().set_end().shown());
                QVERIFY(b.tap(game::ZoneId::SCORES));
                QVERIFY(!b.screen().controller().record().zone(game::ZoneId::DECK_TAP));
                b.tap_at(QPointF(540, 1000));
                QVERIFY(b.screen().controller().record().zone(game::ZoneId::DECK_TAP));
                scores_seen = true;
            }
            // The administrator's view follows by its polls.
            if (step % 7 == 0) {
                w.canvas().tick(2.0);
                ++polls;
                QTRY_COMPARE(fingerprint(w.player.state.engine()), fingerprint(e));
            }
            QVERIFY(g.step());
        }
        const QJsonObject end = g.full();
        QCOMPARE(end.value("phase").toString(), QString("gameEnd"));
        QVERIFY(drew_by_hand && scores_seen && polls > 2);
        QCOMPARE(popups, 1); // after the first set; the last goes to the game-end screen
        // Both sets checked out for both people, the one a person's hand drew in included.
        QTRY_COMPARE(a.player.state.shuffle_checks().size(), size_t(2));
        QTRY_COMPARE(b.player.state.shuffle_checks().size(), size_t(2));
        for (Seat* s : {&a, &b})
            for (const auto& [set_no, fault] : s->player.state.shuffle_checks())
                QVERIFY2(fault == fair::DealFault::None, qPrintable(QString::number(set_no)));

        // The game-end screen, on both people's screens and the watch.
        QTRY_COMPARE(a.doc().engine.phase, QString("gameEnd"));
        QVERIFY(!a.screen().set_end().shown());
        QCOMPARE(game::game_shuffle_line(a.doc()).text, QString::fromUtf8(game::texts::SHUFFLE_OK));
        QVERIFY(a.tap(game::ZoneId::QUIT_END));
        QCOMPARE(a.host.went, QList<ScreenId>{ScreenId::TableList});
        w.canvas().tick(2.0);
        QTRY_COMPARE(w.doc().engine.phase, QString("gameEnd"));
        QCOMPARE(w.doc().engine.set_results.size(), size_t(2));
        QVERIFY(w.tap(game::ZoneId::QUIT_END));
        QCOMPARE(w.host.went, QList<ScreenId>{ScreenId::TableList});
        QVERIFY(!w.player.state.admin_watch);
    }

    void surrender_through_its_confirmation() {
        Game g;
        QVERIFY(g.start(1));
        Seat b(g.server, g.mehmet);
        QVERIFY(b.player.wait_connected());
        QVERIFY(b.open(g.server, g.mehmet, g.game_id, false));
        // What the store holds when the screen leaves.
        QString id_at_leaving = QStringLiteral("not left");
        b.host.on_go = [&] { id_at_leaving = b.player.state.current_game_id; };
        QVERIFY(b.tap(game::ZoneId::SURRENDER));
        QVERIFY(b.tap(game::ZoneId::SUR_NO));
        QVERIFY(b.host.went.isEmpty());
        QVERIFY(b.tap(game::ZoneId::SURRENDER));
        QVERIFY(b.tap(game::ZoneId::SUR_YES));
        QTRY_COMPARE(b.host.went, QList<ScreenId>{ScreenId::TableList});
        QVERIFY(id_at_leaving.isEmpty());
        const QJsonObject game =
            g.server.request("GET", services::endpoints::admin_game(g.game_id), {}, g.admin.token)
                .json.value("game")
                .toObject();
        bool bot_in_seat_1 = false;
        for (const QJsonValue& p : game.value("players").toArray())
            if (p.toObject().value("seat").toInt() == 1)
                bot_in_seat_1 = p.toObject().value("isAI").toBool();
        QVERIFY(bot_in_seat_1);

        // The game goes on with the bot, and the server still pushes it to this program: the
        // game it left must not become its current game again (the lobby would offer it, and
        // a reconnect would join its room).
        QSignalSpy events(&b.player.net, &services::NetworkClient::event_received);
        const auto pushed = [&] {
            for (const QList<QVariant>& e : events)
                if (e.at(0).toString() == QLatin1String("game:state")) return true;
            return false;
        };
        QVERIFY(g.step());
        QTRY_VERIFY(pushed());
        QVERIFY(b.player.state.current_game_id.isEmpty());
        QVERIFY(b.player.state.game().isEmpty());
    }
};

QTEST_MAIN(TestGameEndOnline)
#include "test_game_end_online.moc"
