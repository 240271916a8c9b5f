// Bot turns, the end of a set, scoring, the sequence of sets and the final ranking.
#include "fixture.h"

#include <QtTest>

using namespace vorta;
using namespace vorta::test;

namespace {
// Fourteen different cards with no meld of three and no twins. One drawn card can complete a
// single group of at most 30 points (J, Q, K of clubs), far below the opening barrier of 71, so a
// bot holding this hand can only draw and throw.
std::vector<Card> filler() {
    return cds(
        {"Kc", "2s", "9d", "4h", "Ah", "6c", "10s", "3d", "8h", "Qd", "5s", "7s", "Jc", "9h"});
}
// The person has thrown; seat 1 is next.
void to_bot(Table& t) {
    deal_hand(*t, filler());
    // A fresh deal leaves 24 seconds on the clock, so this step uses up the person's time exactly.
    // The throw needs an update of its own, and the rest of that long step is not passed on to
    // seat 1, which is still waiting afterwards.
    t->update(24); // draws
    t->update(60); // throws
    QCOMPARE(t->current, 1);
}
// Seat 0 is the person and seats 1 to 3 are the bots, so seat 1 is opponents[0]. The reference
// lets a test rewrite the bot's hand in place.
BotRecord& bot(Table& t, int seat) {
    return t->opponents[seat - 1];
}
} // namespace

// Each test builds its own Table and moves the clock by hand through update(), so nothing here
// depends on real time or on another test.
class TestBotsScoring : public QObject {
    Q_OBJECT
private slots:
    void bot_plays_after_the_pause() {
        Table t;
        to_bot(t);
        bot(t, 1).hand = filler();
        // With no discard to pick up, the bot has to draw from the deck, and the single card found
        // there later must be its own throw.
        t->discard.clear();
        // 1.3 seconds is still inside the bot's pause and 1.5 is past it. The other tests step 1.4
        // at once and find the turn played.
        t->update(1.3);
        QCOMPARE(t->current, 1);
        t->update(0.2);
        QCOMPARE(t->current, 2);
        // One card drawn and one thrown: 14 + 1 - 1. Names count from one, so seat 1 is "Oyuncu
        // 2".
        QCOMPARE(bot(t, 1).hand.size(), size_t(14));
        QCOMPARE(t->zoom_who, QStringLiteral("Oyuncu 2 attı"));
        QCOMPARE(t->discard.size(), size_t(1));
        // The next bot's pause is already running, which keeps the turns going without the person.
        QVERIFY(t->ai_timer.active);
    }

    void bot_opening_raises_the_barrier_data() {
        QTest::addColumn<bool>("escalating");
        QTest::addColumn<int>("barrier");
        QTest::newRow("KDV on") << true << 0; // 0: points + 1
        QTest::newRow("KDV off") << false << 71;
    }
    void bot_opening_raises_the_barrier() {
        QFETCH(bool, escalating);
        QFETCH(int, barrier);
        Table t;
        t->escalating = escalating;
        to_bot(t);
        // Three kings, three queens and three aces are worth 30 + 30 + 33 = 93, an ace counting
        // 11. The other five cards form nothing, even with the 5h on the deck or the 3h on the
        // discard, so the total is fixed.
        bot(t, 1).hand = cds(
            {"Ks", "Kh", "Kd", "Qs", "Qh", "Qd", "As", "Ah", "Ad", "2c", "4c", "6c", "8c", "10d"});
        t->discard = cds({"3h"});
        on_deck(*t, "5h");
        t->update(1.4);
        QVERIFY(bot(t, 1).opened);
        QCOMPARE(t->melds.size(), size_t(3));
        QCOMPARE(t->melds[0].owner, 1);
        QCOMPARE(t->last_opener, QStringLiteral("Oyuncu 2 (93)"));
        // When escalating, the next opener must beat 93, so the barrier becomes 94. Otherwise it
        // stays at 71.
        QCOMPARE(t->open_barrier, barrier ? barrier : 94);
        // Opened this turn: it threw without laying off.
        QCOMPARE(bot(t, 1).hand.size(), size_t(14 + 1 - 9 - 1));
    }

