// The game screen rendered offscreen at two canvas sizes in the states of play: every text
// inside its box, the zones rebuilt at every paint, and the pictures kept for looking at.

#include "client/draw/kit.h"
#include "client/screens/game/game_paint.h"
#include "client/screens/game/paint_parts.h"
#include "client/screens/game/popups.h"
#include "fixture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <optional>

using namespace game_fixture;
using vorta::game::parts::hand_frame;
using vorta::game::parts::SELECTED_GLOW;

namespace {

// Portrait canvases of one width. The saved pictures are told apart by height alone here, so
// another portrait size needs a height of its own.
const QSizeF TALL(1080, 1920);
const QSizeF SHORT(1080, 1620);
// The landscape canvases of a 1280 × 800 and a 1024 × 768 window.
const QSizeF WIDE(1728, 1080);
// Both landscape canvases keep a height of 1080 and take the width from the window's shape: 1280 ×
// 1080 / 800 = 1728 and 1024 × 1080 / 768 = 1440.
const QSizeF WIDE_4_3(1440, 1080);

// What the text observer heard during a paint. Entries are appended and never cleared, so each
// checked paint needs a fresh one.
struct Texts {
    QStringList squeezed; // texts shrunk below 80 % of the size asked for (a card's "10" is shrunk
                          // a little by design)
    QStringList all;
};

// Paints one frame offscreen and leaves c.record() describing it; the tests take the zones, card
// hits and frames they press or measure from there. With a layer the table kept from an earlier
// call can be reused, without one the whole frame is painted.
QImage render(GameController& c, QSizeF canvas, Texts* texts = nullptr,
              TableLayer* layer = nullptr) {
    // A new QImage has undefined contents, so the fill gives each picture the same ground; without
    // it two equal paints could differ in pixels nothing was drawn on.
    QImage img(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    if (texts)
        vorta::kit::text_observer = [texts](const QString& s, double asked, int used, const QRectF&,
                                            double) {
            texts->all << s;
            // The limit is strict: of a text asked for at 40, a size of 31 is recorded and 32 is
            // not.
            if (used < 0.8 * asked)
                texts->squeezed << QStringLiteral("%1 (%2 -> %3)").arg(s).arg(asked).arg(used);
        };
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paint_game(p, canvas, c, c.record(), {}, layer);
    // The painter lets go of the image before it is returned; otherwise it would still be active
    // on img while the caller's copy is made.
    p.end();
    // The observer is global and holds a pointer to the caller's Texts, so it must not outlive
    // this call.
    vorta::kit::text_observer = nullptr;
    return img;
}

// Pictures go to one folder under the system's temporary directory, and a later run overwrites
// those of the same name. The results of mkpath and save are not checked, so a failed write fails
// no test.
void save(const QImage& img, const QString& name) {
    const QString dir = QDir::temp().filePath(QStringLiteral("vorta-game-pictures"));
    QDir().mkpath(dir);
    img.save(dir + '/' + name + ".png");
}

// The busy table with the turn timer and the indicator's holder.
QJsonObject painted_table() {
    // The deadline lies far ahead of the small clock values the tests set: at 1000 there are 999
    // seconds left, against 3 in the urgent row below.
    return game_fixture::busy_table(
        obj("{'turnDeadline':1000000,'gostergeSeat':2,'openBarrier':71}"));
}

} // namespace

// Each test feeds a GameController from a FakeServer, paints it, and judges the frame by what it
// left behind: the texts heard by the observer, the record of zones and hits, or the pixels. Qt
// Test runs the private slots in order and takes the rows of a test from the slot of the same name
// ending in _data. Server and controller are built anew for each canvas, so no selection, popup or
// clock carries over.
class TestGamePaint : public QObject {
    Q_OBJECT
private slots:
    // The others see the seat of a person whose connection is gone: its hold's seconds left,
    // counting down between paints of the kept table, then the bot that plays it.
    void seat_of_a_person_away_data() {
        // The times in the marks are milliseconds on the same clock as server.now.
        QTest::addColumn<QByteArray>("mark"); // keys of seat 1's player record
        QTest::addColumn<QString>("shown");   // at 13 s past the Unix epoch's first second
        QTest::addColumn<QString>("later");   // 10 s later
        // The test's clock stands at 13000, so (100000 - 13000) / 1000 = 87 seconds are left, and
        // 77 after the clock moves on by 10000.
        QTest::newRow("held") << QByteArray("{'away':true,'holdUntil':100000}")
                              << QString::fromUtf8("bağlantı koptu · 87 sn")
                              << QString::fromUtf8("bağlantı koptu · 77 sn");
        // The first paint has 15000 - 13000 = 2 seconds left. At 23000 the hold is 8 seconds past,
        // and the count must stop at 0 instead of going negative; without standIn the seat is
        // still shown as disconnected.
        QTest::newRow("hold over, not yet played by the bot")
            << QByteArray("{'away':true,'holdUntil':15000}")
            << QString::fromUtf8("bağlantı koptu · 2 sn")
            << QString::fromUtf8("bağlantı koptu · 0 sn");
        // Both keys are set, and standIn wins: no countdown is shown beside the bot's mark.
        QTest::newRow("a bot plays it")
            << QByteArray("{'away':true,'standIn':true}") << QString("BOT AI") << QString("BOT AI");
        // The bot's mark hangs on standIn alone, so it stays after away is gone.
        QTest::newRow("back, the bot ends its turn")
            << QByteArray("{'standIn':true}") << QString("BOT AI") << QString("BOT AI");
        // The control row: with neither key there must be no mark, and all three counted seats
        // show their cards.
        QTest::newRow("here") << QByteArray("{}") << QString() << QString();
    }
    void seat_of_a_person_away() {
        QFETCH(QByteArray, mark);
        QFETCH(QString, shown);
        QFETCH(QString, later);
        for (const QSizeF canvas : {TALL, SHORT}) {
            FakeServer server;
            server.game = game_json(painted_table());
            // Qt's JSON arrays and objects are values, so these are copies. The changed seat has
            // to be put back into the array and the array back into the game, or the server would
            // still hand out the old record.
            QJsonArray players = server.game.value("players").toArray();
            QJsonObject seat1 = players[1].toObject();
            const QJsonObject extra = obj(mark);
            for (auto it = extra.begin(); it != extra.end(); ++it)
                seat1.insert(it.key(), it.value());
            players[1] = seat1;
            server.game["players"] = players;
            server.now = 13'000;
            GameController c(server.link());
            // One layer serves both paints below. A countdown frozen into the kept table would
            // still read 87 at the second paint and fail there.
            TableLayer layer;
            Texts texts;
            const QImage img = render(c, canvas, &texts, &layer);
            save(img, QStringLiteral("away-%1-%2")
                          .arg(QTest::currentDataTag())
                          .arg(canvas.height())
                          .replace(' ', '_'));
            QVERIFY2(texts.squeezed.isEmpty(), qPrintable(texts.squeezed.join("; ")));
            // The pattern is anchored at the start and the whole list is compared, so a mark on a
            // second seat fails as surely as a missing one.
            const QStringList marks =
                texts.all.filter(QRegularExpression(QString::fromUtf8("^(bağlantı koptu|BOT AI)")));
            QCOMPARE(marks, shown.isEmpty() ? QStringList{} : QStringList{shown});
            // The mark stands in the line of the seat's card count; the other seats keep theirs.
            QCOMPARE(texts.all.count(QStringLiteral("14 kart")), shown.isEmpty() ? 3 : 2);

            // Only the clock moves; state_changed is not called, so the new count must come from
            // the paint itself.
            server.now += 10'000;
            Texts after;
            render(c, canvas, &after, &layer);
            const QStringList marks_after =
                after.all.filter(QRegularExpression(QString::fromUtf8("^(bağlantı koptu|BOT AI)")));
            QCOMPARE(marks_after, later.isEmpty() ? QStringList{} : QStringList{later});
        }
    }
    // The engine column is the game's state; the overlay column names the extra step the test
    // takes before painting, empty for none. The row's name also becomes the picture's name.
    void states_render_with_every_text_legible_data() {
        QTest::addColumn<QJsonObject>("engine");
        QTest::addColumn<QString>("overlay");
        QTest::newRow("loading") << QJsonObject{} << "";
        QTest::newRow("my turn to draw") << engine_json(cards({"S-2#1", "S-3#1", "S-4#1", "H-9#1"}),
                                                        obj("{'turnDeadline':1000000}"))
                                         << "";
        // With the clock at 1000 a deadline of 4000 leaves 3 seconds.
        QTest::newRow("urgent timer, locked discard")
            << engine_json(cards({"S-2#1", "H-9#1"}),
                           obj("{'turnDeadline':4000,'discardLocked':true}"))
            << "";
        QTest::newRow("ten melds, fifteen cards") << painted_table() << "";
        QTest::newRow("going double") << engine_json(cards({"S-2#1", "S-2#2", "H-9#1"}),
                                                     obj("{'currentTurnSeat':1,'gostergeSeat':0}"),
                                                     obj("{'wentDouble':true}"))
                                      << "";
        QTest::newRow("seven buttons")
            << engine_json(cards({"S-2#1", "H-9#1"}),
                           obj("{'gostergeSeat':0,'gostergeTaken':true}"))
            << "";
        // Seats outside the table, negative counts, and numbers, strings or null where other types
        // belong. No particular text is expected: the paint has to get through, and whatever it
        // draws still has to fit its box.
        QTest::newRow("hostile numbers")
            << obj("{'phase':'playing','currentTurnSeat':99,'doubleLevel':-5,'deckCount':-3,'"
                   "turnDeadline':-1,"
                   "'players':[{'seat':0,'hand':['S-2#1','x',null,'JOKER-9']},{'seat':1,'handCount'"
                   ":2000000000},"
                   "{'seat':2,'handCount':-4},7,'p'],'melds':[{'owner':9,'cards':['Z-Z','S-2#1']},{"
                   "'owner':-7},3],"
                   "'discard':[1,2],'gosterge':5,'gostergeSeat':'x','scores':[1,'a',null]}")
            << "";
        QTest::newRow("game end") << obj("{'phase':'gameEnd'}") << "";
        QTest::newRow("surrender confirmation") << painted_table() << "surrender";
        QTest::newRow("lay-off choice") << painted_table() << "isle";
        QTest::newRow("status warning") << painted_table() << "warning";
        QTest::newRow("connection lost") << painted_table() << "offline";
        QTest::newRow("dragging onto the discard") << painted_table() << "drag";
        // Nobody is on turn here, so the test also demands that no text containing SIRA is drawn.
        QTest::newRow("between sets")
            << obj("{'phase':'setEnd','currentTurnSeat':-1,'currentSet':1,"
                   "'rules':{'setCount':9},'players':[{'seat':0,'hand':[]}]}")
            << "";
    }
    void states_render_with_every_text_legible() {
        QFETCH(QJsonObject, engine);
        QFETCH(QString, overlay);
        for (const QSizeF canvas : {TALL, SHORT, WIDE, WIDE_4_3}) {
            FakeServer server;
            server.game = game_json(engine);
            server.now = 1000;
            GameController c(server.link());
            const Popups popups = install_popups(c);
            if (overlay == "surrender") popups.surrender->open();
            server.channel_down = overlay == "offline";
            // The popup is opened directly, with the melds the rules find for the joker on this
            // table, so the row does not depend on a button press.
            if (overlay == "isle") {
                c.select("S-7#1");
                popups.lay_off->ask(
                    "JOKER#1", online_rules::_find_all_melds_for("JOKER#1", c.doc().engine.melds));
            }
            if (overlay == "warning")
                c.set_status(QString::fromUtf8(
                    "Açamazsın: çifte açış: 3 çift + 1 per uygun değil (4çift+1per / "
                    "5çift+3lüper / 6çift+1per / 7çift kombinasyonları)"));
            // A press needs the hit areas of an earlier paint, hence the extra render. There is no
            // release, so the card is still in the air when the checked frame is painted.
            if (overlay == "drag") {
                render(c, canvas);
                server.now += 1000;
                c.press(c.record().hand_hits.front().rect.center());
                c.motion(c.record().yer_rect.center());
            }
            Texts texts;
            const QImage img = render(c, canvas, &texts);
            if (overlay == "drag") QVERIFY(texts.all.contains(QStringLiteral("BURAYA BIRAK = AT")));
            // Checked both ways: the notice must be there in the offline row and absent in all
            // others. Joining the texts with spaces also finds it when it is drawn in several
            // lines broken at spaces.
            QCOMPARE(texts.all.join(u' ').contains(
                         QString::fromUtf8("Bağlantı koptu — yeniden bağlanıyor...")),
                     overlay == "offline");
            if (QTest::currentDataTag() == QLatin1String("between sets"))
                QVERIFY(!texts.all.filter(QStringLiteral("SIRA")).size());
            // The jokers of the table and of the hand wear the online face, not the offline star.
            if (QTest::currentDataTag() == QLatin1String("ten melds, fifteen cards")) {
                QCOMPARE(texts.all.count(QStringLiteral("JKR")), 2);
                QVERIFY(!texts.all.contains(QString::fromUtf8("★")));
            }
            // The picture is saved before the legibility check, because a failed QVERIFY2 leaves
            // the function and the picture of a failing state is the one to look at. The landscape
            // canvases share a height, so their names carry both sides: game_end-1728x1080 beside
            // game_end-1920.
            save(img,
                 QStringLiteral("%1-%2")
                     .arg(QTest::currentDataTag())
                     .arg(canvas.width() > canvas.height()
                              ? QStringLiteral("%1x%2").arg(canvas.width()).arg(canvas.height())
                              : QString::number(canvas.height()))
                     .replace(' ', '_'));
            QVERIFY2(texts.squeezed.isEmpty(), qPrintable(texts.squeezed.join("; ")));
            // Before a game has arrived the loading text must be the only one, and no zone may
            // exist that a tap could hit.
            if (engine.isEmpty()) {
                QCOMPARE(texts.all, QStringList{QStringLiteral("Oyun yükleniyor...")});
                QVERIFY(c.record().zones.empty());
            }
        }
    }

