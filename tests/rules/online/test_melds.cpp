/*
 * Checks how lists of card ids are judged as pairs, sets and runs, and what they score. Each data
 * function fills a table whose rows the test function of the matching name reads back, putting one
 * list through several checks. The free group test may move jokers and ignores card order, while
 * the laid and positional readings take a run as it stands. Generated spade lists probe how long a
 * run can get.
 */
#include "card_lists.h"
#include "rules/online/meld_check.h"

#include <QTest>

using namespace vorta::online_rules;
using vorta::online_rules::testing::cards;

namespace {

// Gives ascending spades from the two, starting over after the ace. The running number after #
// keeps every id different, so card 14 is S-2#13: a repeated rank but not a repeated id.
CardList spades_from_two(int count) {
    static const char* const ranks[] = {"2", "3",  "4", "5", "6", "7", "8",
                                        "9", "10", "J", "Q", "K", "A"};
    CardList out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::string("S-") + ranks[i % 13] + "#" + std::to_string(i));
    return out;
}

} // namespace

class TestMelds : public QObject {
    Q_OBJECT
private slots:
    // One table for the group test, the laid (positional) reading and the run points.
    void group_tests_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("type"); // empty: the group test fails
        QTest::addColumn<int>("points");   // of the group test
        QTest::addColumn<bool>("laid");    // valid as laid on the table / counted in the hand
        QTest::addColumn<int>("seq");      // positional run points, -1 for none

