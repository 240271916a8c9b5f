// The chat at the table (its cap, its unread count, what is sent, the panel over the canvas
// taking its own presses) and the administrator's watch: overlapping polls, and a slow
// server that answers the first poll after the second without setting the view back.

#include "../../services/http_test_server.h"
#include "client/screens/game/admin_watch.h"
#include "client/screens/game/chat_panel.h"
#include "client/screens/game/game_screen.h"
#include "client/screens/game/popups.h"
#include "client/services/auth.h"
#include "client/services/channel_transport.h"
#include "client/services/endpoint_config.h"
#include "client/services/game_state.h"
#include "client/services/network_client.h"
#include "fixture.h"
#include "pictures.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace game_fixture;
using namespace game_pictures;

namespace {

// The text goes through obj, which turns each single quote into a double one, so a message with an
// apostrophe would no longer parse. Keys left out stay absent, which lets a test send a line
// without a user or a text.
QJsonObject chat(const char* json) {
    return obj(json);
}

// A base class, because bases are built before members: server.game is filled before ChatScreen
// constructs its controller from server.link(). The link's functions hold the address of `server`,
// so the object must stay where it was built for as long as the controller lives.
struct TableServer {
    FakeServer server;
    TableServer() { server.game = game_json(engine_json(cards({"S-2#1"}))); }
};

// The controller takes ownership of the overlay; `overlay` is a borrowed pointer, fetched before
// the move and valid only while `c` lives. Texts the panel sends end in `sent` and do not come
// back as chat lines by themselves.
struct ChatScreen : TableServer {
    GameController c;
    ChatOverlay* overlay = nullptr;
    QStringList sent;
    ChatScreen() : c(server.link()) {
        auto o = std::make_unique<ChatOverlay>(c, [this](const QString& t) { sent << t; });
        overlay = o.get();
        c.add_overlay(press_rank::CHAT, paint_layer::CHAT, std::move(o));
        // Presses are looked up in the record of the last paint, so a first paint is needed before
        // a test can ask for a zone.
        render(c, TALL);
    }
};

struct NoHost : vorta::ScreenHost {
    void go(vorta::ScreenId, vorta::SwitchWhen) override {}
};

// The games differ only in their set number, so the number on view tells which reply was applied.
QJsonObject watched_game(int set) {
    QJsonObject e = engine_json(cards({"S-2#1"}));
    e.insert("currentSet", set);
    return game_json(e);
}

} // namespace

class TestGameChatWatch : public QObject {
    Q_OBJECT
private slots:
    void chat_log_keeps_forty_lines_and_counts_unread() {
        ChatLog log;
        for (int i = 1; i <= 41; ++i)
            log.receive(QJsonObject{{"user", "Ayse"}, {"text", QString::number(i)}});
        QCOMPARE(log.lines().size(), ChatLog::MAX_LINES);
        QCOMPARE(log.lines().first(), QString("Ayse: 2"));
        QCOMPARE(log.lines().last(), QString("Ayse: 41"));
        QCOMPARE(log.unread(), 41);
        log.toggle();
        QCOMPARE(log.unread(), 0);
        // A missing user is shown as "?", while a missing text leaves the part after the colon
        // empty.
        log.receive(chat("{'text':'selam'}"));
        QCOMPARE(log.unread(), 0); // read as it comes while open
        QCOMPARE(log.lines().last(), QString("?: selam"));
        log.receive(chat("{'user':'Mehmet'}"));
        QCOMPARE(log.lines().last(), QString("Mehmet: "));
    }

    void sending_trims_and_a_blank_text_sends_nothing() {
        ChatScreen s;
        QWidget host;
        host.resize(540, 960);
        // The function maps canvas coordinates to widget ones. A 1080 × 1920 canvas on a 540 × 960
        // widget means halving both the corner and the size.
        s.overlay->attach(&host,
                          [](const QRectF& r) { return QRectF(r.topLeft() / 2, r.size() / 2); });
        s.overlay->toggle();
        ChatPanel* panel = s.overlay->panel();
        // The host is never shown, so isVisible() would be false in any case. isVisibleTo() asks
        // whether the panel would appear if its host did, which is the panel's own open or closed
        // state.
        QVERIFY(panel && panel->isVisibleTo(&host));
        // In widget pixels the edges are 0.06 × 540 = 32.4 and 0.26 × 960 = 249.6, the size 0.88 ×
        // 540 = 475.2 by 0.38 × 960 = 364.8, rounded to whole pixels.
        QCOMPARE(panel->geometry(),
                 QRect(32, 250, 475, 365)); // 6 %, 26 %, 88 % × 38 % at half scale
        QCOMPARE(panel->field()->placeholderText(), QString("Mesaj..."));

        panel->field()->setText("   ");
        panel->findChild<QPushButton*>("chatSend")->click();
        QVERIFY(s.sent.isEmpty());
        QCOMPARE(panel->field()->text(), QString("   "));
        // Only the outer spaces go; the one between the words stays. The Return key takes the same
        // path as the send button, and the field is emptied once a text has really been sent.
        panel->field()->setText("  merhaba dünya ");
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QCOMPARE(s.sent, QStringList{"merhaba dünya"});
        QVERIFY(panel->field()->text().isEmpty());
        // Only lines from the server reach the log.
        QCOMPARE(panel->list()->count(), 0);
        // This stands for the server's echo of the own message. Adding the line at sending time as
        // well would show it twice.
        s.overlay->receive(chat("{'user':'Ben','text':'merhaba dünya'}"));
        QCOMPARE(panel->list()->count(), 1);
        QCOMPARE(panel->list()->item(0)->text(), QString("Ben: merhaba dünya"));
        panel->findChild<QPushButton*>("chatClose")->click();
        QVERIFY(!panel->isVisibleTo(&host));
    }

