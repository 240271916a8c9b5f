// A set played through the game screen's window against the real server on loopback: the
// person at seat 0 plays by mouse and touch on the screen, the person at seat 1 is scripted
// through the API, and the server's bots play seats 2 and 3. From the deal to the set end:
// a take from the discard pile and a draw from the deck, both sorts and drags, the opening,
// a lay-off by "İŞLE" and one by a tap on a meld, a joker swap, a refused move, a throw by
// button and the last card thrown by a drop. And a server that goes away in the middle of a
// turn and comes back.

#include "client/app/canvas_widget.h"
#include "client/offline/paint/painter.h"
#include "client/screens/game/game_screen.h"
#include "client/screens/screen_texts.h"
#include "client/services/auth.h"
#include "client/services/endpoint_config.h"
#include "client/services/game_state.h"
#include "client/services/network_client.h"
#include "game_table.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vorta;
using namespace vorta::game;

namespace {

struct RecordingHost : ScreenHost {
    std::vector<ScreenId> went;
    void go(ScreenId id, SwitchWhen) override { went.push_back(id); }
};

// The deal of the set: seat 0 holds three groups worth 91 and the cards for a lay-off on
// each table meld; the meld of seat 1 holds a joker that stands for the H-7 of seat 0.
fixture::Deal scripted_deal() {
    fixture::Deal d;
    d.hands[0] = "S-Q S-K S-A C-10 D-10 H-10 C-J D-J H-J D-9 H-4 H-7 C-5 C-6";
    d.hands[1] = "S-3 S-5 S-7 S-9 H-2 H-8 D-3 D-5 C-2 C-4 C-8 S-3#2 H-3 D-4";
    d.hands[2] = "S-4 S-6 S-8 S-10 H-9 H-Q D-2 D-K C-3 C-7 C-9 C-Q S-J H-K";
    d.hands[3] =
        "S-4#2 S-6#2 S-8#2 H-2#2 H-8#2 D-3#2 D-5#2 C-3#2 C-7#2 C-9#2 H-9#2 D-2#2 S-10#2 D-K#2";
    d.melds = {{1, "H-5 H-6 JK1"}, {2, "D-6 D-7 D-8"}};
    d.discard = "S-2";
    d.deck_top = "H-A D-A S-A#2 H-Q#2 D-Q#2 S-K#2";
    d.gosterge = "C-A";
    d.turn = 0;
    return d;
}

} // namespace

class TestGameOnline : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    // The person's program: the services signed in as seat 0 and the game screen in a window.
    struct Client {
        services::Auth auth;
        services::NetworkClient net;
        services::GameState state;
        RecordingHost host;
        qint64 now = 1;
        GameScreen* screen = nullptr;
        std::unique_ptr<CanvasWidget> widget;

        Client(const QString& cfg, quint16 port, const server::testing::Account& who,
               const QString& game)
            : auth(cfg),
              net(auth, services::make_endpoint_config(services::BuildKind::desktop,
                                                       {QStringLiteral("127.0.0.1"), port})),
              state(auth, net) {
            auth.login_as(who.token, {{"id", who.id}, {"username", who.name}});
            net.connect_socket();
            // As the lobby does on the way in: the game's room, then the screen.
            state.current_game_id = game;
            net.emit_event(QStringLiteral("game:join"), {{QStringLiteral("gameId"), game}});
            auto s = std::make_unique<GameScreen>(host, state, net, [this] { return now; });
            screen = s.get();
            widget = std::make_unique<CanvasWidget>(std::move(s));
            widget->resize(540, 960);
            widget->show();
        }
        GameController& c() { return screen->controller(); }
        // Runs the channel and the screen's frames until the condition holds.
        bool until(const std::function<bool()>& pred) {
            return QTest::qWaitFor(
                [&] {
                    net.update(0.016);
                    widget->tick(0.016);
                    return pred();
                },
                10000);
        }
        QPoint at(QPointF canvas) const {
            return widget->geometry_now().to_window(canvas).toPoint();
        }
        QPointF zone(const char* id) {
            widget->repaint();
            const TapZone* z = c().record().zone(QString::fromLatin1(id));
            return z ? z->rect.center() : QPointF(-1000, -1000);
        }
        QPointF card(const char* id) {
            widget->repaint();
            for (const HandHit& h : c().record().hand_hits)
                if (h.card == id) return h.rect.center();
            return {-1000, -1000};
        }
        QPointF meld(int idx) {
            widget->repaint();
            for (const MeldFrame& m : c().record().meld_frames)
                if (m.meld == idx) return m.rect.center();
            return {-1000, -1000};
        }
        void click(QPointF canvas) {
            now += 1000;
            QTest::mouseClick(widget.get(), Qt::LeftButton, {}, at(canvas));
            widget->repaint();
        }
        void touch(QPointF canvas) {
            static QPointingDevice* device = QTest::createTouchDevice();
            now += 1000;
            QTest::touchEvent(widget.get(), device).press(0, at(canvas));
            QTest::touchEvent(widget.get(), device).release(0, at(canvas));
            widget->repaint();
        }
        void drag(QPointF from, QPointF to) {
            now += 1000;
            QTest::mousePress(widget.get(), Qt::LeftButton, {}, at(from));
            QTest::mouseMove(widget.get(), at((from + to) / 2));
            QTest::mouseMove(widget.get(), at(to));
            QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, at(to));
            widget->repaint();
        }
        // Waits for the move in flight to be answered.
        bool settled() {
            return until([&] { return !c().move_busy() && !c().status().endsWith("..."); });
        }
        bool holds(const char* card) const {
            const auto& h = screen->controller().doc().my_hand;
            return std::find(h.begin(), h.end(), std::string(card)) != h.end();
        }
        int hand_size() const { return int(screen->controller().doc().my_hand.size()); }
    };

    // Every text a paint of the window draws, in drawing order, one line after the other.
    static QString drawn(Client& me) {
        QStringList texts;
        Painter::text_observer = [&](const QString& s, double, int, const QRectF&, double) {
            texts << s;
        };
        me.widget->repaint();
        Painter::text_observer = nullptr;
        return texts.join(u' ');
    }

