/*
 * Checks the choices of the AI player on hands written in short card notation: taking the discard,
 * opening with groups or with pairs, laying off on the table and throwing a card. A slot with a
 * partner ending in _data runs once for each row of that partner and fetches its values by column
 * name. It parses the texts into fresh cards, calls the AI and compares the answer as text, number
 * or flag. Several slots then check that the planned cards are records of the hand itself. The
 * slots share no state, so they can run in any order.
 */
#include "card_notation.h"
#include "rules/offline/ai.h"
#include "rules/offline/rules.h"

#include <QTest>

using namespace vorta;
using namespace vorta::test;

namespace {

// Cuts the text at the bars, so "5s 6s 7s | 8h 8d 8c" gives melds 0 and 1, the indexes that
// lay-off options refer to. Empty text gives no melds, which stands for a bare table.
std::vector<TableMeld> parse_table(const QString& text) {
    std::vector<TableMeld> melds;
    for (const QString& part : text.split('|', Qt::SkipEmptyParts))
        melds.push_back({1, parse_cards(part), false});
    return melds;
}

// Card equality compares the record pointed to, not suit and rank, so an equal card made elsewhere
// fails. This is membership alone: a record used in two groups still passes, and no groups at all
// gives true.
bool all_from(const std::vector<std::vector<Card>>& groups, const std::vector<Card>& hand) {
    for (const auto& g : groups)
        for (const Card& c : g)
            if (std::find(hand.begin(), hand.end(), c) == hand.end()) return false;
    return true;
}

// The same identity test for one card. A null card passes only if the hand itself lists a null.
bool from(const Card& c, const std::vector<Card>& hand) {
    return std::find(hand.begin(), hand.end(), c) != hand.end();
}

// Joins the meld index and the end, so meld 1 at "son" reads "1son" and one column can hold the
// whole option. On a run "bas" is the low end and "son" the high end.
QString opt_text(const LayOffOption& o) {
    return QString::number(o.meld) + QString::fromStdString(o.pos);
}

} // namespace