    void the_button_counts_unread_lines_and_the_open_panel_takes_its_presses() {
        ChatScreen s;
        for (int i = 0; i < 5; ++i)
            s.overlay->receive(chat("{'user':'Ayse','text':'hey'}"));
        Texts t;
        render(s.c, TALL, &t);
        QVERIFY(t.all.contains("SOHBET 5"));
        // The clock is moved before each press so that the controller's filter for quick repeated
        // presses does not swallow it.
        s.server.now += 1000;
        s.c.press(s.c.record().zone(ZoneId::CHAT)->rect.center());
        // The observer appends to the lists, so without this reset the "SOHBET 5" of the first
        // paint would still be found after the panel has opened.
        t = {};
        render(s.c, TALL, &t);
        QVERIFY(t.all.contains("SOHBET"));
        QVERIFY(!t.all.contains("SOHBET 5"));

        // The lower part of the deck lies under the open panel: a press there is the panel's.
        const QPointF deck_under_panel(0.44 * TALL.width(), chat_panel_rect(TALL).top() + 20);
        // Shows that the point really lies on the deck. Otherwise the empty move list below would
        // prove nothing about the panel taking the press.
        QVERIFY(s.c.record().hits(ZoneId::DECK_TAP, deck_under_panel));
        s.server.now += 1000;
        s.c.press(deck_under_panel);
        QVERIFY(s.server.moves.empty());
        s.server.now += 1000;
        s.c.press(
            s.c.record().zone(ZoneId::CHAT)->rect.center()); // outside: the screen's, and it closes
        render(s.c, TALL);
        s.server.now += 1000;
        // The same point as before, now with the panel closed and the screen repainted: the press
        // gets through and sends a move.
        s.c.press(deck_under_panel);
        QCOMPARE(s.server.moves.size(), size_t(1));
    }

    void polls_overlap_and_an_older_reply_is_dropped() {
        std::deque<WatchLink::Done> pending;
        QList<int> shown;
        bool has_id = true;
        WatchLink l;
        l.has_game_id = [&] { return has_id; };
        l.fetch = [&](WatchLink::Done d) { pending.push_back(std::move(d)); };
        l.apply = [&](const QJsonObject& g) {
            shown << g.value("engineState").toObject().value("currentSet").toInt();
        };
        WatchPoller w(l);
        // The time adds up over the calls: 1.0 alone sends nothing, and the next 1.0 completes the
        // interval of 2.0.
        w.update(1.0);
        QCOMPARE(w.polls_sent(), 0);
        w.update(1.0);
        w.update(2.0); // the first is not answered: the second goes out anyway
        QCOMPARE(w.polls_sent(), 2);
        // The older callback is taken out of the queue, so front() is now the second poll. That
        // one is answered first with set 5; the late answer with set 4 must not replace it.
        auto first = std::move(pending.front());
        pending.pop_front();
        pending.front()(QJsonObject{{"game", watched_game(5)}});
        first(QJsonObject{{"game", watched_game(4)}});
        QCOMPARE(shown, QList<int>{5});
        // Failures and replies without a game change nothing.
        w.poll();
        w.poll();
        // The second poll was answered above but left in the queue, so it is removed here. The
        // front is then the third poll, which fails, and after it the fourth, which returns a null
        // game.
        pending.pop_front();
        pending.front()(QJsonObject{{"error", "Sunucu"}});
        pending.pop_front();
        pending.front()(QJsonObject{{"game", QJsonValue::Null}});
        pending.pop_front();
        QCOMPARE(shown, QList<int>{5});
        // Without a game id a full interval passes and sends nothing: the count stays at the two
        // timed polls plus the two direct ones.
        has_id = false;
        w.update(2.0);
        QCOMPARE(w.polls_sent(), 4);
    }

