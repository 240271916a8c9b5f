// What happens when nobody chooses for a seat: the throw that a person's run-out time makes,
// and the end of a game that its people leave by surrendering.

#include "engine_fixture.h"
#include "server/engine/texts.h"

#include <QTest>

using namespace vorta::engine;
using namespace fixture;

namespace {

QList<int> totals_of(const EngineState& st) {
    return {st.scores[0], st.scores[1], st.scores[2], st.scores[3]};
}

// A game whose people sit at the seats named ("02": seats 0 and 2), bots elsewhere.
Game with_people(const QString& people, const TableRules& rules) {
    std::vector<Seating> seats;
    for (int s = 0; s < SEATS; ++s) {
        if (people.contains(QString::number(s)))
            seats.push_back({false, QString("u%1").arg(s), QString("Kişi %1").arg(s), {}});
        else
            seats.push_back({true, {}, {}, {}});
    }
    return *Game::create(rules, seats, 7, T0);
}

} // namespace

class TestEngineEndings : public QObject {
    Q_OBJECT

private slots:
    void timeout_throw_data();
    void timeout_throw();
    void surrender_data();
    void surrender();
};

void TestEngineEndings::timeout_throw_data() {
    QTest::addColumn<QString>("hand");  // after the draw
    QTest::addColumn<QString>("melds"); // on the table, apart by "|"
    QTest::addColumn<bool>("went_double");
    QTest::addColumn<QString>("thrown");
    const auto row = [](const char* name, const char* hand, const char* melds, bool dbl,
                        const char* thrown) {
        QTest::newRow(name) << QString(hand) << QString(melds) << dbl << QString(thrown);
    };
    row("keeps its own run", "C-3 C-4 C-5 H-9 S-J", "", false, "H-9");
    row("keeps its own küt", "S-4 H-4 D-4 C-9 H-J", "", false, "C-9");
    row("a loose card that fits nowhere before one that fits the table", "C-3 C-4 C-5 H-9 D-6",
        "D-7 D-8 D-9", false, "H-9");
    // The loose cards would lay off on the table, and the throw rule keeps them while a card
    // that would not is in the hand: only a card of the run may go.
    row("the throw rule leaves only a meld card", "C-3 C-4 C-5 D-6 D-10", "D-7 D-8 D-9", false,
        "C-3");
    row("only melds: the lowest card", "C-3 C-4 C-5 H-10 H-J H-Q", "", false, "C-3");
    row("a joker stays while a real card can go", "JK2 S-7 H-7 D-7", "", false, "S-7");
    row("a doubles player keeps its pairs", "S-2 S-2#2 H-9 D-K", "", true, "H-9");
    row("a plain player's pair is no group", "S-2 S-2#2 H-9 D-K", "", false, "S-2");
    row("every card fits the table: the lowest", "H-4#2 H-8#2", "H-5#2 H-6#2 H-7#2", false,
        "H-4#2");
}

void TestEngineEndings::timeout_throw() {
    QFETCH(QString, hand);
    QFETCH(QString, melds);
    QFETCH(bool, went_double);
    QFETCH(QString, thrown);
    Game g = two_people();
    Deal d;
    d.hands = {hand, "C-K", "C-Q#2", "D-K#2"};
    for (const QString& m : melds.split('|', Qt::SkipEmptyParts))
        d.melds.push_back({1, m});
    d.discard = "D-9#2";
    d.deck_top = "H-A#2";
    d.turn = 0;
    d.drawn = true;
    arrange(g, d);
    PlayerState& me = g.engine().mutable_state().players[0];
    me.played_turn = true;
    me.went_double = went_double;

    g.advance(g.next_due());
    const EngineState& st = g.engine().state();
    QCOMPARE(st.current_turn_seat, 1);
    QCOMPARE(QString::fromStdString(card_id(st.discard.back().card)), id(thrown));
    QCOMPARE(static_cast<int>(st.players[0].hand.size()), static_cast<int>(cards(hand).size()) - 1);
}