// Values streamed into a row must follow the order and types of the addColumn calls, and each
// QFETCH name must match a column. A failed QCOMPARE or QVERIFY leaves the slot at once, so later
// lines may rely on earlier checks.
class TestAI : public QObject {
    Q_OBJECT
private slots:
    void points_and_potential_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<int>("per_points");
        QTest::addColumn<int>("potential");
        QTest::newRow("run") << "5s 6s 7s" << 18 << 18;
        QTest::newRow("no meld") << "5s 6h" << 0 << 0;
        // per_points gives 0 for these seven mixed cards, while open_potential adds up the groups
        // within them: 7+7+7 = 21, and 5♣ 6♣ with the joker as the seven is 18, together 39.
        QTest::newRow("kut and joker triple") << "7s 7h 7d 5c 6c 8c jk" << 0 << 39;
        QTest::newRow("empty") << "" << 0 << 0;
    }
    void points_and_potential() {
        QFETCH(QString, hand);
        QFETCH(int, per_points);
        QFETCH(int, potential);
        const auto cards = parse_cards(hand);
        QCOMPARE(AI::per_points(cards), per_points);
        QCOMPARE(AI::open_potential(cards), potential);
        QVERIFY(all_from(AI::best_pers(cards), cards));
        QVERIFY(all_from(AI::find_pairs_data(cards), cards));
    }

    // After opening, the card is taken if it can be laid off on the table; before opening, if it
    // raises open_potential.
    void take_discard_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("top"); // empty: no discard
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("take");
        QTest::newRow("empty pile, opened") << "5s"
                                            << ""
                                            << "5s 6s 7s" << true << false;
        QTest::newRow("empty pile, not opened") << "8h 8d"
                                                << ""
                                                << "" << false << false;
        QTest::newRow("opened, fits the table") << "2d"
                                                << "8s"
                                                << "5s 6s 7s" << true << true;
        QTest::newRow("opened, fits nowhere") << "2d"
                                              << "8h"
                                              << "5s 6s 7s" << true << false;
        // The third eight would make a group in the hand, but after opening the table decides, and
        // 8♣ does not fit 5♠ 6♠ 7♠.
        QTest::newRow("opened, own group does not count") << "8h 8d"
                                                          << "8c"
                                                          << "5s 6s 7s" << true << false;
        // Two eights are worth 0 and three are worth 24, so the potential rises.
        QTest::newRow("not opened, potential rises") << "8h 8d 2s"
                                                     << "8c"
                                                     << "" << false << true;
        // The kut goes from 24 to 32.
        QTest::newRow("not opened, kut grows") << "8h 8d 8s"
                                               << "8c"
                                               << "" << false << true;
        QTest::newRow("not opened, nothing gained") << "8h 8d 8s"
                                                    << "3c"
                                                    << "" << false << false;
        // The joker already counts as the seven, 5+6+7 = 18. With 7♥ the run is still 18, and an
        // equal potential is no reason to take.
        QTest::newRow("not opened, equal potential") << "5h 6h jk"
                                                     << "7h"
                                                     << "" << false << false;
        QTest::newRow("not opened, table not looked at") << "2d"
                                                         << "8s"
                                                         << "5s 6s 7s" << false << false;
        // "8x" parses to rank 8 with suit 9. Its rank matches the two eights, so a check by rank
        // alone would see a kut.
        QTest::newRow("no card of the game") << "8h 8d"
                                             << "8x"
                                             << "" << false << false;
    }
    void take_discard() {
        QFETCH(QString, hand);
        QFETCH(QString, top);
        QFETCH(QString, table);
        QFETCH(bool, opened);
        QFETCH(bool, take);
        // The empty text must be caught here, because parse_card reads the last character of its
        // token and needs at least one.
        const Card discard = top.isEmpty() ? Card{} : parse_card(top);
        QCOMPARE(AI::should_take_discard(parse_cards(hand), discard, parse_table(table), opened),
                 take);
    }

    // An opening must reach the barrier and leave a card to throw. Rows marked "-" return before
    // their points are compared.
    void plan_open_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<int>("barrier");
        QTest::addColumn<QString>("pers"); // "-": no opening
        QTest::addColumn<int>("points");
        // Aces 33, kings 30, queens 30 and 5+6+7 = 18 make 111, and 2♦ is left to throw.
        const QString big = "As Ah Ad Ks Kh Kd Qs Qh Qd 5c 6c 7c 2d";
        const QString groups = "A♠ A♥ A♦ | K♠ K♥ K♦ | Q♠ Q♥ Q♦ | 5♣ 6♣ 7♣";
        QTest::newRow("exactly the barrier") << big << 111 << groups << 111;
        QTest::newRow("one point short") << big << 112 << "-" << 0;
        // The five kuts use all fifteen cards. Their 132 points are far above the barrier of 1, so
        // it is the missing throw that refuses the plan.
        QTest::newRow("every card in groups")
            << "7s 7h 7d 8s 8h 8d 9s 9h 9d 10s 10h 10d Js Jh Jd" << 1 << "-" << 0;
        // The same kuts with 2♣ left to throw: 21+24+27+30+30 = 132.
        QTest::newRow("one card left over")
            << "7s 7h 7d 8s 8h 8d 9s 9h 9d 10s 10h 10d Js Jh Jd 2c" << 1
            << "7♠ 7♥ 7♦ | 8♠ 8♥ 8♦ | 9♠ 9♥ 9♦ | 10♠ 10♥ 10♦ | J♠ J♥ J♦" << 132;
        // A barrier of 0 cannot be missed, so this row and the next two show that a plan also
        // needs a group.
        QTest::newRow("no group") << "2s 5h 9d" << 0 << "-" << 0;
        QTest::newRow("jokers only") << "jk jk jk" << 0 << "-" << 0;
        QTest::newRow("empty hand") << "" << 0 << "-" << 0;
    }
    void plan_open() {
        QFETCH(QString, hand);
        QFETCH(int, barrier);
        QFETCH(QString, pers);
        QFETCH(int, points);
        const auto cards = parse_cards(hand);
        const OpenPlan plan = AI::plan_open(cards, barrier);
        QCOMPARE(plan.ok, pers != "-");
        // A refused plan ends here; going on would compare its groups with the "-" mark.
        if (!plan.ok) return;
        QCOMPARE(text_of(plan.pers), pers);
        QCOMPARE(plan.points, points);
        QVERIFY(all_from(plan.pers, cards));
    }

    // The expected plans list the group of three or four first, then the twin pairs, then the
    // pairs made with jokers.
    void plan_double_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<int>("need");
        QTest::addColumn<QString>("groups"); // "-": no opening
        // One kut, five pairs and K♥ to throw, so a need of 4 or 5 can be met and 6 cannot.
        const QString five = "7s 7h 7d 7c 2s 2s 3h 3h 4d 4d 5c 5c 9s 9s Kh";
        // No more pairs go down than are needed. They are taken in hand order, so 9♠ 9♠ stay.
        QTest::newRow("fifth pair stays")
            << five << 4 << "7♠ 7♥ 7♦ 7♣ | 2♠ 2♠ | 3♥ 3♥ | 4♦ 4♦ | 5♣ 5♣";
        QTest::newRow("five needed")
            << five << 5 << "7♠ 7♥ 7♦ 7♣ | 2♠ 2♠ | 3♥ 3♥ | 4♦ 4♦ | 5♣ 5♣ | 9♠ 9♠";
        QTest::newRow("too few pairs") << five << 6 << "-";
        // 3♠ to 7♠ has five cards, too long for a doubles opening, so the three hearts serve
        // instead.
        QTest::newRow("long run passed over")
            << "3s 4s 5s 6s 7s 9h 10h Jh 2d 2d 3c 3c 4d 4d 5c 5c Kh" << 4
            << "9♥ 10♥ J♥ | 2♦ 2♦ | 3♣ 3♣ | 4♦ 4♦ | 5♣ 5♣";
        // The four pairs are there, but the five-card run is not cut down to a usable length.
        QTest::newRow("only a long run") << "3s 4s 5s 6s 7s 2d 2d 3c 3c 4d 4d 5c 5c Kh" << 4 << "-";
        // The kut and four pairs use 3+8 = 11 cards, the whole hand.
        QTest::newRow("nothing left to throw") << "7s 7h 7d 2s 2s 3h 3h 4d 4d 5c 5c" << 4 << "-";
        // The real twins 4♦ and 5♣ come first. Each joker then takes the first single card left,
        // 2♠ and then 3♥, and K♥ can be thrown.
        QTest::newRow("joker pairs") << "7s 7h 7d 2s jk 3h jk 4d 4d 5c 5c Kh" << 4
                                     << "7♠ 7♥ 7♦ | 4♦ 4♦ | 5♣ 5♣ | 2♠ JK★ | 3♥ JK★";
        QTest::newRow("no pairs needed is no doubles") << five << 0 << "-";
        QTest::newRow("empty hand") << "" << 4 << "-";
    }
    void plan_double() {
        QFETCH(QString, hand);
        QFETCH(int, need);
        QFETCH(QString, groups);
        const auto cards = parse_cards(hand);
        const DoublePlan plan = AI::plan_double(cards, need);
        QCOMPARE(plan.ok, groups != "-");
        if (!plan.ok) return;
        QCOMPARE(text_of(plan.groups), groups);
        // The plan counts the pairs it lays down, not those held: five pairs with a need of 4 give
        // 4.
        QCOMPARE(plan.pairs, need);
        QVERIFY(all_from(plan.groups, cards));
    }

    // The real card with the most points goes first, equals go in hand order, and jokers wait
    // until no real card fits. A real card takes its first option, a joker the one with the
    // highest joker_value.
    void next_meld_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("card"); // "-": nothing to lay off
        QTest::addColumn<QString>("opt");
        QTest::newRow("higher card first") << "4s 8s"
                                           << "5s 6s 7s"
                                           << "8♠"
                                           << "0son";
        // Both kings count 10, so the earlier K♥ wins although K♠ fits the earlier meld.
        QTest::newRow("equal points, earlier card") << "Kh Ks"
                                                    << "10s Js Qs | 10h Jh Qh"
                                                    << "K♥"
                                                    << "1son";
        QTest::newRow("first option of the card") << "8s"
                                                  << "5s 6s 7s | 8h 8d 8c"
                                                  << "8♠"
                                                  << "0son";
        // 2♠ counts just 2 and the joker could count 6 above the five, yet the real card goes
        // first.
        QTest::newRow("real card before a joker") << "jk 2s"
                                                  << "3s 4s 5s"
                                                  << "2♠"
                                                  << "0bas";
        // The joker counts 8 as the eight and 4 as the four.
        QTest::newRow("joker above 5-6-7") << "jk 2d"
                                           << "5s 6s 7s"
                                           << "JK★"
                                           << "0son";
        // Above the king it is the ace for 11, below the jack the ten for 10.
        QTest::newRow("joker as the ace") << "jk"
                                          << "Js Qs Ks"
                                          << "JK★"
                                          << "0son";
        QTest::newRow("joker on a gap run goes up") << "jk"
                                                    << "5s jk 7s"
                                                    << "JK★"
                                                    << "0son";
        // The joker listed last stands for the queen. Nothing goes above the ace, so the new joker
        // goes below as the jack.
        QTest::newRow("joker below the joker queen") << "jk"
                                                     << "Ks As jk"
                                                     << "JK★"
                                                     << "0bas";
        // 7 on the kut against 8 above the run.
        QTest::newRow("joker where it counts most") << "jk"
                                                    << "7s 7h 7d | 5s 6s 7s"
                                                    << "JK★"
                                                    << "1son";
        // 9 on the kut against 5 above the run.
        QTest::newRow("kut worth more than a low run") << "jk"
                                                       << "9s 9h 9d | 2s 3s 4s"
                                                       << "JK★"
                                                       << "0son";
        QTest::newRow("equal values, first option") << "jk"
                                                    << "5s 6s 7s | 5h 6h 7h"
                                                    << "JK★"
                                                    << "0son";
        // An option worth 0 is still an option. A search that accepts only values above 0 would
        // keep this joker in the hand.
        QTest::newRow("joker on a pair with a joker counts nothing but goes") << "jk"
                                                                              << "9d jk"
                                                                              << "JK★"
                                                                              << "0bas";
        // The run already reaches from two to ace and the kut has all four suits, so neither has
        // room.
        QTest::newRow("joker fits nowhere")
            << "jk 2d"
            << "2s 3s 4s 5s 6s 7s 8s 9s 10s Js Qs Ks As | 7s 7h 7d 7c"
            << "-"
            << "";
        QTest::newRow("nothing fits") << "2d 9h"
                                      << "5s 6s 7s"
                                      << "-"
                                      << "";
        QTest::newRow("no table") << "8s jk"
                                  << ""
                                  << "-"
                                  << "";
        QTest::newRow("empty hand") << ""
                                    << "5s 6s 7s"
                                    << "-"
                                    << "";
    }
    void next_meld() {
        QFETCH(QString, hand);
        QFETCH(QString, table);
        QFETCH(QString, card);
        QFETCH(QString, opt);
        const auto cards = parse_cards(hand);
        const MeldPlan plan = AI::next_meld(cards, parse_table(table));
        QCOMPARE(plan.ok, card != "-");
        if (!plan.ok) return;
        QCOMPARE(text_of(plan.card), card);
        QCOMPARE(opt_text(plan.opt), opt);
        QVERIFY(from(plan.card, cards));
    }

    // The value is the points of the card the joker would stand for at that end, or 0 where it
    // stands for none.
    void joker_value_data() {
        QTest::addColumn<QString>("meld");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<int>("value");
        QTest::newRow("below 5-6-7") << "5s 6s 7s"
                                     << "bas" << 4;
        QTest::newRow("above 5-6-7") << "5s 6s 7s"
                                     << "son" << 8;
        QTest::newRow("above J-Q-K") << "Js Qs Ks"
                                     << "son" << 11;
        QTest::newRow("below J-Q-K") << "Js Qs Ks"
                                     << "bas" << 10;
        QTest::newRow("past the ace") << "Qs Ks As"
                                      << "son" << 0;
        // The ace is only high, so no card lies below the two.
        QTest::newRow("below the two") << "2s 3s 4s"
                                       << "bas" << 0;
        QTest::newRow("above a gap joker") << "5s jk 7s"
                                           << "son" << 8;
        // With the joker as the queen, the next card down is the jack, worth 10.
        QTest::newRow("below the joker queen") << "Ks As jk"
                                               << "bas" << 10;
        QTest::newRow("kut") << "jk 9h 9d"
                             << "son" << 9;
        // This place is worth 0, though next_meld still lays a joker there.
        QTest::newRow("joker pair") << "9d jk"
                                    << "bas" << 0;
        QTest::newRow("unknown place") << "5s 6s 7s"
                                       << "orta" << 0;
        QTest::newRow("empty") << ""
                               << "son" << 0;
    }
    void joker_value() {
        QFETCH(QString, meld);
        QFETCH(QString, pos);
        QFETCH(int, value);
        QCOMPARE(AI::joker_value(parse_cards(meld), pos.toStdString()), value);
    }

    // The lowest real card that fits no table meld is thrown, failing that the lowest real card,
    // failing that a joker. The Turkish reasons say "smallest that cannot be laid off", "all fit,
    // forced" and "only jokers left".
    void choose_discard_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("card"); // index into the hand
        QTest::addColumn<QString>("reason");
        // 8♠ fits the run, so the choice is between K♠ and 3♥.
        QTest::newRow("lowest card that fits nowhere") << "Ks 3h 8s"
                                                       << "5s 6s 7s" << 1 << "işlenemeyen en küçük";
        QTest::newRow("earliest of equals") << "5h 9c 5d"
                                            << "" << 0 << "işlenemeyen en küçük";
        // 2♠ goes although it breaks up the hand's own run; groups in the hand give no protection.
        QTest::newRow("own run can go") << "Kh 2s 3s 4s"
                                        << "" << 1 << "işlenemeyen en küçük";
        // A joker has 0 points, so a plain search for the smallest card would throw it.
        QTest::newRow("joker kept") << "jk Ks"
                                    << "" << 1 << "işlenemeyen en küçük";
        // 8♠ and 4♠ fit the two ends of the run, so the lower of them goes, at index 2.
        QTest::newRow("everything fits") << "jk 8s 4s"
                                         << "5s 6s 7s" << 2 << "hepsi işler — mecburen";
        QTest::newRow("jokers only") << "jk jk"
                                     << "5s 6s 7s" << 0 << "sadece joker kaldı";
    }
    void choose_discard() {
        QFETCH(QString, hand);
        QFETCH(QString, table);
        QFETCH(int, card);
        QFETCH(QString, reason);
        const auto cards = parse_cards(hand);
        const auto melds = parse_table(table);
        // Both values of opened must give the same card and the same reason.
        for (bool opened : {false, true}) {
            const DiscardChoice choice = AI::choose_discard(cards, melds, opened);
            QCOMPARE(choice.card, cards[static_cast<std::size_t>(card)]);
            QCOMPARE(QString::fromStdString(choice.reason), reason);
        }
    }

    // Hands and tables that no game deals: nothing crashes and nothing is planned from cards
    // that are not there.
    void broken_hands_and_tables() {
        auto hand = parse_cards("7s 7h 7d 2s 2s 3h 3h 4d 4d 5c");
        // The null moves the first 2♠ from index 3 to index 4, which is why hand[4] is the card
        // listed twice below.
        hand.insert(hand.begin() + 3, Card{});
        hand.push_back(hand[4]); // one record twice
        auto melds = parse_table("5s 6s 7s | 9d jk");
        // Meld 0 now holds a null, meld 1 is the intact pair of 9♦ and joker, and meld 2 is empty.
        melds[0].cards.push_back(Card{});
        melds.push_back({});

        // A null beside two sevens does not stand in for the third.
        QCOMPARE(AI::per_points({Card{}, hand[0], hand[1]}), 0);
        QCOMPARE(AI::per_points({hand[4], hand[4]}), 0);
        // Only the sevens count, 7+7+7 = 21; the null and the repeated 2♠ add nothing.
        QCOMPARE(AI::open_potential(hand), 21);
        // Four pairs are there only by counting the twice-listed two twice.
        QVERIFY(!AI::plan_double(hand, 4).ok);
        // The pairs are 2♠, 3♥ and 4♦, the sevens are the group, and 5♣ is left to throw.
        QVERIFY(AI::plan_double(hand, 3).ok);
        QVERIFY(!AI::should_take_discard(hand, Card{}, melds, true));
        QVERIFY(AI::should_take_discard(hand, make_card(2, 10), melds, true)); // the joker pair
        QVERIFY(!AI::should_take_discard(hand, make_card(0, 8), melds, true)); // broken run

        const MeldPlan meld = AI::next_meld(hand, melds);
        QVERIFY(meld.ok);
        // The run with the null in it is passed over and the option lies on the joker pair.
        QCOMPARE(meld.opt, (LayOffOption{1, "bas"}));
        QVERIFY(!AI::next_meld({Card{}, Card{}}, melds).ok);

        // With no card to throw the choice holds a null card and an empty reason, so a caller has
        // to test the card before using it.
        const DiscardChoice none = AI::choose_discard({}, melds, false);
        QVERIFY(!none.card);
        QVERIFY(none.reason.empty());
        QVERIFY(!AI::choose_discard({Card{}}, melds, true).card);
        QCOMPARE(AI::choose_discard({Card{}, hand[0]}, melds, true).card, hand[0]);

        // A hand whose only real cards sit in groups, the rest nulls: nothing left to throw.
        const auto kut = parse_cards("8s 8h 8d");
        // The kut's 24 points pass the barrier of 0, so points are not what refuses. 8♦ listed
        // twice is one record and gives no spare card.
        QVERIFY(!AI::plan_open({kut[0], Card{}, kut[1], kut[2], kut[2]}, 0).ok);
    }
};

// Makes a main function without an application object. The include after it is needed because a
// Q_OBJECT class in a .cpp file has its generated code compiled in the same unit.
QTEST_APPLESS_MAIN(TestAI)
#include "test_ai.moc"
