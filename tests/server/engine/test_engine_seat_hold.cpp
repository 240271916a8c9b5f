// A person's seat while their connection is gone: held on its timers, then played by a bot
// until they are back at their next turn; a game whose people are all gone waits for them.

#include "engine_fixture.h"
#include "server/engine/invariants.h"
#include "server/engine/texts.h"

#include <QJsonDocument>
#include <QTest>
#include <random>

using namespace vorta::engine;
using namespace fixture;

namespace {

constexpr int64_t HOLD = 120'000;

const SeatInfo& seat_info(const Game& g, int seat) {
    return g.engine().state().seats[static_cast<size_t>(seat)];
}

// Plays due steps one at a time until `done` holds or the clock would pass `limit`; the time
// reached.
int64_t run_until(Game& g, int64_t from, int64_t limit, const std::function<bool()>& done) {
    int64_t now = from;
    while (!done()) {
        const int64_t due = g.next_due();
        if (due <= 0 || due > limit) return limit;
        now = std::max(now, due);
        g.advance(now);
    }
    return now;
}

bool on_turn(const Game& g, int seat) {
    return g.engine().state().phase == Phase::Playing &&
           g.engine().state().current_turn_seat == seat;
}

} // namespace

class TestEngineSeatHold : public QObject {
    Q_OBJECT

private slots:
    void held_seat_keeps_its_timers_then_a_bot_plays_it_data();
    void held_seat_keeps_its_timers_then_a_bot_plays_it();
    void a_person_back_takes_the_seat_at_their_next_turn();
    void a_set_a_bot_played_for_an_absent_person_is_marked();
    void a_game_whose_people_are_all_gone_waits_for_them_data();
    void a_game_whose_people_are_all_gone_waits_for_them();
    void a_surrender_stays_final();
    void the_marks_are_stored_and_old_games_read();
    void people_dropping_at_random_never_stall_a_game();
};

