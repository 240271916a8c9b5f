// Whole games played headless: the person on autopilot or scripted, the bots playing, every
// step checked for lost or doubled cards, invalid table melds and falling scores.
#include "client/offline/admin_ui.h"
#include "client/offline/simulation.h"
#include "fixture.h"

#include <QtTest>

using namespace vorta;
using namespace vorta::test;

class TestSimulation : public QObject {
    Q_OBJECT
private slots:
    // Plays 200 games with default options. The table is built from the seed, so the seed named in
    // a failure is enough to play the same game again.
    void seeded_games_reach_the_final_table() {
        long steps = 0;
        int bots_opened = 0;
        for (unsigned long long seed = 1; seed <= 200; ++seed) {
            Table t(seed);
            const SimResult r = Simulation::play_game(*t);
            // Checked before the other results, so that a broken game is reported by its first
            // fault and not by a total that is wrong because of it.
            if (!r.faults.empty())
                QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(r.faults.front())));
            QVERIFY2(r.finished, qPrintable(QStringLiteral("seed %1").arg(seed)));
            QCOMPARE(r.sets, 9);
            steps += r.steps;
            for (const BotRecord& b : t->opponents)
                bots_opened += b.opened;
            // Every seat is scored every set (a total that fell is a fault above), so the
            // totals are the sums of the sets' penalties.
            QCOMPARE(r.sets_scored, 9);
            // Compares two separate records: the running total kept by the table and the penalties
            // the simulation added up for each seat.
            for (size_t s = 0; s < 4; ++s)
                QCOMPARE(t->scores[s], r.penalties[s]);
        }
        // More than 7200 steps, on average over one for each seat in each set, so games that end
        // almost without play would not pass.
        QVERIFY(steps > 200 * 9 * 4);
        // Guards against an empty success: the games would also be free of faults if no bot ever
        // opened.
        QVERIFY(bots_opened > 0);
    }

    void scripted_person_takes_every_path() {
        SimResult total;
        for (unsigned long long seed = 1; seed <= 60; ++seed) {
            Table t(seed);
            SimOptions o;
            o.scripted_person = true;
            // Gives the scripted person a seed that differs from the table's. For table seed 2 it
            // is 15838.
            o.seed = seed * 7919;
            const SimResult r = Simulation::play_game(*t, o);
            if (!r.faults.empty())
                QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(r.faults.front())));
            QVERIFY2(r.finished, qPrintable(QStringLiteral("seed %1").arg(seed)));
            // Summed over the 60 games, because a single game need not contain each kind of move.
            total.person_openings += r.person_openings;
            total.person_doubles += r.person_doubles;
            total.person_layoffs += r.person_layoffs;
            total.person_swaps += r.person_swaps;
            total.indicator_takes += r.indicator_takes;
            total.give_backs += r.give_backs;
        }
        qInfo("openings %d, doubles %d, lay-offs %d, swaps %d, indicator takes %d, give-backs %d",
              total.person_openings, total.person_doubles, total.person_layoffs, total.person_swaps,
              total.indicator_takes, total.give_backs);
        // A counter left at zero means that the move was never made, and the absence of faults
        // would then say nothing about it.
        QVERIFY(total.person_openings > 0);
        QVERIFY(total.person_doubles > 0);
        QVERIFY(total.person_layoffs > 0);
        QVERIFY(total.person_swaps > 0);
        QVERIFY(total.indicator_takes > 0);
        QVERIFY(total.give_backs > 0);
    }

    // The prepared hands of the picker open the way they were made for (plain, doubles, the
    // indicator's twin) in the first set; the scripted person then plays every set on.
    void prepared_hands_play_through_data() {
        // The twin column tells whether the prepared hand holds the second copy of the indicator,
        // which the table reports as has_indicator.
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<bool>("twin");
        QTest::newRow("DÜZ AÇIŞ, A♥ twin") << 0 << "Ah" << true;
        QTest::newRow("7 ÇİFT") << 1 << "9s" << false;
        QTest::newRow("6 ÇİFT, K♦ twin") << 2 << "Kd" << true;
        QTest::newRow("5 ÇİFT + 4'LÜ, 10♥ twin") << 3 << "10h" << true;
        QTest::newRow("4 ÇİFT + 3'LÜ, J♠ twin") << 4 << "Js" << true;
    }
    void prepared_hands_play_through() {
        QFETCH(int, preset);
        QFETCH(QString, indicator);
        QFETCH(bool, twin);
        for (unsigned long long seed = 1; seed <= 5; ++seed) {
            Table t(seed * 31);
            t->admin_indicator = cd(indicator.toStdString());
            AdminUI::load_preset(*t, preset);
            // The picker's choice is copied by hand into the forced fields, from which the next
            // start deals.
            t->forced_hand = t->admin_picked;
            t->forced_indicator = t->admin_indicator;
            // This first start serves only to check the deal itself: the twin, and a deck of 48
            // cards whichever hand was prepared.
            t->start_game();
            QCOMPARE(t->has_indicator, twin);
            QCOMPARE(t->deck.size(), size_t(48));
            // Set again for the game that play_game starts, so that its first set gets the same
            // prepared deal as the one just checked.
            t->forced_hand = t->admin_picked;
            t->forced_indicator = t->admin_indicator;
            SimOptions o;
            o.scripted_person = true;
            o.seed = seed;
            const SimResult r = Simulation::play_game(*t, o);
            if (!r.faults.empty())
                QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(r.faults.front())));
            QVERIFY(r.finished);
            // The prepared hands ask for no more copies of a card than the deck holds, so nothing
            // had to be added from outside it.
            QVERIFY(t->extra_cards.empty());
        }
    }

    void extra_card_of_a_test_deal_stays_counted() {
        Table t(7);
        // Has to be registered before the deal. The text must match exactly, and the test also
        // fails if the message never comes.
        QTest::ignoreMessage(QtWarningMsg, "Destede olmayan kart dağıtıldı: A♠");
        // The deck has two A♠, so the third one asked for is dealt as an extra card. The checks
        // after each step must count it and not report it as doubled.
        t->forced_hand = cds(
            {"As", "As", "As", "2h", "3h", "4h", "5h", "6h", "8d", "9d", "10d", "Jd", "Qd", "Kd"});
        const SimResult r = Simulation::play_game(*t);
        // The message argument may be evaluated even when the check holds, and front() on an empty
        // vector is undefined, hence the choice.
        QVERIFY2(r.faults.empty(), r.faults.empty() ? "" : qPrintable(r.faults.front()));
        QVERIFY(r.finished);
    }

    void indicator_and_hand_sharing_a_card_count_the_extra_one() {
        Table t(9);
        // The hand takes both K♠ of the deck, which leaves none for the indicator set below. The
        // indicator thus becomes the one extra card.
        t->forced_hand = cds(
            {"Ks", "Ks", "2h", "3h", "4h", "5h", "6h", "8d", "9d", "10d", "Jd", "Qd", "Kd", "JK"});
        t->forced_indicator = cd("Ks");
        QTest::ignoreMessage(QtWarningMsg, "Destede olmayan kart dağıtıldı: K♠");
        t->start_game();
        QCOMPARE(t->extra_cards.size(), size_t(1));
        QCOMPARE(Simulation::cards_in_play(*t).size(), size_t(107));
        QVERIFY(Simulation::check_places(*t, {}).isEmpty());
    }
};

// Needs no display, as the games are played without a window.
QTEST_GUILESS_MAIN(TestSimulation)
#include "test_simulation.moc"
