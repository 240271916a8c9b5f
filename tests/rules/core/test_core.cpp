// The rules both games share, asked directly with card faces: what each game reads through
// its own cards is tested with those cards beside the game's rules.
#include "rules/core/groups.h"
#include "rules/core/opening.h"
#include "rules/core/scoring.h"
#include "rules/core/turn.h"

#include <QtTest>
#include <vector>

using namespace vorta::rules_core;

namespace {

// "5h", "10s", "Ad", "Kc"; "*" is a joker; anything else is no card.
CardFace face(const QString& text) {
    // The joker has to be caught before the split below: "*" read as a suit letter is found
    // nowhere and would end as no card.
    if (text == u"*") return CardFace::joker();
    static const QString suits = QStringLiteral("shdc");
    static const QStringList ranks{"A", "2", "3",  "4", "5", "6", "7",
                                   "8", "9", "10", "J", "Q", "K"};
    // The last character is the suit and all before it the rank, so "10s" splits into "10" and
    // "s": index 9, rank 10, suit 0. An unknown letter leaves suit at -1 and an unknown rank
    // leaves rank at 0; either one gives the empty face that the "no card" rows need.
    const int suit = suits.indexOf(text.right(1));
    const int rank = int(ranks.indexOf(text.chopped(1))) + 1;
    if (suit < 0 || rank < 1) return {};
    return CardFace::real(suit, rank_order(rank));
}

// An unreadable token still takes its place as an invalid face, so "9d 9x" yields two faces and
// pairs() can index both. Skipping empty parts makes "" an empty hand instead of a hand with one
// invalid card.
std::vector<CardFace> faces(const QString& cards) {
    std::vector<CardFace> out;
    for (const QString& c : cards.split(u' ', Qt::SkipEmptyParts))
        out.push_back(face(c));
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name without the ending, which then runs once per row; names and
// types in QFETCH must match the columns.
class TestRulesCore : public QObject {
    Q_OBJECT
private slots:
    void rank_order_and_points() {
        // The two conversions must undo each other for all thirteen ranks, since the run tests
        // count in orders while the points go by rank.
        for (int rank = 1; rank <= 13; ++rank)
            QCOMPARE(rank_at_order(rank_order(rank)), rank);
        QCOMPARE(rank_order(2), 0);
        QCOMPARE(rank_order(1), ACE_ORDER); // the ace is only high
        // Indexed by rank - 1: the ace gives 11, and ten, jack, queen and king give 10 each.
        const int points[] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10};
        for (int rank = 1; rank <= 13; ++rank)
            QCOMPARE(rank_points(rank), points[rank - 1]);
        // Values just outside the range are worth 0, so a caller gets no points for a rank or
        // order that does not exist.
        QCOMPARE(rank_points(0), 0);
        QCOMPARE(rank_points(14), 0);
        QCOMPARE(order_points(-1), 0);
        // Suits run from 0 to 3 and orders from 0 to 12, so 4 and 13 are the first values beyond
        // each range.
        QVERIFY(CardFace::real(4, 0).is_invalid());
        QVERIFY(CardFace::real(0, 13).is_invalid());
    }

    void runs_in_free_order_data() {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<int>("start"); // the rank order of the run's first place; -1 no run
        QTest::addColumn<int>("points");
        QTest::newRow("plain") << "5h 6h 7h" << 3 << 18;
        QTest::newRow("any order") << "7h 5h 6h" << 3 << 18;
        QTest::newRow("joker fills the gap") << "5h * 7h" << 3 << 18;
        QTest::newRow("spare joker goes up") << "5h 6h *" << 3 << 18;
        // Queen and king hold orders 10 and 11. One joker takes 12, the ace; nothing lies above
        // that, so the other takes 9, the jack: 10 + 10 + 10 + 11 = 41.
        QTest::newRow("up to the ace, then down") << "Qh Kh * *" << 9 << 41;
        QTest::newRow("ace high") << "Qs Ks As" << 10 << 31;
        QTest::newRow("no ace low") << "As 2s 3s" << -1 << 0;
        QTest::newRow("two suits") << "5h 6s 7h" << -1 << 0;
        QTest::newRow("a rank twice") << "5h 5h 6h" << -1 << 0;
        // Between 5 and 9 three places are open, and one joker fills only one of them.
        QTest::newRow("more gaps than jokers") << "5h * 9h" << -1 << 0;
        QTest::newRow("jokers alone") << "* *" << -1 << 0;
        QTest::newRow("no card") << "5h 6h 7x" << -1 << 0;
    }
    void runs_in_free_order() {
        QFETCH(QString, cards);
        QFETCH(int, start);
        QFETCH(int, points);
        const std::vector<CardFace> run = faces(cards);
        const RunPlacement p = place_run(run);
        // The start counts only when ok is set, so a refusal is folded into -1 to compare with the
        // table in one step.
        QCOMPARE(p.ok ? p.start : -1, start);
        if (p.ok) {
            QCOMPARE(p.count, int(run.size()));
            // Points come from the places and not from the cards, which is how a joker scores as
            // the card it stands for: start 3 and count 3 give 5 + 6 + 7 = 18.
            QCOMPARE(run_points(p.start, p.count), points);
        }
    }

    // Here the position of a card binds it: its rank order minus its index must give the same base
    // for each real card. In "* 6h 7h" that is 4 - 1 and 5 - 2, both 3.
    void runs_as_they_lie_data() {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<int>("base");
        QTest::newRow("in place") << "5h 6h 7h" << 3;
        QTest::newRow("joker in its place") << "* 6h 7h" << 3;
        QTest::newRow("out of order") << "7h 5h 6h" << -1;
        // The 5 asks for base 3 - 0 = 3 and the 6 for 4 - 2 = 2, so they cannot belong to one run
        // as laid.
        QTest::newRow("a card off its place") << "5h * 6h" << -1;
        // Base 11 puts the third place at order 13, one beyond the ace at 12; a joker may not
        // stand there.
        QTest::newRow("past the ace") << "Kh Ah *" << -1;
        QTest::newRow("below the two") << "* 2h 3h" << -1;
        QTest::newRow("two suits") << "5h 6s" << -1;
    }
    void runs_as_they_lie() {
        QFETCH(QString, cards);
        QFETCH(int, base);
        QCOMPARE(positional_run_base(faces(cards)), base);
    }

    void kuts_data() {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<int>("points"); // -1 no küt
        QTest::newRow("three suits") << "7s 7h 7d" << 21;
        QTest::newRow("four suits") << "Ks Kh Kd Kc" << 40;
        // The joker scores as a third ace: 3 * 11 = 33.
        QTest::newRow("a joker for a missing suit") << "As Ah *" << 33;
        QTest::newRow("a suit twice") << "7s 7s 7d" << -1;
        QTest::newRow("two ranks") << "7s 8h 7d" << -1;
        QTest::newRow("five cards") << "7s 7h 7d 7c *" << -1;
        QTest::newRow("two cards") << "7s 7h" << -1;
        // Jokers take their rank from a real card, so without one there is nothing to score.
        QTest::newRow("no real card") << "* * *" << -1;
    }
    void kuts() {
        QFETCH(QString, cards);
        QFETCH(int, points);
        QCOMPARE(kut_points(faces(cards)), points);
    }

    void pairs_data() {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<int>("online"); // two jokers are a pair online, not offline
        QTest::addColumn<int>("offline");
        QTest::newRow("two of one face") << "9d 9d" << 18 << 18;
        QTest::newRow("a card and a joker") << "* Qc" << 20 << 20;
        // A pair worth 0 is still a pair. Callers must test for -1, not for zero or less.
        QTest::newRow("two jokers") << "* *" << 0 << -1;
        QTest::newRow("two faces") << "9d 9h" << -1 << -1;
        QTest::newRow("no card") << "9d 9x" << -1 << -1;
    }
    void pairs() {
        QFETCH(QString, cards);
        QFETCH(int, online);
        QFETCH(int, offline);
        const std::vector<CardFace> p = faces(cards);
        QCOMPARE(pair_points(p[0], p[1], JokerPairs::allowed), online);
        QCOMPARE(pair_points(p[0], p[1], JokerPairs::refused), offline);
    }

    void doubles_openings_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<int>("pers");
        QTest::addColumn<bool>("bad_size");
        QTest::addColumn<int>("fault");
        // The enum travels through the table as int, so it needs no metatype of its own.
        const auto f = [](DoubleFault d) { return int(d); };
        QTest::newRow("four pairs and a meld") << 0 << 4 << 1 << false << f(DoubleFault::none);
        QTest::newRow("four pairs bare") << 0 << 4 << 0 << false << f(DoubleFault::four_pairs_bare);
        QTest::newRow("five pairs bare") << 0 << 5 << 0 << false << f(DoubleFault::none);
        QTest::newRow("three pairs") << 0 << 3 << 1 << false << f(DoubleFault::few_pairs);
        QTest::newRow("two melds") << 0 << 5 << 2 << false << f(DoubleFault::many_pers);
        QTest::newRow("a meld of five") << 0 << 4 << 1 << true << f(DoubleFault::per_size);
        // The same four pairs and a meld pass at level 0; the need grows with the level, and by
        // level 4 even seven pairs are too few.
        QTest::newRow("level 1 asks five") << 1 << 4 << 1 << false << f(DoubleFault::few_pairs);
        QTest::newRow("level 3, seven pairs") << 3 << 7 << 1 << false << f(DoubleFault::none);
        QTest::newRow("level 4, seven pairs") << 4 << 7 << 0 << false << f(DoubleFault::few_pairs);
    }
    void doubles_openings() {
        QFETCH(int, level);
        QFETCH(int, pairs);
        QFETCH(int, pers);
        QFETCH(bool, bad_size);
        QFETCH(int, fault);
        QCOMPARE(int(double_fault(pairs, pers, bad_size, double_need(level))), fault);
    }