    // The kept table gives the same picture and the same zones as a paint from scratch, and
    // is painted again after any change of what is shown.
    void the_kept_table_matches_a_full_paint() {
        FakeServer server;
        server.game = game_json(painted_table());
        GameController c(server.link());
        install_popups(c);
        // Kept across all the steps below, so each one meets a table painted for the state before
        // it.
        TableLayer layer;
        // The counts are copied before the second render because that one rebuilds the same
        // record. The pictures are compared pixel by pixel, the zones and hits by number.
        const auto same_as_full = [&] {
            const QImage kept = render(c, TALL, nullptr, &layer);
            const size_t zones = c.record().zones.size(), hits = c.record().hand_hits.size();
            const QImage full = render(c, TALL);
            return kept == full && zones == c.record().zones.size() &&
                   hits == c.record().hand_hits.size();
        };
        QVERIFY(same_as_full());
        server.now += 5000; // the timer and the borders move; the rest is kept
        QVERIFY(same_as_full());
        c.select("S-2#1");
        QVERIFY(same_as_full());
        c.set_status(QStringLiteral("Sıran değil"));
        QVERIFY(same_as_full());
        // Replacing the server's game is not enough; state_changed tells the controller about it.
        // The layer still holds the busy table at this point, so a stale one would show in the
        // comparison.
        server.game = game_json(engine_json(cards({"S-2#1", "H-9#1"})));
        c.state_changed();
        QVERIFY(same_as_full());
    }