    void a_slow_server_answering_the_first_poll_last() {
        QTemporaryDir dir;
        vorta::test::HttpTestServer http;
        vorta::services::EndpointConfig config;
        config.base_url = http.base_url();
        vorta::services::Auth auth(dir.filePath("auth.cfg"));
        vorta::services::NetworkClient net(auth, config,
                                           std::make_unique<vorta::services::MemoryTransport>());
        vorta::services::GameState state(auth, net);
        state.current_game_id = "g1";
        state.admin_watch = true;
        state.set_game(watched_game(3));
        NoHost host;
        GameScreen screen(host, state, net);
        const auto current = [&] { return state.engine().value("currentSet").toInt(); };

        screen.update(2.0, false);
        // Waiting for the first request before causing the second fixes their order at the server,
        // so index 0 is surely the older poll.
        QTRY_COMPARE(int(http.requests().size()), 1);
        screen.update(2.0, false);
        QTRY_COMPARE(int(http.requests().size()), 2);
        QCOMPARE(http.requests()[0].target, QByteArray("/api/admin/games/g1"));
        const auto reply = [](int set) {
            return vorta::test::HttpReply{
                200, QJsonDocument(QJsonObject{{"game", watched_game(set)}}).toJson()};
        };
        http.answer(1, reply(5));
        QTRY_COMPARE(current(), 5);
        http.answer(0, reply(4));
        // The wait is on the number of replies, not on the set shown. The set is already 5, so
        // checking it alone would pass before the late reply had even arrived.
        QTRY_COMPARE(screen.watch().replies(), 2);
        QCOMPARE(current(), 5);
        QCOMPARE(screen.controller().doc().engine.current_set, 5);
        // The view then follows the next poll.
        screen.update(2.0, false);
        QTRY_COMPARE(int(http.requests().size()), 3);
        http.answer(2, reply(6));
        QTRY_COMPARE(current(), 6);
    }

    void watch_view_texts_and_pictures() {
        EngineDoc e = read_engine(
            obj("{'currentSet':2,'rules':{'setCount':9},'currentTurnSeat':1,'deckCount':30,"
                "'melds':[{'owner':0,'cards':['H-7#1','H-8#1','JOKER#1']}]}"));
        // With no discard the pile is shown as a dash; further down, with C-10#1 on it, the header
        // ends in the rank.
        QCOMPARE(watch_header(e), QString::fromUtf8("Set 2/9 · Sıra: Koltuk 1 · Deste 30 · Yer -"));
        QCOMPARE(watch_melds(e), QString::fromUtf8("Masa: [7♥,8♥,JKR] "));
        PlayerDoc p;
        p.seat = 1;
        p.hand = {"S-2#1", "S-3#1"};
        p.opened = true;
        QCOMPARE(watch_seat_line(e, p), QString::fromUtf8("Koltuk 1 < SIRA — 2 kart · AÇTI"));
        // a person's watch: the count without the hand
        const PlayerDoc counted =
            read_engine(obj("{'players':[{'seat':0,'handCount':14}]}")).players[0];
        QCOMPARE(watch_seat_line(e, counted), QString::fromUtf8("Koltuk 0 — 14 kart"));
        e.discard = {"C-10#1"};
        QVERIFY(watch_header(e).endsWith("Yer 10"));
        // Fifteen cards fit the portrait width. On a canvas too narrow for a single card the
        // result is still one, so a row is never empty.
        QCOMPARE(watch_cards_per_row(QSizeF(1080, 1920)), 15);
        QCOMPARE(watch_cards_per_row(QSizeF(10, 1920)), 1);

        // Every hand shown, sixteen cards wrapping onto a second row.
        QJsonObject eng = engine_json(
            cards({"S-2#1", "S-3#1", "S-4#1", "S-5#1", "S-6#1", "S-7#1", "S-8#1", "S-9#1", "S-10#1",
                   "S-J#1", "S-Q#1", "S-K#1", "S-A#1", "H-2#1", "H-3#1", "H-4#1"}),
            obj("{'gosterge':'D-5#1','melds':[{'owner':1,'cards':['C-2#1','C-3#1','C-4#1']}]}"));
        QJsonArray players = eng.value("players").toArray();
        for (int i = 1; i < 4; ++i) {
            QJsonObject pl = players[i].toObject();
            pl.insert("hand", cards({"D-2#1", "D-3#1", "JOKER#2", "C-K#1", "H-A#2"}));
            // Qt's JSON values are copies: the changed player has to be put back into the array,
            // and the array back into the engine state, or the paint would still see the hidden
            // hands.
            players[i] = pl;
        }
        eng.insert("players", players);
        for (const QSizeF canvas : {TALL, SHORT, WIDE, WIDE_4_3}) {
            FakeServer server;
            server.admin = true;
            server.game = game_json(eng);
            GameController c(server.link());
            Texts t;
            save(render(c, canvas, &t), QStringLiteral("admin watch-%1").arg(canvas.height()));
            QVERIFY2(t.squeezed.isEmpty(), qPrintable(t.squeezed.join("; ")));
            QVERIFY(t.all.contains("ADMIN İZLİYOR"));
            // The watcher gets one zone, the way out, and no melds or hand cards to hit, so no
            // press can turn into a move. Server and controller are new for each canvas, which is
            // why the quit count is 1 every time.
            QCOMPARE(c.record().zones.size(), size_t(1));
            QVERIFY(c.record().meld_frames.empty() && c.record().hand_hits.empty());
            server.now += 1000;
            c.press(c.record().zone(ZoneId::QUIT_ADMIN)->rect.center());
            QCOMPARE(server.quits, 1);
        }
    }
};

QTEST_MAIN(TestGameChatWatch)
#include "test_game_chat_watch.moc"
