// The set end, the score table and the game end: when the set-end pop-up opens and closes,
// the texts of its rows, the names and columns of both tables, the course of the totals,
// the presses at game end, and pictures of each at two canvas sizes.

#include "client/screens/game/game_end_view.h"
#include "client/screens/game/popups.h"
#include "client/screens/game/score_table.h"
#include "client/screens/game/set_end_overlay.h"
#include "client/screens/game/set_end_rules.h"
#include "end_fixture.h"
#include "pictures.h"

#include <QTest>

using namespace game_fixture;
using namespace game_pictures;

namespace {

EngineDoc engine_of(const QJsonObject& e) {
    return read_engine(e);
}

// Builds an engine state for the tracker's steps. A set_no of 0 adds no result; a higher one adds
// a result with that number, won by seat 1.
QJsonObject phase(const char* phase, int set_no, bool hands) {
    QJsonObject e = engine_json(cards({"S-2#1"}));
    e.insert("phase", phase);
    if (set_no > 0) e.insert("lastSetResult", set_result(set_no, {5, 0, 7, 9}, {5, 0, 7, 9}, 1));
    // Without hands the field is written as an explicit null, so the state does not depend on what
    // engine_json puts there.
    if (hands)
        e.insert("setEndHands", arr("[{'seat':0,'hand':['S-2#1']}]"));
    else
        e.insert("setEndHands", QJsonValue::Null);
    return e;
}

// The screen of a game whose players carry names, seat 3 aside.
QJsonObject named_game(const QJsonObject& engine) {
    QJsonObject g = game_json(engine);
    // toArray and toObject return copies, so a changed player has to be put back into the array
    // and the array back into the game, or the names are lost.
    QJsonArray players = g.value("players").toArray();
    const char* names[] = {"Ben", "Ayşe", "Bot Ali"};
    for (int i = 0; i < 3; ++i) {
        QJsonObject p = players[i].toObject();
        p.insert("name", names[i]);
        players[i] = p;
    }
    g.insert("players", players);
    return g;
}

// The game its two people left in set 4: that set, cut short, carries their penalties alone,
// and the best of the bots' seats wins.
QJsonObject left_early_game() {
    // Starts from three sets played to the end and adds the fourth by hand.
    QJsonObject e = game_end_engine(3);
    QJsonArray results = e.value("setResults").toArray();
    std::vector<int> totals;
    for (const QJsonValue v : totals_after(results))
        totals.push_back(v.toInt());
    // The totals given to a result include that result, so the 200 is added before set 4 is built:
    // a seat at 15 after three sets must carry 215.
    totals[0] += 200;
    totals[1] += 200;
    results.append(set_result(4, {200, 200, 0, 0}, totals, -1, "surrender"));
    e.insert("setResults", results);
    e.insert("lastSetResult", results.last());
    // The engine's scores are taken again from the four results, so they agree with the totals
    // stored in the last one.
    e.insert("scores", totals_after(results));
    // The lowest total wins, so the smaller of seats 2 and 3 is chosen; a tie goes to seat 2.
    e.insert("matchWinnerSeat", totals[2] <= totals[3] ? 2 : 3);
    QJsonObject g = named_game(e);
    QJsonArray players = g.value("players").toArray();
    // Both seats are now played by bots and have no user; the surrendered flag is what still sets
    // them apart from seats 2 and 3.
    for (int seat : {0, 1}) {
        QJsonObject p = players[seat].toObject();
        p.insert("isAI", true);
        p.insert("surrendered", true);
        p.insert("user", QJsonValue::Null);
        players[seat] = p;
    }
    g.insert("players", players);
    return g;
}

// A controller on a fake server, with the pop-ups, the set-end overlay and the score table
// installed. The server is declared before the controller, so it is destroyed after it. The game
// must be in place before the controller is built from the server's link, and the render at the
// end gives the tests a record to look zones up in straight away.
struct Screen {
    FakeServer server;
    std::unique_ptr<GameController> c;
    Popups popups;
    explicit Screen(const QJsonObject& game) {
        server.game = game;
        c = std::make_unique<GameController>(server.link());
        popups = install_popups(*c);
        c->add_overlay(press_rank::SET_END, paint_layer::SET_END,
                       std::make_unique<SetEndOverlay>(*c));
        c->add_overlay(press_rank::SCORES, paint_layer::SCORES, std::make_unique<ScoreTable>(*c));
        render(*c, TALL);
    }
    // Replaces the whole game, players included, so names set by named_game are gone after a push.
    // The render brings the record up to date for the next tap.
    void push(const QJsonObject& engine) {
        server.game = game_json(engine);
        c->state_changed();
        render(*c, TALL);
    }
    void tap(QPointF at) {
        // The clock moves on by 1000 ms before a press, so two taps never fall on the same moment.
        // A test that reads a countdown after a tap has to count this second.
        server.now += 1000;
        c->press(at);
        render(*c, TALL);
    }
    void tap(ZoneId zone) {
        const TapZone* z = c->record().zone(zone);
        // On failure QVERIFY2 returns from tap, so the null zone is not read; the calling test
        // runs on, though marked as failed. The message is the zone's number.
        QVERIFY2(z, qPrintable(QString::number(int(zone))));
        tap(z->rect.center());
    }
};

} // namespace