    void the_barrier_rises() {
        // An opening of 80 lifts the barrier to one point more, 81, but only when the last
        // argument is true.
        QCOMPARE(barrier_after_opening(71, 80, true), 81);
        QCOMPARE(barrier_after_opening(71, 80, false), 71);
        QCOMPARE(barrier_after_opening(101, 80, true), 101); // it never falls
        QCOMPARE(barrier_after_double(71), DOUBLE_BARRIER);
        QCOMPARE(barrier_after_double(150), 150);
        QCOMPARE(double_level_after_double(0), 1);
        // One meld fits beside the pairs when none is there yet; a second is refused, in line with
        // many_pers above.
        QVERIFY(double_pers_allowed(0, 1));
        QVERIFY(!double_pers_allowed(1, 1));
    }

    void hand_penalties_data() {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("penalty");
        QTest::newRow("not opened: the base") << "5h Kd Ac" << false << 100;
        // Each joker adds 50 to the base: 100 + 2 * 50 = 200. The 5 adds nothing while the hand is
        // unopened.
        QTest::newRow("not opened: and each joker") << "5h * *" << false << 200;
        // Once opened, the cards themselves count: 5 + 10 + 11 = 26.
        QTest::newRow("opened: the cards") << "5h Kd Ac" << true << 26;
        QTest::newRow("opened: a joker") << "5h *" << true << 55;
        QTest::newRow("opened, nothing left") << "" << true << 0;
    }
    void hand_penalties() {
        QFETCH(QString, cards);
        QFETCH(bool, opened);
        QFETCH(int, penalty);
        QCOMPARE(hand_penalty(faces(cards), SameFace{}, opened).total(), penalty);
    }

    void turn_rules() {
        QVERIFY(free_take(false, false)); // the first turn
        QVERIFY(free_take(true, true));   // gone double
        QVERIFY(!free_take(true, false));
        QVERIFY(may_take_discard_of(false, false));
        QVERIFY(!may_take_discard_of(true, false));
        QVERIFY(may_take_discard_of(true, true));
        // The limit per turn binds only when the first argument is true; otherwise even five are
        // no obstacle.
        QVERIFY(may_lay_off_more(false, 5));
        QVERIFY(may_lay_off_more(true, 0));
        QVERIFY(!may_lay_off_more(true, DOUBLE_LAY_OFFS_PER_TURN));
        // Laying 1 of 2 cards leaves one in hand; laying the last card, or all 14 at once, leaves
        // none and is refused.
        QVERIFY(keeps_a_card(2, 1));
        QVERIFY(!keeps_a_card(1, 1));
        QVERIFY(!keeps_a_card(14, 14));
        // The barrier itself is enough: 71 meets 71, and 70 falls one short.
        QVERIFY(reaches_barrier(71, 71));
        QVERIFY(!reaches_barrier(70, 71));
    }
};

QTEST_APPLESS_MAIN(TestRulesCore)
#include "test_core.moc"