        // Court cards count 10 and the ace 11, so this run makes 10 + 10 + 11 = 31.
        QTest::newRow("queen king ace") << "H-Q H-K H-A"
                                        << "straight" << 31 << true << 31;
        QTest::newRow("ace is only high") << "H-K H-A H-2"
                                          << "" << 0 << false << -1;
        QTest::newRow("two then jokers") << "S-2 J J"
                                         << "straight" << 9 << true << 9;
        // Read freely, the jokers become 3 and 4, so 2 + 3 + 4 = 9. By position they would stand
        // below the two, where a run has no rank, so the laid reading refuses the list.
        QTest::newRow("jokers then two") << "J J S-2"
                                         << "straight" << 9 << false << -1;
        // Nothing follows the ace, so the free reading makes the jokers queen and king. Three aces
        // would count 33, so the run at 31 is not chosen for the higher score.
        QTest::newRow("ace and two jokers") << "H-A J J"
                                            << "straight" << 31 << false << -1;
        QTest::newRow("two jokers and ace") << "J J H-A"
                                            << "straight" << 31 << true << 31;
        QTest::newRow("descending run") << "H-7 H-6 H-5"
                                        << "straight" << 18 << false << -1;
        QTest::newRow("joker in the gap") << "H-5 J H-7"
                                          << "straight" << 18 << true << 18;
        QTest::newRow("joker beside the gap") << "H-5 H-7 J"
                                              << "straight" << 18 << false << -1;
        // The free reading moves the last joker below the ten as a nine: 9 + 10 + 10 + 10 + 10 +
        // 11 = 60.
        QTest::newRow("spare joker past the ace goes down") << "H-10 H-J H-Q H-K H-A J"
                                                            << "straight" << 60 << false << -1;
        QTest::newRow("joker below ten") << "J H-10 H-J H-Q H-K H-A"
                                         << "straight" << 60 << true << 60;
        QTest::newRow("one real card, three jokers") << "S-2 J J J"
                                                     << "straight" << 14 << true << 14;
        QTest::newRow("mixed suits") << "S-5 H-6 D-7"
                                     << "" << 0 << false << -1;
        QTest::newRow("rank twice in a run") << "H-5#1 H-5#2 H-6"
                                             << "" << 0 << false << -1;
        // A joker in a set counts as the shared rank, so 4 x 9 = 36.
        QTest::newRow("set with joker") << "S-9 H-9 D-9 J"
                                        << "set" << 36 << true << -1;
        QTest::newRow("set of three") << "S-9 H-9 C-9"
                                      << "set" << 27 << true << -1;
        QTest::newRow("five of a rank") << "S-9 H-9 D-9 C-9 J"
                                        << "" << 0 << false << -1;
        QTest::newRow("suit twice in a set") << "S-9#1 S-9#2 H-9"
                                             << "" << 0 << false << -1;
        QTest::newRow("set of aces") << "S-A H-A D-A C-A"
                                     << "set" << 44 << true << -1;
        QTest::newRow("two jokers pair") << "J J"
                                         << "pair" << 0 << true << -1;
        // The pair counts the king twice. The positional reading makes the joker a queen, which
        // also comes to 10 + 10 = 20.
        QTest::newRow("joker pairs a king") << "J H-K"
                                            << "pair" << 20 << true << 20;
        QTest::newRow("two copies pair") << "H-5#1 H-5#2"
                                         << "pair" << 10 << true << -1;
        QTest::newRow("same rank is no pair") << "H-5 D-5"
                                              << "" << 0 << false << -1;
        QTest::newRow("jokers only") << "J J J"
                                     << "" << 0 << false << -1;
        QTest::newRow("four jokers") << "J J J J"
                                     << "" << 0 << false << -1;
        QTest::newRow("empty") << ""
                               << "" << 0 << false << -1;
        // Too short for a group, yet the positional count still gives 5: run points of 0 or more
        // do not by themselves mean a valid group.
        QTest::newRow("one card") << "H-5"
                                  << "" << 0 << false << 5;
        QTest::newRow("unknown id") << "H-5 H-6 X-7"
                                    << "" << 0 << false << -1;
        QTest::newRow("empty id") << "H-5 H-6 #7"
                                  << "" << 0 << false << -1;
        // Two copies of a card differ in the number after #. The same id twice is one card used
        // twice, and is refused.
        QTest::newRow("same id twice in a pair") << "H-5#1 H-5#1"
                                                 << "" << 0 << false << -1;
        QTest::newRow("same joker twice") << "JOKER#1 JOKER#1"
                                          << "" << 0 << false << -1;
        QTest::newRow("same id twice in a set") << "S-9#1 H-9#1 S-9#1"
                                                << "" << 0 << false << -1;
        QTest::newRow("same joker twice in a run") << "H-5#1 JOKER#1 JOKER#1"
                                                   << "" << 0 << false << -1;
    }
    void group_tests() {
        QFETCH(QString, list);
        QFETCH(QString, type);
        QFETCH(int, points);
        QFETCH(bool, laid);
        QFETCH(int, seq);
        const auto group = cards(list);
        const auto r = _valid_group(group);
        QCOMPARE(r.valid, !type.isEmpty());
        QCOMPARE(QString::fromUtf8(r.type.data(), qsizetype(r.type.size())), type);
        QCOMPARE(r.points, points);
        const auto l = valid_laid_group(group);
        QCOMPARE(l.valid, laid);
        // A list that holds as laid must give the same whole result as the free test, not just the
        // same validity.
        if (laid) QCOMPARE(l, r);
        QCOMPARE(_straight_seq_points(group), seq);
        QCOMPARE(_straight_seq_ok(group), seq >= 0);
    }

    void longest_runs() {
        // 2 to 10 add up to 54, the court cards to 30 and the ace to 11, which makes 95.
        QCOMPARE(_valid_group(spades_from_two(13)).points, 95);
        QVERIFY(valid_laid_group(spades_from_two(13)).is_run());
        QVERIFY(!_valid_group(spades_from_two(14)).valid);
        QVERIFY(!_valid_group(spades_from_two(20)).valid);
        QCOMPARE(_straight_seq_points(spades_from_two(20)), -1);
        auto repeated = spades_from_two(20);
        // The 20 spades repeat ranks but no id; adding S-5#3 a second time is what changes the
        // answer.
        QVERIFY(!has_repeated_id(repeated));
        repeated.push_back(repeated[3]);
        QVERIFY(has_repeated_id(repeated));
    }

    // The single tests answer for their own shape only; the group test chooses among them.
    void single_tests_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("pair");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("straight");
        // The same cards pass as a set, 3 x 2 = 6, and as a run, 2 + 3 + 4 = 9; the group test
        // settles on the run.
        QTest::newRow("one real card and two jokers") << "S-2 J J" << -1 << 6 << 9;
        QTest::newRow("three of a rank") << "S-9 H-9 C-9" << -1 << 27 << -1;
        QTest::newRow("two cards") << "H-5#1 H-5#2" << 10 << -1 << -1;
        QTest::newRow("run of four") << "D-3 D-4 D-5 D-6" << -1 << -1 << 18;
        QTest::newRow("no real card") << "J J J" << -1 << -1 << -1;
    }
    void single_tests() {
        QFETCH(QString, list);
        QFETCH(int, pair);
        QFETCH(int, set);
        QFETCH(int, straight);
        const auto group = cards(list);
        // -1 marks a refusal, because 0 is a real score: that of a pair of jokers.
        const auto score = [](const GroupTestResult& r) { return r.valid ? r.points : -1; };
        QCOMPARE(score(_valid_pair(group)), pair);
        QCOMPARE(score(_valid_set(group)), set);
        QCOMPARE(score(_valid_straight(group)), straight);
    }
};

QTEST_APPLESS_MAIN(TestMelds)
#include "test_melds.moc"