// Checks the end of a set and of the game at three levels. The tracker and the functions for
// texts, names, totals and layout are called directly with small documents. Presses and pushed
// states go through a Screen, whose record tells which zones take a press and whose server counts
// the moves and quits that arrive. Last, whole screens are drawn at several canvas sizes, saved,
// and searched for expected texts and for text shrunk too far. Each slot builds its own objects,
// so nothing carries over from one to the next.
class TestGameEnd : public QObject {
    Q_OBJECT
private slots:
    // Each step is a pushed state ('s') or a press ('p'), followed by whether the pop-up shows.
    void set_end_popup_opens_once_and_closes_data() {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QJsonArray>("steps");
        QTest::addColumn<QString>("shown");
        const QJsonObject playing0 = phase("playing", 0, false);
        // The entry state already holds result 2, so the same result coming again is old news. One
        // digit stands for one step: "000" means hidden after the state, the press and the next
        // set.
        QTest::newRow("a result from before the screen opened is never shown")
            << phase("setEnd", 2, true)
            << QJsonArray{phase("setEnd", 2, true), "p", phase("playing", 2, false)} << "000";
        // "1110": result 1 opens the pop-up, two presses in phase setEnd leave it open, and
        // playing without hands closes it.
        QTest::newRow("a newer result opens it; presses wait; the next set closes it")
            << playing0
            << QJsonArray{phase("setEnd", 1, true), "p", "p", phase("playing", 1, false)} << "1110";
        QTest::newRow("a repeated result does not reopen it")
            << playing0
            << QJsonArray{phase("setEnd", 1, true), phase("playing", 1, false),
                          phase("setEnd", 1, true)}
            << "100";
        // Result 1 has been shown and closed; result 2 is higher than the last one seen, so the
        // third step opens the pop-up again.
        QTest::newRow("a higher set number does")
            << playing0
            << QJsonArray{phase("setEnd", 1, true), phase("playing", 1, false),
                          phase("setEnd", 2, true)}
            << "101";
        // With the hands still sent, the change to playing does not close the pop-up by itself;
        // here the press does.
        QTest::newRow("playing with the hands still on show: a press closes it")
            << playing0 << QJsonArray{phase("setEnd", 1, true), phase("playing", 1, true), "p"}
            << "110";
        // Result 9 is new, but in phase gameEnd it opens no pop-up.
        QTest::newRow("the last set's result goes to the game-end screen")
            << playing0 << QJsonArray{phase("gameEnd", 9, false)} << "0";
        QTest::newRow("the game ending under an open pop-up closes it")
            << playing0 << QJsonArray{phase("setEnd", 8, true), phase("gameEnd", 9, false)} << "10";
    }
    void set_end_popup_opens_once_and_closes() {
        QFETCH(QJsonObject, entry);
        QFETCH(QJsonArray, steps);
        QFETCH(QString, shown);
        EngineDoc now = engine_of(entry);
        // The tracker is built from the entry state, which is how it knows the results that came
        // before the screen opened.
        SetEndTracker t(now);
        QString seen;
        for (const QJsonValue& step : steps) {
            // The steps mix strings and objects in one JSON array. A press is judged against the
            // latest pushed state, so `now` must outlive the step that set it.
            if (step.isString()) {
                t.press(now);
            } else {
                now = engine_of(step.toObject());
                t.on_state(now);
            }
            seen += t.shown() ? '1' : '0';
        }
        QCOMPARE(seen, shown);
    }