void TestEngineEndings::surrender_data() {
    QTest::addColumn<QString>("people");    // their seats
    QTest::addColumn<QList<int>>("before"); // totals of one set played, none for the first set
    QTest::addColumn<bool>("pause");        // in the pause after that set
    QTest::addColumn<QString>("leave");     // who surrenders, in order
    QTest::addColumn<bool>("finish");       // then seat 0 throws its last card
    QTest::addColumn<QList<int>>("totals");
    QTest::addColumn<int>("winner"); // -1: none (yet)
    QTest::addColumn<int>("cut");    // the set cut short, 0 for none

    using L = QList<int>;
    const auto row = [](const char* name, const char* people, const L& before, bool pause,
                        const char* leave, bool finish, const L& totals, int winner, int cut) {
        QTest::newRow(name) << QString(people) << before << pause << QString(leave) << finish
                            << totals << winner << cut;
    };
    row("the one person leaves the first set", "0", {}, false, "0", false, {200, 0, 0, 0}, 1, 1);
    row("later: the totals so far and the penalty", "2", {40, 120, -30, 90}, false, "2", false,
        {40, 120, 170, 90}, 0, 2);
    row("the lowest total still ranks last", "0", {-250, 100, 80, 120}, false, "0", false,
        {-50, 100, 80, 120}, 2, 2);
    row("in the pause after a set: the next set carries it", "0", {40, 120, -30, 90}, true, "0",
        false, {240, 120, -30, 90}, 2, 2);
    row("a person stays: the game goes on", "01", {}, false, "1", false, {0, 0, 0, 0}, -1, 0);
    row("both people leave", "01", {}, false, "10", false, {200, 200, 0, 0}, 2, 1);
    row("everybody leaves: no winner", "0123", {}, false, "2031", false, {200, 200, 200, 200}, -1,
        1);
    // Seat 0 finishes (−50), the bots hold 100 each, the given-up seat also its 200.
    row("played to the end: a seat given up never wins", "01", {100, -400, 100, 100}, false, "1",
        true, {50, -100, 200, 200}, 0, 0);
}

void TestEngineEndings::surrender() {
    QFETCH(QString, people);
    QFETCH(QList<int>, before);
    QFETCH(bool, pause);
    QFETCH(QString, leave);
    QFETCH(bool, finish);
    QFETCH(QList<int>, totals);
    QFETCH(int, winner);
    QFETCH(int, cut);
    TableRules rules;
    rules.set_count = 2;
    Game g = with_people(people, rules);
    Deal d;
    d.hands = {"S-K", "C-K", "C-Q#2", "D-K#2"};
    d.turn = 0;
    d.drawn = true;
    arrange(g, d);
    EngineState& st = g.engine().mutable_state();
    st.players[0].opened = true;
    if (!before.isEmpty()) {
        SetResult first;
        first.set_no = 1;
        first.reason = "deckEmpty";
        for (int s = 0; s < SEATS; ++s) {
            ScoreRow row;
            row.seat = s;
            row.score = before[s];
            first.scores.push_back(row);
            st.scores[static_cast<size_t>(s)] = before[s];
        }
        first.cumulative = st.scores;
        st.set_results = {first};
        st.current_set = 2;
    }
    if (pause) {
        st.current_set = 1;
        st.phase = Phase::SetEnd;
        st.current_turn_seat = -1;
        st.set_end_deadline = T0 + SET_END_PAUSE_MS;
    }
    const size_t results_before = st.set_results.size();

    for (const QChar c : leave)
        QVERIFY(g.surrender(c.digitValue(), T0).ok);
    if (finish) QVERIFY(g.apply(0, "KAGITAT", {{"cardId", id("S-K")}}, T0).ok);

    const EngineState& end = g.engine().state();
    QCOMPARE(QString::fromStdString(check_invariants(end)), QString());
    QCOMPARE(totals_of(end), totals);
    QCOMPARE(end.match_winner_seat, winner);
    const bool over = cut > 0 || finish;
    QCOMPARE(end.phase == Phase::GameEnd, over);
    QCOMPARE(g.status(), QString(over ? "finished" : "playing"));
    if (cut == 0) {
        QCOMPARE(end.set_results.size(), results_before + (finish ? 1 : 0));
        return;
    }
    // The set cut short is one more row of the final table, carrying only the penalties.
    QCOMPARE(end.set_results.size(), results_before + 1);
    const SetResult& last = end.set_results.back();
    QCOMPARE(last.set_no, cut);
    QCOMPARE(QString::fromStdString(last.reason), QString(SET_CUT_SHORT));
    QCOMPARE(last.winner_seat, -1);
    for (const ScoreRow& row : last.scores) {
        const bool left = leave.contains(QString::number(row.seat));
        QCOMPARE(row.score, left ? SURRENDER_PENALTY : 0);
        QCOMPARE(row.breakdown.cekilme_ceza, left ? SURRENDER_PENALTY : 0);
        QCOMPARE(QString::fromStdString(row.breakdown.durum),
                 left ? QString(texts::DURUM_SURRENDERED) : QString());
    }
    // Nothing is due any more.
    QCOMPARE(g.next_due(), int64_t{0});
}

QTEST_GUILESS_MAIN(TestEngineEndings)
#include "test_engine_endings.moc"