private slots:
    // The server goes away in the middle of a turn and comes back on its address: the table
    // says the connection is gone for as long as it is, a move sent meanwhile fails in words
    // a person reads, and the first move once the server is back goes through.
    void a_lost_server_shows_on_the_table_and_the_next_move_goes_through() {
        game_table::GameTable gt;
        QVERIFY(gt.open());
        QVERIFY(gt.arrange(scripted_deal()));
        Client me(_dir.filePath("kopan.cfg"), gt.server.port(), gt.people[0], gt.game);
        QVERIFY(QTest::qWaitForWindowExposed(me.widget.get()));
        me.click(me.zone(ids::REFRESH));
        QVERIFY(me.until([&] { return me.hand_size() == 14 && me.net.channel().is_connected(); }));
        const QString lost = QString::fromUtf8(screen_texts::CONNECTION_LOST);
        QVERIFY(!drawn(me).contains(lost));

        gt.server.stop();
        QVERIFY(me.until([&] { return me.c().connection_down(); }));
        QVERIFY(drawn(me).contains(lost));
        me.click(me.zone(ids::DECK_TAP));
        QVERIFY(me.settled());
        QCOMPARE(me.c().status(), QStringLiteral("Hata: Bağlantı hatası (0)"));
        // The move's failure takes the box while it is shown; the lost channel waits behind it.
        QVERIFY(!drawn(me).contains(lost));
        me.now += GameController::WARNING_MS;
        QVERIFY(me.until([&] { return me.c().status().isEmpty(); }));
        QVERIFY(drawn(me).contains(lost));

        QVERIFY(gt.server.start());
        me.net.update(services::RealtimeChannel::retry_interval_s);
        QVERIFY(me.until([&] { return !me.c().connection_down(); }));
        QVERIFY(!drawn(me).contains(lost));
        me.click(me.zone(ids::DECK_TAP));
        QVERIFY(me.settled());
        QCOMPARE(me.c().status(), QString());
        QCOMPARE(me.hand_size(), 15);
    }

    void a_set_from_the_deal_to_its_end() {
        game_table::GameTable gt;
        QVERIFY(gt.open({{"setCount", 2}, {"minBaraj", 51}}));
        QVERIFY(gt.arrange(scripted_deal()));

        Client me(_dir.filePath("ayse.cfg"), gt.server.port(), gt.people[0], gt.game);
        QVERIFY(QTest::qWaitForWindowExposed(me.widget.get()));
        // The screen joined the game's room; a refresh brings the scripted deal.
        me.click(me.zone(ids::REFRESH));
        QVERIFY(me.until([&] { return me.hand_size() == 14; }));
        QCOMPARE(me.c().status(), QString());
        const int pushes_before = gt.peers[1]->count("game:state");

        // Turn one: the free take from the discard pile, by a tap on it.
        me.click(me.zone(ids::YER_TAP));
        QVERIFY(me.settled());
        QVERIFY(me.holds("S-2#1"));

        // Both sorts, the first by touch; the same-rank groups first use more cards.
        me.touch(me.zone(ids::SORT_CIFT));
        me.click(me.zone(ids::SORT_DUZ));
        QCOMPARE(me.c().analysis().total, 91);

        me.click(me.zone(ids::ELAC));
        QVERIFY(me.c().confirm_open);
        me.click(me.zone(ids::OPEN_YES));
        QVERIFY(me.until([&] { return me.c().doc().me().opened; }));
        QCOMPARE(me.hand_size(), 6);

        // "İŞLE" with the one place there is: D-9 at the end of the diamonds.
        me.click(me.card("D-9#1"));
        QCOMPARE(me.c().selected(), CardId("D-9#1"));
        me.click(me.zone(ids::ISLE));
        QVERIFY(me.settled());
        QVERIFY(!me.holds("D-9#1"));

        // A tap on [H-5, H-6, joker] with H-4 lays it off at the front...
        me.click(me.card("H-4#1"));
        me.click(me.meld(0));
        QVERIFY(me.settled());
        QCOMPARE(me.c().status(), QString());
        QCOMPARE(me.c().doc().engine.melds[0].cards.front(), CardId("H-4#1"));
        // ...and one with H-7 takes the joker it stands for.
        me.click(me.card("H-7#1"));
        me.click(me.meld(0));
        QVERIFY(me.settled());
        QVERIFY(me.holds("JOKER#1"));

        // A move the server refuses: "Hata: " with its text, and nothing changes.
        const auto melds_before = me.c().doc().engine.melds;
        me.click(me.card("S-2#1"));
        me.click(me.meld(1));
        QVERIFY(me.settled());
        QCOMPARE(me.c().status(), QStringLiteral("Hata: Bu taş masadaki hiçbir pere işlenmiyor"));
        QVERIFY(me.c().doc().engine.melds == melds_before);
        QCOMPARE(me.c().selected(), CardId("S-2#1"));

        // The joker joins C-5 and C-6 by a drag; the S-2 goes by the button.
        const int c6 =
            int(std::find(me.c().hand_slots().begin(), me.c().hand_slots().end(), "C-6#1") -
                me.c().hand_slots().begin());
        me.drag(me.card("JOKER#1"), me.c().record().hand.slot_rect(c6 + 1).center());
        QCOMPARE(me.c().hand_slots()[size_t(c6 + 1)], CardId("JOKER#1"));
        me.click(me.zone(ids::AT));
        QVERIFY(me.settled());
        QCOMPARE(me.hand_size(), 3);
        // Each of the six accepted moves reached the other person's channel, with no card of
        // this hand in it.
        QVERIFY(gt.push_problem().isEmpty());
        QVERIFY(gt.peers[1]->count("game:state") >= pushes_before + 6);

        // Seat 1's moves reach this screen through the channel; then the bots play.
        QVERIFY(gt.move(1, "DKAL").error().isEmpty());
        QVERIFY(me.until([&] { return me.c().doc().engine.turn_drawn; }));
        QVERIFY(gt.move(1, "KAGITAT", {{"cardId", "S-3#1"}}).error().isEmpty());
        QVERIFY(me.until([&] { return me.c().doc().engine.current_turn_seat == 2; }));
        for (int i = 0; i < 200 && game_table::seat_on_turn(gt.view(0)) != 0; ++i)
            gt.pass(1000);
        QVERIFY(me.until([&] { return me.c().doc().my_turn(); }));

        // Turn two: a draw from the deck, the rest opened, the last card dropped on the pile.
        me.click(me.zone(ids::DKAL));
        QVERIFY(me.settled());
        QCOMPARE(me.hand_size(), 4);
        me.click(me.zone(ids::DEVAM));
        QVERIFY(me.c().confirm_open);
        me.click(me.zone(ids::OPEN_YES));
        QVERIFY(me.until([&] { return me.hand_size() == 1; }));
        const std::string last = me.c().doc().my_hand.front();
        me.drag(me.card(last.c_str()), me.c().record().yer_rect.center());
        QVERIFY(me.until([&] { return me.c().doc().engine.phase == QLatin1String("setEnd"); }));
        QCOMPARE(me.c().doc().engine.last_set_result.winner_seat, 0);
        QCOMPARE(me.c().doc().engine.last_set_result.reason, QStringLiteral("handEmpty"));
        QVERIFY(gt.push_problem().isEmpty());
        QVERIFY(gt.first_problem.isEmpty());
    }
};

QTEST_MAIN(TestGameOnline)
#include "test_game_online.moc"