    void bot_doubles_opening_sets_the_doubles_barrier() {
        Table t;
        t->escalating = false;
        to_bot(t);
        // Four pairs and the run 7h 8h 9h. The run is worth only 24, so the bot can open with
        // pairs but not with points. Neither 3c nor 6s adds a pair.
        bot(t, 1).hand = cds(
            {"2s", "2s", "3h", "3h", "4d", "4d", "5c", "5c", "7h", "8h", "9h", "Kd", "Qc", "Js"});
        t->discard = cds({"3c"});
        on_deck(*t, "6s");
        t->update(1.4);
        QVERIFY(bot(t, 1).opened && bot(t, 1).is_double);
        QCOMPARE(t->double_level, 1);
        QCOMPARE(t->need_pairs(), 5);
        // The points barrier goes to 100 here although escalating is off.
        QCOMPARE(t->open_barrier, 100);
        QCOMPARE(t->last_opener, QStringLiteral("Oyuncu 2 (çifte)"));
        for (const TableMeld& m : t->melds)
            QVERIFY(m.is_double);
    }

    void opened_bot_lays_off_keeping_a_card() {
        Table t;
        to_bot(t);
        TableMeld run;
        run.owner = 2;
        run.cards = cds({"5s", "6s", "7s"});
        t->melds = {run};
        bot(t, 1).opened = true;
        bot(t, 1).hand = cds({"8s", "9s", "4s"});
        // The back of the deck is its top, so the bot draws this card.
        t->deck.push_back(cd("10s"));
        t->discard = cds({"Kh"});
        t->update(1.4);
        // Four cards could all be laid off; one is kept and thrown, which wins the set.
        QVERIFY(t->set_over);
        QCOMPARE(t->message, QStringLiteral("Oyuncu 2 bitti"));
        QCOMPARE(t->last_result[1].detail, QStringLiteral("BİTTİ"));
        // The run 5-6-7 grew by three of the cards 4, 8, 9 and 10. For six cards to stay a valid
        // run, the one kept back must be an end, the 4 or the 10. The meld belongs to seat 2, so
        // bots also lay off on others' melds.
        QCOMPARE(t->melds[0].cards.size(), size_t(6));
        QVERIFY(check_cards(t->melds[0].cards).valid);
    }

    void empty_deck_at_a_bot_draw_ends_the_set() {
        Table t;
        to_bot(t);
        t->deck.clear();
        // With the discard gone as well, the bot has no card to take, and the set ends without a
        // winner.
        t->discard.clear();
        t->update(1.4);
        QVERIFY(t->set_over);
        QCOMPARE(t->message, QStringLiteral("Deste bitti"));
        for (const ResultRow& r : t->last_result)
            QVERIFY(r.detail != QStringLiteral("BİTTİ"));
    }

    void scoring_data() {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("doubled");
        QTest::addColumn<QStringList>("hand");
        QTest::addColumn<int>("penalty");
        QTest::addColumn<QString>("detail");
        // A hand that never opened costs a flat 150 whatever it holds; the joker and the two would
        // add up to only 52. Going double turns 150 into 300, and an opened 9 + 9 into 36.
        QTest::newRow("not opened, joker")
            << false << false << QStringList{"JK", "2s"} << 150 << "açmadı";
        QTest::newRow("opened") << true << false << QStringList{"Ks", "5d"} << 15 << "elde 2 kart";
        QTest::newRow("opened, joker counts 50")
            << true << false << QStringList{"JK"} << 50 << "elde 1 kart";
        QTest::newRow("opened double")
            << true << true << QStringList{"9c", "9d"} << 36 << "elde 2 kart  (çifte x2)";
        QTest::newRow("double, not opened")
            << false << true << QStringList{"JK"} << 300 << "açmadı  (çifte x2)";
    }
    void scoring() {
        QFETCH(bool, opened);
        QFETCH(bool, doubled);
        QFETCH(QStringList, hand);
        QFETCH(int, penalty);
        QFETCH(QString, detail);
        Table t;
        deal_hand(*t, filler());
        std::vector<Card> cards;
        for (const QString& s : hand)
            cards.push_back(cd(s.toStdString()));
        // The same situation for a bot and for the person.
        bot(t, 2).hand = cards;
        bot(t, 2).opened = opened;
        bot(t, 2).is_double = doubled;
        // The strings are all stored before any c_str() is taken, because a growing vector may
        // move them and leave the pointers dangling. They must also outlive the set_grid call.
        std::vector<std::string> keep;
        for (const QString& s : hand)
            keep.push_back(s.toStdString());
        std::vector<const char*> row;
        for (const std::string& s : keep)
            row.push_back(s.c_str());
        set_grid(*t, {row});
        t->has_opened = opened;
        t->going_double = doubled;
        // Seat 1 is the winner and pays nothing. It is the first set, so each total equals its
        // penalty.
        t->end_set(QStringLiteral("Oyuncu 2 bitti"), 1);
        QCOMPARE(t->last_result[2].penalty, penalty);
        QCOMPARE(t->last_result[2].detail, detail);
        QCOMPARE(t->last_result[0].penalty, penalty);
        QCOMPARE(t->last_result[0].detail, detail);
        QCOMPARE(t->last_result[1].penalty, 0);
        QCOMPARE(t->last_result[0].total, penalty);
        QCOMPARE(t->scores[2], penalty);
        QCOMPARE(t->last_result[0].name, QStringLiteral("SEN"));
        QCOMPARE(t->last_result[3].name, QStringLiteral("Oyuncu 4"));
    }