void TestEngineSeatHold::held_seat_keeps_its_timers_then_a_bot_plays_it_data() {
    QTest::addColumn<int64_t>("back_after"); // ms after the drop; -1: never
    QTest::addColumn<bool>("bot_plays");
    QTest::newRow("back within the hold") << int64_t{60'000} << false;
    QTest::newRow("back at the last moment") << HOLD - 1 << false;
    QTest::newRow("not back") << int64_t{-1} << true;
}

void TestEngineSeatHold::held_seat_keeps_its_timers_then_a_bot_plays_it() {
    QFETCH(int64_t, back_after);
    QFETCH(bool, bot_plays);
    Game g = two_people();
    QVERIFY(on_turn(g, 0));
    QVERIFY(g.engine().set_away(0, T0, HOLD));
    QVERIFY(!g.engine().set_away(0, T0 + 5, HOLD)); // away already: the hold does not restart
    QCOMPARE(seat_info(g, 0).away_until, T0 + HOLD);
    QCOMPARE(g.next_due(), g.engine().state().turn_deadline); // the turn's own timer first

    // During the hold the seat's turn runs on its timer, as any person's: the run-out time
    // draws for them.
    g.advance(T0 + g.engine().state().rules.draw_ms());
    QVERIFY(g.engine().state().turn_drawn);
    QVERIFY(!g.engine().is_bot(0));

    const int64_t back = back_after < 0 ? -1 : T0 + back_after;
    if (back > 0) {
        run_until(g, T0, back, [] { return false; });
        QVERIFY(g.engine().set_back(0, back));
        QCOMPARE(seat_info(g, 0).away_until, int64_t{0});
    }
    // Well past the hold, at the seat's next turn: a bot plays it only for one not back.
    const int64_t later = T0 + HOLD + 1;
    run_until(g, T0, later, [] { return false; });
    QCOMPARE(g.engine().is_bot(0), bot_plays);
    QCOMPARE(seat_info(g, 0).stand_in, bot_plays);
    run_until(g, later, later + 3'600'000, [&] { return on_turn(g, 0); });
    QVERIFY(on_turn(g, 0));
    QCOMPARE(g.engine().state().turn_deadline == 0, bot_plays);
    QCOMPARE(g.engine().state().bot_due > 0, bot_plays);
    QCOMPARE(g.seat_of_user("u0"), 0); // the seat stays the person's all along
}

void TestEngineSeatHold::a_person_back_takes_the_seat_at_their_next_turn() {
    Game g = two_people();
    QVERIFY(g.engine().set_away(0, T0, 0));
    g.advance(T0);
    // The hold ran out on the seat's own turn: the bot takes the turn over at once.
    QVERIFY(seat_info(g, 0).stand_in);
    QVERIFY(on_turn(g, 0));
    QCOMPARE(g.engine().state().turn_deadline, int64_t{0});
    QCOMPARE(g.next_due(), T0 + BOT_PAUSE_MS);

    QVERIFY(g.engine().set_back(0, T0 + 1));
    QVERIFY(!g.engine().set_back(0, T0 + 2)); // here already
    // The bot finishes the turn it began; the person waits for their own.
    QVERIFY(g.engine().is_bot(0));
    const MoveResult refused = g.apply(0, "DKAL", {}, T0 + 2);
    QVERIFY(!refused.ok);
    QCOMPARE(refused.error, QString::fromUtf8(texts::NOT_YOUR_TURN));
    const int64_t passed = run_until(g, T0, T0 + 60'000, [&] { return !on_turn(g, 0); });
    QVERIFY(!on_turn(g, 0));
    QVERIFY(!g.engine().is_bot(0));
    run_until(g, passed, passed + 3'600'000, [&] { return on_turn(g, 0); });
    QVERIFY(on_turn(g, 0));
    QVERIFY(g.engine().state().turn_deadline > 0);
    QVERIFY(g.apply(0, "DKAL", {}, g.engine().state().turn_deadline - 1).ok);
}

void TestEngineSeatHold::a_set_a_bot_played_for_an_absent_person_is_marked() {
    TableRules rules;
    rules.set_count = 1;
    rules.move_secs = 5;
    Game g = two_people(rules);
    QVERIFY(g.engine().set_away(1, T0, 0));
    run_until(g, T0, T0 + 24 * 3'600'000,
              [&] { return g.engine().state().phase == Phase::GameEnd; });
    const EngineState& st = g.engine().state();
    QCOMPARE(st.phase, Phase::GameEnd);
    QCOMPARE(st.set_results.size(), size_t{1});
    // Seat 0's person was here (its turns ran out on their timers), seat 1's bot played for
    // the absent person, and seats 2 and 3 are bots of their own.
    const QList<bool> marked{
        st.set_results[0].scores[0].stand_in, st.set_results[0].scores[1].stand_in,
        st.set_results[0].scores[2].stand_in, st.set_results[0].scores[3].stand_in};
    QCOMPARE(marked, (QList<bool>{false, true, false, false}));
    // Over, the game holds no seat for anybody; the score rows keep what the bot earned.
    QCOMPARE(seat_info(g, 1).away_until, int64_t{0});
    QVERIFY(!seat_info(g, 1).stand_in);
    const QJsonObject view = QJsonDocument::fromJson(g.view_text(0)).object();
    const QJsonArray rows =
        view.value("setResults").toArray()[0].toObject().value("scores").toArray();
    QCOMPARE(rows[1].toObject().value("standIn").toBool(), true);
    QVERIFY(!rows[0].toObject().contains("standIn"));
}

void TestEngineSeatHold::a_game_whose_people_are_all_gone_waits_for_them_data() {
    QTest::addColumn<int>("back"); // the seat whose person comes back while it waits; -1: none
    QTest::newRow("nobody comes back") << -1;
    QTest::newRow("one comes back") << 1;
}

void TestEngineSeatHold::a_game_whose_people_are_all_gone_waits_for_them() {
    QFETCH(int, back);
    TableRules rules;
    rules.set_count = 3;
    Game g = two_people(rules);
    QVERIFY(g.engine().set_away(0, T0, HOLD));
    QVERIFY(g.engine().set_away(1, T0 + 1000, HOLD));
    const int64_t last_hold = T0 + 1000 + HOLD;
    run_until(g, T0, last_hold, [] { return false; });
    const EngineState& st = g.engine().state();
    QCOMPARE(st.empty_until, last_hold + EMPTY_TABLE_WAIT_MS);
    QCOMPARE(g.next_due(), st.empty_until);
    // Nothing moves while it waits: no bot plays on for nobody.
    const QByteArray before = g.to_text();
    g.advance(st.empty_until - 1);
    QCOMPARE(g.to_text(), before);

    if (back < 0) {
        g.advance(st.empty_until);
        QCOMPARE(st.phase, Phase::GameEnd);
        QCOMPARE(g.status(), QString("finished"));
        QCOMPARE(QString::fromStdString(st.set_results.back().reason), QString(SET_CUT_SHORT));
        QVERIFY(st.match_winner_seat >= 0); // nobody gave a seat up
        QCOMPARE(g.next_due(), int64_t{0});
        return;
    }
    const int64_t at = st.empty_until - 1;
    QVERIFY(g.engine().set_back(back, at));
    QCOMPARE(st.empty_until, int64_t{0});
    QCOMPARE(st.phase, Phase::Playing);
    // The timers start afresh from the return, not from before the wait.
    QVERIFY(g.next_due() > at);
    // Its next turn is the person's own (a turn the bot had begun for them it finishes).
    const int64_t passed = run_until(g, at, at + 3'600'000, [&] { return !on_turn(g, back); });
    run_until(g, passed, passed + 3'600'000, [&] { return on_turn(g, back); });
    QVERIFY(on_turn(g, back));
    QVERIFY(!g.engine().is_bot(back));
    QVERIFY(g.engine().is_bot(1 - back)); // the other is still away, played by a bot
}

void TestEngineSeatHold::a_surrender_stays_final() {
    Game g = two_people();
    QVERIFY(g.engine().set_away(1, T0, 0));
    g.advance(T0 + 1);
    QVERIFY(seat_info(g, 1).stand_in);
    QVERIFY(g.surrender(1, T0 + 2).ok);
    QCOMPARE(seat_info(g, 1).away_until, int64_t{0});
    QVERIFY(!seat_info(g, 1).stand_in);
    QVERIFY(seat_info(g, 1).surrendered);
    QVERIFY(!g.engine().set_back(1, T0 + 3));
    QVERIFY(!g.engine().set_away(1, T0 + 3, HOLD));
    QCOMPARE(g.seat_of_user("u1"), -1);
}

void TestEngineSeatHold::the_marks_are_stored_and_old_games_read() {
    Game g = two_people();
    QVERIFY(g.engine().set_away(0, T0, 0));
    QVERIFY(g.engine().set_away(1, T0, HOLD));
    g.advance(T0);
    QJsonObject saved = QJsonDocument::fromJson(g.to_text()).object();
    QString why;
    const std::optional<Game> again = Game::from_json(saved, &why);
    QVERIFY2(again, qPrintable(why));
    QCOMPARE(seat_info(*again, 0).stand_in, true);
    QCOMPARE(seat_info(*again, 1).away_until, T0 + HOLD);
    QCOMPARE(again->next_due(), g.next_due());

    // A game stored before seats were held has none of the marks: every seat is here.
    QJsonArray seats = saved.value("seats").toArray();
    for (int s = 0; s < SEATS; ++s) {
        QJsonObject o = seats[s].toObject();
        o.remove("awayUntil");
        o.remove("standIn");
        seats[s] = o;
    }
    saved["seats"] = seats;
    saved.remove("emptyUntil");
    const std::optional<Game> old = Game::from_json(saved, &why);
    QVERIFY2(old, qPrintable(why));
    QCOMPARE(seat_info(*old, 0).away_until, int64_t{0});
    QVERIFY(!old->engine().is_bot(0));
}

// Seeded games whose two people drop and come back at random, with holds of every length: at
// every step the invariants hold, a seat on turn has a timer exactly when a person plays it,
// the stored text restores the same game, and every game ends.
void TestEngineSeatHold::people_dropping_at_random_never_stall_a_game() {
    const int64_t holds[] = {0, 5'000, HOLD};
    int waited = 0, stood_in = 0;
    for (int n = 0; n < 60; ++n) {
        std::mt19937 rng(static_cast<unsigned>(n) * 31 + 5);
        TableRules rules;
        rules.set_count = 1 + n % 2;
        rules.move_secs = 5;
        Game g = two_people(rules, static_cast<uint64_t>(n) * 7919 + 1);
        int64_t now = T0;
        bool was_waiting = false;
        for (int step = 0; g.engine().state().phase != Phase::GameEnd; ++step) {
            QVERIFY2(step < 40000, "game does not end");
            const int seat = static_cast<int>(rng() % 2);
            switch (rng() % 8) {
            case 0:
                g.engine().set_away(seat, now, holds[rng() % 3]);
                break;
            case 1:
                g.engine().set_back(seat, now);
                break;
            default:
                break;
            }
            const int64_t due = g.next_due();
            QVERIFY2(due > 0, qPrintable(QString("game %1 stalled at step %2").arg(n).arg(step)));
            now = std::max(now, due);
            g.advance(now);
            const EngineState& st = g.engine().state();
            const std::string bad = check_invariants(st);
            QVERIFY2(bad.empty(), qPrintable(QString("game %1 step %2: %3")
                                                 .arg(n)
                                                 .arg(step)
                                                 .arg(QString::fromStdString(bad))));
            was_waiting = was_waiting || st.empty_until > 0;
            if (st.phase == Phase::Playing && st.empty_until == 0)
                QCOMPARE(st.turn_deadline > 0, !g.engine().is_bot(st.current_turn_seat));
            const QByteArray text = g.to_text();
            const std::optional<Game> restored =
                Game::from_json(QJsonDocument::fromJson(text).object());
            QVERIFY(restored);
            QCOMPARE(restored->to_text(), text);
        }
        waited += was_waiting;
        for (const SetResult& r : g.engine().state().set_results)
            for (const ScoreRow& row : r.scores)
                stood_in += row.stand_in;
    }
    // The draws reach both kinds of game: ones that waited for their people, and sets a bot
    // played for somebody away.
    QVERIFY(waited > 0);
    QVERIFY(stood_in > 0);
}

QTEST_GUILESS_MAIN(TestEngineSeatHold)
#include "test_engine_seat_hold.moc"