    // The texts at the top of the table view stand inside the gold frame (its inner line ends
    // 14 units from the edge), large enough to read, and clear of every control, the
    // indicator's button included.
    void texts_at_the_top_stand_clear_of_the_frame_and_the_controls_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("me");
        QTest::addColumn<bool>("centred");
        QTest::newRow("build mark") << "b260918-2021" << QJsonObject{} << true;
        QTest::newRow("going double")
            << QString::fromUtf8("ÇİFTE GİDİYORUM") << obj("{'wentDouble':true}") << false;
    }
    void texts_at_the_top_stand_clear_of_the_frame_and_the_controls() {
        QFETCH(QString, text);
        QFETCH(QJsonObject, me);
        QFETCH(bool, centred);
        for (const QSizeF canvas : {TALL, SHORT, WIDE, WIDE_4_3}) {
            FakeServer server;
            // Seat 0 as the indicator's holder brings up its button, which the GOSTAL check below
            // confirms; without it the overlap check would miss that control.
            server.game =
                game_json(engine_json(cards({"S-2#1", "H-9#1"}), obj("{'gostergeSeat':0}"), me));
            GameController c(server.link());
            QRectF drawn;
            int size = 0;
            // Set directly instead of through render, since the box and the drawn width are needed
            // too. The text is taken as centred in its box and 1.2 times its size high: at size 20
            // it reaches 12 units above and below the centre.
            vorta::kit::text_observer = [&](const QString& s, double, int used, const QRectF& box,
                                            double width) {
                if (s != text) return;
                size = used;
                drawn = QRectF(box.center().x() - width / 2, box.center().y() - used * 0.6, width,
                               used * 1.2);
            };
            QImage img(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
            QPainter p(&img);
            paint_game(p, canvas, c, c.record());
            p.end();
            // Cleared before the first check, because a failed one returns early and would leave
            // the observer holding references to dead locals.
            vorta::kit::text_observer = nullptr;
            QVERIFY(c.record().zone(ZoneId::GOSTAL));
            // A text that was never drawn leaves size at 0 and fails here as well.
            QVERIFY2(size >= 18, qPrintable(QString::number(size)));
            // On a canvas 1080 wide the right end must stay left of 1066. The top and right sides
            // are the ones held against the frame.
            QVERIFY2(drawn.top() > 14 && drawn.right() < canvas.width() - 14,
                     qPrintable(QString::number(drawn.top())));
            if (centred) QCOMPARE(drawn.center().x(), canvas.width() / 2);
            for (const TapZone& z : c.record().zones)
                QVERIFY2(!z.rect.intersects(drawn), qPrintable(QString::number(int(z.id))));
        }
    }

    void every_paint_rebuilds_the_zones() {
        FakeServer server;
        server.game = game_json(painted_table());
        GameController c(server.link());
        render(c, TALL);
        // Ten melds and fifteen cards after one paint, and the same number of zones after the
        // second: a paint that added to the old record instead of rebuilding it would double the
        // count.
        QCOMPARE(c.record().meld_frames.size(), size_t(10));
        QCOMPARE(c.record().hand_hits.size(), size_t(15));
        const size_t zones = c.record().zones.size();
        render(c, TALL);
        QCOMPARE(c.record().zones.size(), zones);
        // The own seat's melds come first.
        QCOMPARE(c.record().meld_frames[0].meld, 1);
        QCOMPARE(c.record().meld_frames[1].meld, 9);
        // With fifteen cards in hand the draw has been made, so the button that throws is there
        // and the one that draws is not.
        QVERIFY(c.record().zone(ZoneId::AT));
        QVERIFY(!c.record().zone(ZoneId::DKAL));
    }

    // The selected card is drawn lifted and larger, with a glow: in the outer columns and the
    // top row it stays inside the hand's frame, off the frame's edge and the title above it.
    void selected_card_stays_inside_the_hand_frame() {
        // Returns a copy, empty when no card was drawn in that slot. A pointer into hand_hits
        // would not survive the next render, which rebuilds the list.
        const auto hit_at = [](GameController& c, int slot) {
            const auto& hits = c.record().hand_hits;
            const auto at = std::find_if(hits.begin(), hits.end(),
                                         [&](const HandHit& h) { return h.slot == slot; });
            return at == hits.end() ? std::optional<HandHit>() : std::optional<HandHit>(*at);
        };
        for (const QSizeF canvas : {TALL, SHORT, WIDE, WIDE_4_3}) {
            FakeServer server;
            server.game = game_json(painted_table());
            server.now = 1000;
            GameController c(server.link());
            // Fills the record first; hit_at and slot_rect have nothing to go by before a paint.
            render(c, canvas);
            // The hand lies in the two lower rows; two of its cards are dragged to the ends of
            // the top row.
            for (const auto& [from, to] :
                 {std::pair{21, 0}, std::pair{22, online_rules::HAND_COLS - 1}}) {
                const auto card = hit_at(c, from);
                QVERIFY(card);
                // The target comes from the layout of the current canvas, so the same slot numbers
                // work at all four sizes.
                const QPointF target = c.record().hand.slot_rect(to).center();
                server.now += 1000;
                c.press(card->rect.center());
                c.motion(target);
                c.release(target);
                render(c, canvas);
                // Proves the drop landed; otherwise the loop below would find an empty corner
                // slot.
                QVERIFY(hit_at(c, to));
            }
            for (const int slot :
                 {0, online_rules::HAND_COLS - 1, 20, 30, online_rules::HAND_SLOT_COUNT - 1}) {
                const auto card = hit_at(c, slot);
                QVERIFY(card);
                c.select(card->card);
                render(c, canvas);
                // The selected card is expected last in the list; the slot comparison guards that,
                // so the measurements cannot be taken from another card.
                const HandHit& selected = c.record().hand_hits.back();
                QCOMPARE(selected.slot, slot);
                // The recorded rectangle is widened by the glow on all four sides; the left, right
                // and top of the result are then held against the frame.
                const QRectF glow = selected.rect.adjusted(-SELECTED_GLOW, -SELECTED_GLOW,
                                                           SELECTED_GLOW, SELECTED_GLOW);
                const QRectF frame = hand_frame(c.record().hand);
                QVERIFY2(frame.left() <= glow.left() && glow.right() <= frame.right() &&
                             frame.top() <= glow.top(),
                         qPrintable(QStringLiteral("slot %1 at %2x%3")
                                        .arg(slot)
                                        .arg(canvas.width())
                                        .arg(canvas.height())));
            }
        }
    }
};

QTEST_MAIN(TestGamePaint)
#include "test_game_paint.moc"