    void reason_texts_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("winner");
        QTest::addColumn<QString>("text");
        // deckEmpty is looked at before the winner: seat 1 is given, yet the text says that nobody
        // finished.
        QTest::newRow("deck empty, whatever the winner")
            << "deckEmpty" << 1 << "DESTE BİTTİ — kimse elini bitiremedi";
        // Seat 0 is the viewer here, so the text says SEN instead of a name. The space at the end
        // belongs to the text, as the comparison is exact.
        QTest::newRow("own hand emptied")
            << "handEmpty" << 0 << "SEN son kartını attı, eli bitirdi ";
        QTest::newRow("a bot's hand emptied")
            << "handEmpty" << 2 << "Bot Ali son kartını attı, eli bitirdi ";
        QTest::newRow("another reason with a winner") << "surrender" << 1 << "Ayse bitirdi ";
        // handEmpty without a winner has nobody to name and falls back to the same text as an
        // empty reason.
        QTest::newRow("no winner") << "handEmpty" << -1 << "El bitti";
        QTest::newRow("nothing known") << "" << -1 << "El bitti";
    }
    void reason_texts() {
        QFETCH(QString, reason);
        QFETCH(int, winner);
        QFETCH(QString, text);
        // The players of game_json have no `name` field. This text still finds "Ayse" for seat 1,
        // while end_seat_name gives "K1" for the same seat, so the two take their names by
        // different ways.
        const GameSnapshot doc = read_game(game_json(engine_json(cards({}))), 0);
        SetResultDoc r;
        r.reason = reason;
        r.winner_seat = winner;
        QCOMPARE(set_end_reason(doc, r), text);
    }

    void score_row_texts() {
        // Zero gets a plus sign too, so a set's score can be told from a total, which is written
        // without one.
        QCOMPARE(signed_score(0), QString("+0"));
        QCOMPARE(signed_score(12), QString("+12"));
        QCOMPARE(signed_score(-5), QString("-5"));
        // The order of the parts is fixed by the function, not by the document: durum comes last
        // in the input and first in the line. Penalties and the bonus carry a sign, taban and
        // eldeki do not, and carpan is written as a factor.
        QCOMPARE(
            breakdown_line(obj("{'bonus':-20,'islerCeza':10,'carpan':2,'eldeki':37,'taban':100,'"
                               "durum':'Açmadı'}")),
            QString::fromUtf8(
                "Açmadı  ·  taban 100  ·  eldeki 37  ·  ×2  ·  işler cezası +10  ·  bonus -20"));
        // The surrender's loss shows beside the rest.
        QCOMPARE(breakdown_line(obj("{'cekilmeCeza':200,'taban':100,'durum':'çekildi, açmadı'}")),
                 QString::fromUtf8("çekildi, açmadı  ·  taban 100  ·  çekilme cezası +200"));
        // A durum that is not a string is left out, and the rest of the line stays.
        QCOMPARE(breakdown_line(obj("{'eldeki':5,'durum':7}")), QString("eldeki 5"));
        QCOMPARE(breakdown_line({}), QString());
        SetResultDoc r;
        r.cumulative = {4, -3};
        // The totals are indexed by seat. Seat 3 lies beyond the two entries and reads as 0
        // instead of reaching past the end.
        QCOMPARE(cumulative_of(r, 1), -3);
        QCOMPARE(cumulative_of(r, 3), 0);
    }

    void countdown_to_the_next_set() {
        EngineDoc e;
        // No deadline gives -1, which keeps "no countdown" apart from a countdown that has reached
        // 0.
        QCOMPARE(next_set_seconds(e, 5000), -1);
        e.set_end_deadline = 9000;
        // 9000 - 5500 leaves 3500 ms, shown as 4 and not 3.
        QCOMPARE(next_set_seconds(e, 5500), 4); // whole seconds of the clock
        // A deadline 3000 ms in the past stays at 0 and does not go negative, where it could be
        // taken for "no deadline".
        QCOMPARE(next_set_seconds(e, 12000), 0);
        e.set_end_deadline = 1e300; // nonsense from the wire stays a number of seconds
        // The value is capped before it becomes an int, since converting a double outside the
        // range of int is undefined.
        QCOMPARE(next_set_seconds(e, 0), 1'000'000'000);
    }

    void names_and_columns_of_the_tables() {
        // Three players, no `name`: seat 3 has no player at all.
        QJsonObject g = game_json(game_end_engine(2));
        QJsonArray players = g.value("players").toArray();
        // Takes away seat 3's record while the engine still counts four seats, so the two sources
        // disagree.
        players.removeLast();
        g.insert("players", players);
        const GameSnapshot doc = read_game(g, 0);
        // The score table takes its columns from the engine and keeps 4, while the game end lists
        // the seats that have a player, 0 to 2.
        QCOMPARE(score_table_columns(doc.engine), 4);
        QCOMPARE(doc.seat_name(3), QString("Koltuk 3"));
        QCOMPARE(end_seats(doc), (std::vector<int>{0, 1, 2}));
        QCOMPARE(end_seat_name(doc, 1), QString("K1")); // no `name` field
        QCOMPARE(end_seat_name(read_game(named_game(game_end_engine(1)), 0), 1),
                 QString::fromUtf8("Ayşe"));
        // With no players at all, the seats come from the number of scores: three scores give
        // seats 0 to 2.
        QCOMPARE(end_seats(read_game(obj("{'engineState':{'scores':[1,2,3]}}"), 0)),
                 (std::vector<int>{0, 1, 2}));
        // `lost` keeps the default winner, which means nobody. The label of a set with a winner
        // ends in two extra spaces.
        SetResultDoc won, lost;
        won.set_no = 3;
        won.winner_seat = 0;
        lost.set_no = 4;
        QCOMPARE(end_set_label(won), QString("Set 3  "));
        QCOMPARE(end_set_label(lost), QString("Set 4"));
        EngineDoc none;
        // Even an engine without players or scores gives one column, not zero.
        QCOMPARE(score_table_columns(none), 1);
    }

    void course_of_the_totals() {
        SetResultDoc a, b, c;
        // Each course starts at 0 and takes a set's total where there is one, else the last total
        // plus the score. Seat 0 goes 0, 10, 10 + 3 = 13, then 20 from c. Seat 1 goes 0, -5, -5 +
        // 4 = -1, and as c holds no total for it, -1 + 2 = 1.
        a.scores = {{0, 10, {}}, {1, -5, {}}};
        a.cumulative = {10, -5};
        b.scores = {{0, 3, {}}, {1, 4, {}}}; // without totals: the scores add up
        c.scores = {{1, 2, {}}};
        c.cumulative = {20}; // holds seat 0 only
        const std::vector<CourseLine> lines = course_lines({a, b, c}, {0, 1});
        QCOMPARE(lines.size(), size_t(2));
        QCOMPARE(lines[0].totals, (std::vector<int>{0, 10, 13, 20}));
        QCOMPARE(lines[1].totals, (std::vector<int>{0, -5, -1, 1}));
    }

    void the_popup_through_the_screen() {
        Screen s(game_json(engine_json(cards({"S-2#1"}))));
        // The place of the deck is kept before the pop-up opens, because its zone is gone from the
        // record afterwards.
        const QPointF deck = s.c->record().zone(ZoneId::DECK_TAP)->rect.center();
        s.push(set_end_engine(1));
        // The pop-up lies over the table and has no buttons: a press on the deck under it
        // moves nothing while the pause lasts.
        QVERIFY(!s.c->record().zone(ZoneId::DECK_TAP));
        // Taps a point and not a zone, as the deck has no zone now. Neither a move nor a status
        // message may come of it.
        s.tap(deck);
        QVERIFY(s.server.moves.empty());
        QVERIFY(s.c->status().isEmpty());
        // The next set under way: it closes by itself, and the table takes presses again.
        QJsonObject next = engine_json(cards({"S-2#1"}));
        // The state still carries result 1, which has been shown already, so it does not open the
        // pop-up again.
        next.insert("lastSetResult", set_result(1, {1, 2, 3, 4}, {1, 2, 3, 4}, 1));
        s.push(next);
        // Looking the zone up also proves that it is back in the record.
        s.tap(ZoneId::DECK_TAP);
        QCOMPARE(s.server.moves.size(), size_t(1));
    }

    void the_kept_picture_follows_the_countdown_and_the_documents() {
        Screen s(game_json(engine_json(cards({"S-2#1"}))));
        // The clock is set before the push, so that the pop-up is first drawn at 5000 and the two
        // renders that follow see the same second.
        s.server.now = 5000;
        s.push(set_end_engine(1));
        const QImage first = render(*s.c, TALL);
        QCOMPARE(render(*s.c, TALL), first);
        // No new document arrives here: the clock alone must be enough to have the picture drawn
        // again.
        s.server.now = 6000; // one second less to wait
        const QImage later = render(*s.c, TALL);
        QVERIFY(later != first);
        QJsonObject e = set_end_engine(1);
        // The deadline and the result stay as they were, so the difference in the picture comes
        // from the hands.
        e.insert("setEndHands", QJsonArray{});
        s.push(e); // the hands are no longer shown
        QVERIFY(render(*s.c, TALL) != later);
        QCOMPARE(render(*s.c, SHORT).size(), SHORT.toSize());
    }

    void score_table_opens_and_any_press_closes_it() {
        // The screen opens on a finished set, whose result is therefore old. The push then starts
        // play with three results and no pop-up in the way.
        Screen s(game_json(set_end_engine(3)));
        s.push(engine_json(cards({"S-2#1"}), QJsonObject{{"setResults", set_results(3)}}));
        // Kept as a point, because the score table is about to cover the draw button.
        const QPointF draw = s.c->record().zone(ZoneId::DKAL)->rect.center();
        s.tap(ZoneId::SCORES);
        Texts t;
        render(*s.c, TALL, &t);
        // The 1 is the current set, not the number of results listed, which is three here.
        QVERIFY(t.all.contains("PUAN TABLOSU - 1/9. el"));
        QVERIFY(t.all.contains("TOPLAM"));
        s.tap(draw);
        QVERIFY(s.server.moves.empty()); // the press only closed the table
        // The same button pressed once more now reaches the table and draws, which shows that the
        // first press was used up by closing.
        s.tap(ZoneId::DKAL);
        QCOMPARE(s.server.moves.size(), size_t(1));
    }

    void game_end_takes_lobiye_don_even_over_a_box_left_open() {
        Screen s(game_json(engine_json(cards({"S-2#1"}))));
        // Leaves the score table and the surrender box open, so that the game ends beneath both.
        s.tap(ZoneId::SCORES);
        s.popups.surrender->open();
        s.push(game_end_engine(2));
        Texts t;
        render(*s.c, TALL, &t);
        QVERIFY(t.all.contains("LOBİYE DÖN"));
        QVERIFY(t.all.contains("+0") || t.all.contains("-20"));
        // One zone is left, the button that leaves: nothing from the open boxes or the table may
        // still take a press.
        QCOMPARE(s.c->record().zones.size(), size_t(1));
        s.tap(ZoneId::QUIT_END);
        QCOMPARE(s.server.quits, 1);
    }

    void game_end_rows_and_names() {
        QJsonObject e = game_end_engine(1);
        e.insert("setResults", QJsonArray{set_result(1, {0, -12, 30, 4}, {0, -12, 30, 4}, 1)});
        // The totals hold three seats while the set's result holds four, so seat 3 has "+4" in its
        // row but no total of its own.
        e.insert("scores", QJsonArray{0, -12, 30});
        e.insert("matchWinnerSeat", 1);
        Screen s(named_game(e));
        Texts t;
        render(*s.c, TALL, &t);
        // Scores of a set are signed and totals are not, hence both "+30" and "30". Seat 3 has no
        // name and appears as "K3".
        for (const char* text :
             {" OYUN BİTTİ", "Kazanan: Ayşe ", "(düşük puan kazanır)", "SET", "Ben", "K3",
              "Set 1  ", "+0", "-12", "+30", "+4", "TOPLAM", "0", "30"})
            QVERIFY2(t.all.contains(QString::fromUtf8(text)), text);
        // A seat outside the totals shows 0.
        QCOMPARE(total_of(s.c->doc().engine, 3), 0);
        // The counterpart of the next test: a game played to its end carries neither the early-end
        // line nor the mark of those who left.
        QVERIFY(!t.all.contains(QString::fromUtf8("Masada oyuncu kalmadı — oyun erken bitti")));
        QVERIFY(!t.all.contains(QString::fromUtf8("çekildi")));
    }

    // The game its people left names them with their mark, and says why it ended.
    void game_end_after_the_people_left() {
        Screen s(left_early_game());
        Texts t;
        render(*s.c, TALL, &t);
        QVERIFY(t.all.contains(QString::fromUtf8("Masada oyuncu kalmadı — oyun erken bitti")));
        // Two marks, one for each of seats 0 and 1.
        QCOMPARE(t.all.count(QString::fromUtf8("çekildi")), 2);
        QVERIFY(t.all.contains(QString::fromUtf8("Kazanan: K3 ")));
        QVERIFY(t.all.contains(QStringLiteral("+200")));
        // Seat 2 is a seat that stayed, so gave_up must tell it from the two that left.
        QVERIFY(gave_up(s.c->doc(), 1) && !gave_up(s.c->doc(), 2));
    }

    // The rows are sized from the screen's height, and what the table leaves goes to the chart
    // down to the button at its lowest: no screen is left empty below its last row.
    void game_end_layout_fills_the_height_data() {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<int>("sets");
        QTest::addColumn<bool>("early");
        QTest::addColumn<bool>("chart");
        QTest::newRow("default window, 5 sets") << TALL << 5 << false << true;
        QTest::newRow("phone, 1 set") << PHONE << 1 << false << true;
        QTest::newRow("phone, 9 sets, ended early") << PHONE << 9 << true << true;
        QTest::newRow("desktop, 9 sets") << SHORT << 9 << false << true;
        // With many sets the rows reach their lowest height and the table keeps growing, until the
        // space above the button is too small for a chart.
        QTest::newRow("desktop, 13 sets: no room for the chart") << SHORT << 13 << false << false;
        QTest::newRow("desktop, 20 sets, ended early") << SHORT << 20 << true << false;
    }
    void game_end_layout_fills_the_height() {
        QFETCH(QSizeF, canvas);
        QFETCH(int, sets);
        QFETCH(bool, early);
        QFETCH(bool, chart);
        const GameEndLayout l = game_end_layout(canvas, sets, early);
        const double h = canvas.height();
        // There are two rows more than sets. A canvas 1000 high with 9 sets gives 580 / 11, about
        // 52.7, which is within 44 and 72. The formula is checked for games played to the end; an
        // early end shows one more line, and its rows are checked by the bounds below.
        if (!early) QCOMPARE(l.row_h, std::clamp((h - 420) / (sets + 2), 44.0, 72.0));
        // The text follows the row within its own limits: a row of 52.7 gives about 30.6, the
        // lowest row of 44 gives 28 instead of 25.5, and the highest of 72 gives 40 instead of
        // 41.8.
        QCOMPARE(l.text_size, std::clamp(l.row_h * 0.58, 28.0, 40.0));
        const double table_bottom = l.table_top + (sets + 2) * l.row_h;
        // The button may move up but never lower than 120 above the bottom edge, nor into the
        // table. With a chart it sits exactly at that lowest place, and the chart lies between it
        // and the table.
        QVERIFY(l.quit.top() <= h - 120);
        QVERIFY(l.quit.top() >= table_bottom);
        QCOMPARE(!l.chart.isEmpty(), chart);
        if (chart) {
            QVERIFY(l.chart.top() >= table_bottom && l.chart.bottom() <= l.quit.top());
            QCOMPARE(l.quit.top(), h - 120);
        }
    }

    // The own check of the shuffles, per set on the pop-up and for the whole game at its end:
    // a failure outweighs a set that could not be checked, which outweighs the verified ones.
    void shuffle_lines_data() {
        using F = vorta::fair::DealFault;
        using K = ShuffleLine::Kind;
        QTest::addColumn<int>("seat");
        QTest::addColumn<QList<int>>("checks"); // by set from 1; -1: none
        QTest::addColumn<int>("set_kind");      // of set 1
        QTest::addColumn<int>("game_kind");
        QTest::addColumn<QString>("game_text");
        // The enums travel through the table as ints and are compared as ints, so the columns need
        // no types of their own.
        const auto row = [](const char* name, int seat, QList<int> checks, K set, K game,
                            const char* text) {
            QTest::newRow(name) << seat << checks << int(set) << int(game)
                                << QString::fromUtf8(text);
        };
        row("all verified", 0, {int(F::None), int(F::None)}, K::Verified, K::Verified,
            "Karıştırma doğrulandı ✓");
        // Set 1 keeps its own verified line while the game as a whole fails. The game's text
        // starts with the number of the set it is about.
        row("a later set failed", 0, {int(F::None), int(F::DrawDiffers)}, K::Verified, K::Failed,
            "2. el: Karıştırma UYARISI: desteden çektiğin bir kart tohuma uymuyor");
        row("a failure outweighs an unchecked set", 0,
            {int(F::NoCommitmentSeen), int(F::ContributionNotUsed)}, K::Unchecked, K::Failed,
            "2. el: Karıştırma UYARISI: katkın karıştırmaya katılmadı");
        // -1 stores no check at all for set 1, which reads as unchecked, not as failed, and
        // outweighs the verified set 2.
        row("never revealed", 0, {-1, int(F::None)}, K::Unchecked, K::Unchecked,
            "1. el: Karıştırma doğrulanamadı: sunucu tohumu açıklamadı");
        // The check is there, but seat -1 took no part in the shuffle, so there is no line and the
        // text is empty.
        row("a watcher checks nothing", -1, {int(F::None)}, K::None, K::None, "");
    }
    void shuffle_lines() {
        QFETCH(int, seat);
        QFETCH(QList<int>, checks);
        QFETCH(int, set_kind);
        QFETCH(int, game_kind);
        QFETCH(QString, game_text);
        // The game gets as many sets as the row has checks. Every row has at least one, which the
        // use of set_results.back() further down relies on.
        GameSnapshot doc = read_game(named_game(game_end_engine(int(checks.size()))), seat);
        // The list counts from 0 and the sets from 1. An entry of -1 is skipped, since a stored
        // value would mean that a check was made.
        for (int i = 0; i < checks.size(); ++i)
            if (checks[i] >= 0) doc.shuffle_checks[i + 1] = vorta::fair::DealFault(checks[i]);
        QCOMPARE(int(shuffle_line(doc, 1).kind), set_kind);
        const ShuffleLine game = game_shuffle_line(doc);
        QCOMPARE(int(game.kind), game_kind);
        QCOMPARE(game.text, game_text);
        // The longest lines fit the pop-up and the end screen without shrinking much.
        Texts t;
        // The observer is global and holds a reference to the local `t`, so it must be taken off
        // before `t` goes out of scope.
        vorta::kit::text_observer = [&t](const QString& s, double asked, int used, const QRectF&,
                                         double) {
            // Text counts as squeezed below 70% of the size asked for: 40 asked and 27 used is
            // noted, 28 is not.
            if (used < 0.7 * asked) t.squeezed << s;
        };
        for (const bool end : {false, true}) {
            QImage img(SHORT.toSize(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::black);
            QPainter p(&img);
            PaintRecord record;
            if (end)
                paint_game_end_screen(p, SHORT, doc, record);
            else
                paint_set_end(p, SHORT, doc, doc.engine.set_results.back());
            // The painter has to finish before the image is saved, as it may still hold drawing
            // that has not reached it.
            p.end();
            save(img,
                 QStringLiteral("shuffle-%1-%2").arg(QTest::currentDataTag(), end ? "end" : "set"));
        }
        // Comes before the check, because a failing QVERIFY2 returns at once and would leave the
        // observer pointing at a dead `t`.
        vorta::kit::text_observer = nullptr;
        QVERIFY2(t.squeezed.isEmpty(), qPrintable(t.squeezed.join("; ")));
    }

    void pictures_data() {
        QTest::addColumn<QJsonObject>("game");
        QTest::addColumn<bool>("scores");
        // pictures() compares this tag and "before the first deal" as text to choose its extra
        // checks; renaming a row here alone would silently switch them off.
        QTest::newRow("set end") << named_game(set_end_engine(4)) << false;
        // The first deal waits for the people's contributions to its shuffle: nothing dealt yet.
        QTest::newRow("before the first deal")
            << named_game(engine_json(
                   {}, QJsonObject{{"phase", "setEnd"},
                                   {"currentSet", 0},
                                   {"currentTurnSeat", -1},
                                   {"deckCount", 0},
                                   {"discard", QJsonArray()},
                                   {"setEndDeadline", 8000},
                                   {"players", QJsonArray{obj("{'seat':0,'hand':[]}"),
                                                          obj("{'seat':1,'handCount':0}"),
                                                          obj("{'seat':2,'handCount':0}"),
                                                          obj("{'seat':3,'handCount':0}")}},
                                   {"shuffle", obj("{'setNo':1,'commitment':'00ff'}")}}))
            << false;
        // 13 sets are finished and the 14th of 20 is being played, so this is the score table
        // during play; `scores` is true to have it opened by a tap.
        QTest::newRow("score table, 13 sets")
            << named_game(engine_json(cards({"S-2#1"}),
                                      QJsonObject{{"setResults", set_results(13)},
                                                  {"scores", totals_after(set_results(13))},
                                                  {"currentSet", 14},
                                                  {"rules", obj("{'setCount':20}")}}))
            << true;
        QTest::newRow("game end, 13 sets") << named_game(game_end_engine(13)) << false;
        QTest::newRow("game end, 1 set") << named_game(game_end_engine(1)) << false;
        QTest::newRow("game end, 5 sets") << named_game(game_end_engine(5)) << false;
        QTest::newRow("game end, its people left") << left_early_game() << false;
    }
    void pictures() {
        QFETCH(QJsonObject, game);
        QFETCH(bool, scores);
        // A new Screen for each canvas, since a result already seen by one screen would not open
        // its pop-up again.
        for (const QSizeF canvas : {TALL, SHORT, PHONE, WIDE, WIDE_4_3}) {
            // The screen opens before the result so that it is new to it.
            Screen s(game_json(engine_json(cards({"S-2#1"}))));
            // Set before the state arrives, so the countdown is drawn from a known time: the
            // deadline of 8000 above is then 3000 ms away.
            s.server.now = 5000;
            s.server.game = game;
            s.c->state_changed();
            // This tap draws at TALL; the render below draws the same state again at the canvas
            // under test.
            if (scores) s.tap(ZoneId::SCORES);
            Texts t;
            const QImage img = render(*s.c, canvas, &t);
            save(img, QStringLiteral("%1-%2").arg(QTest::currentDataTag()).arg(canvas.height()));
            // Checked for every row and canvas: a text that had to shrink too far on one of them
            // fails the test and is named in the message.
            QVERIFY2(t.squeezed.isEmpty(), qPrintable(t.squeezed.join("; ")));
            if (QByteArray(QTest::currentDataTag()) == "set end") {
                QVERIFY(t.all.contains(QString::fromUtf8("4. EL BİTTİ")));
                QVERIFY(t.all.contains(QString::fromUtf8("Yeni el 4 sn sonra başlıyor...")));
                QVERIFY(t.all.contains(QString::fromUtf8("— boş (bitirdi)")));
            }
            if (QByteArray(QTest::currentDataTag()) == "before the first deal")
                QVERIFY(t.all.contains(QString::fromUtf8("Kartlar karıştırılıyor...")));
        }
    }
};

// Drawing text into images needs fonts and so a GUI application, which this main creates.
QTEST_MAIN(TestGameEnd)
#include "test_game_end.moc"