    void person_finishing_wins_undoubled() {
        Table t;
        deal_hand(*t, filler());
        // The draw comes before set_grid, since it puts a card in the hand; set_grid then replaces
        // the whole hand with the one king to throw.
        t->draw_from_deck();
        set_grid(*t, {{"Kd"}});
        t->going_double = true;
        t->has_opened = true;
        t->selected = at(*t, 0, 0);
        t->recalc();
        t->on_button(ButtonId::Throw);
        QVERIFY(t->set_over && t->show_result);
        QCOMPARE(t->message, QStringLiteral("SEN BİTTİN!"));
        // The winner pays 0 even when going double, and the detail carries no x2 note.
        QCOMPARE(t->last_result[0].penalty, 0);
        QCOMPARE(t->last_result[0].detail, QStringLiteral("BİTTİ"));
        QVERIFY(!t->zoom_card);
        for (const ButtonRecord& b : t->buttons)
            QVERIFY(!b.enabled);
    }

    void sets_run_to_the_final_table() {
        // Declared before the table, so it is destroyed after it and the table's pointer stays
        // valid.
        RecordingSfx sfx;
        Table t(3, &sfx);
        t->apply_setup(QStringLiteral("set"), 5);
        t->start_game();
        for (int set = 1; set <= 5; ++set) {
            QCOMPARE(t->current_set, set);
            t->end_set(QStringLiteral("Deste bitti"));
            // After the fifth set this call shows the final table instead of dealing, so
            // current_set stays at 5.
            t->new_set();
        }
        QVERIFY(t->show_final);
        QVERIFY(!t->show_result);
        QCOMPARE(t->current_set, 5);
        QCOMPARE(sfx.count("setend"), 6);
        for (CardView* v : t->hand_views())
            QVERIFY(!v->visible);
        // A second game starts clean.
        t->restart_game();
        QVERIFY(t->in_setup && !t->show_final);
        QCOMPARE(t->scores, (std::array<int, 4>{0, 0, 0, 0}));
        QCOMPARE(t->hand_count(), 0);
        QCOMPARE(t->set_count, 5);
        t->start_game();
        QVERIFY(!t->set_over && !t->has_opened && !t->going_double && !t->indicator_done);
        QVERIFY(button(*t, ButtonId::DrawDeck).enabled);
    }

    void barrier_returns_at_the_next_set() {
        Table t;
        t->start_game();
        t->raise_barrier(100);
        t->double_level = 1;
        t->last_opener = QStringLiteral("SEN (çifte)");
        t->end_set(QStringLiteral("Deste bitti"));
        t->new_set();
        QCOMPARE(t->open_barrier, 71);
        QCOMPARE(t->double_level, 0);
        QVERIFY(t->last_opener.isEmpty());
        // A lower value is ignored: raise_barrier can only move the barrier up.
        t->raise_barrier(50);
        QCOMPARE(t->open_barrier, 71);
    }

    void final_order_ranks_ties_apart() {
        Table t;
        // The lowest total comes first: 90, 150, then the two at 200. The tie goes to the lower
        // seat, and the tied players get ranks 3 and 4 rather than sharing one.
        t->scores = {200, 150, 200, 90};
        const auto rows = t->final_order();
        QCOMPARE(rows[0].player, 3);
        QCOMPARE(rows[1].player, 1);
        QCOMPARE(rows[2].player, 0);
        QCOMPARE(rows[3].player, 2);
        QCOMPARE(rows[2].rank, 3);
        QCOMPARE(rows[3].rank, 4);
        QCOMPARE(rows[0].name, QStringLiteral("Oyuncu 4"));
    }
};

// Runs the tests on a core application without a GUI, so no display is needed. The moc include
// below is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBotsScoring)
#include "test_bots_scoring.moc"
