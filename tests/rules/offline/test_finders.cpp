/*
 * Checks how Rules finds groups and pairs in a hand and how it judges an opening with doubles.
 * Hands are written in card notation, and the finders run on wraps, on bare cards and on pointers
 * to a view type made for the test, with the results compared as text or by pointer. The doubles
 * test skips the finders and builds its group list from sizes alone, so that counting, verdict and
 * message can be checked apart from any cards.
 */
#include "card_notation.h"
#include "rules/offline/rules.h"

#include <QTest>
#include <set>

using namespace vorta;
using namespace vorta::test;

namespace {

// Has its card in data, as CardWrap does, so the finders can work on pointers to it. Pointer
// equality then shows which view came back, even when two views show equal cards.
struct FakeView {
    int slot = 0;
    Card data;
};

QString text_of(const std::vector<std::vector<CardWrap>>& groups) {
    std::vector<std::vector<Card>> cards;
    for (const auto& g : groups) {
        cards.emplace_back();
        for (const CardWrap& w : g)
            cards.back().push_back(w.data);
    }
    // The qualified name is needed: inside this namespace the overload being defined hides those
    // of vorta::test.
    return vorta::test::text_of(cards);
}

// "2 2 x3" -> groups of two, two and an invalid three.
std::vector<GroupInfo> parse_groups(const QString& text) {
    std::vector<GroupInfo> out;
    int row = 0;
    for (QString token : text.split(' ', Qt::SkipEmptyParts)) {
        const bool valid = !token.startsWith('x');
        // The mark has to go before the number is read, since "x3" as a whole would convert to 0.
        if (!valid) token.remove(0, 1);
        // The size is stored as a span from 0 to size - 1, so a token "3" becomes 0 to 2. Each
        // group gets a row of its own.
        out.push_back({row++, 0, token.toInt() - 1, valid, "", 0});
    }
    return out;
}

// Every group member is an item given, and no item is in two groups.
template <class Item>
bool groups_hold_given_items(const std::vector<std::vector<Item>>& groups,
                             const std::vector<Item>& items) {
    // One set serves all groups, so a repeat within a group is caught as well as one across two
    // groups.
    std::set<Item> seen;
    for (const auto& g : groups)
        for (const Item& i : g) {
            if (std::find(items.begin(), items.end(), i) == items.end()) return false;
            if (!seen.insert(i).second) return false;
        }
    return true;
}

} // namespace

// Lets PairPerCount be a column type for addColumn and QFETCH. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(vorta::PairPerCount)

class TestFinders : public QObject {
    Q_OBJECT
private slots:
    // Groups come in a fixed order: kuts, then runs, then two cards with a joker. Cards used by an
    // earlier kind are gone for the later ones, so the order decides what is found, not just how
    // it is listed.
    void find_pers_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("groups");
        // The kut takes 7♠, and 8♠ 9♠ alone make no run.
        QTest::newRow("kut first gives up the run") << "7s 7h 7d 7c 8s 9s"
                                                    << "7♠ 7♥ 7♦ 7♣";
        QTest::newRow("longest run first") << "4h 5h 6h 9h 10h Jh Qh"
                                           << "9♥ 10♥ J♥ Q♥ | 4♥ 5♥ 6♥";
        QTest::newRow("ace only high") << "Qc Kc Ac 2c"
                                       << "Q♣ K♣ A♣";
        QTest::newRow("joker with a same-rank pair") << "5s 5h jk 8d"
                                                     << "5♠ 5♥ JK★";
        QTest::newRow("joker with neighbours") << "5s 6s jk"
                                               << "5♠ 6♠ JK★";
        QTest::newRow("neighbours lower first") << "6s 5s jk"
                                                << "5♠ 6♠ JK★";
        QTest::newRow("joker with king and ace") << "As Ks jk"
                                                 << "K♠ A♠ JK★";
        // A joker joins two neighbours or two cards of one rank, but does not stand between 5 and
        // 7.
        QTest::newRow("joker fills no gap") << "5s 7s jk"
                                            << "";
        QTest::newRow("joker with twin cards") << "5s 5s jk"
                                               << "";
        // A kut takes one card of each suit, so the second 5♠ is left over.
        QTest::newRow("second copy stays") << "5s 5s 5h 5d"
                                           << "5♠ 5♥ 5♦";
        QTest::newRow("ranks by first appearance") << "8h 7s 8s 7h 8d 7d"
                                                   << "8♥ 8♠ 8♦ | 7♠ 7♥ 7♦";
        QTest::newRow("repeated rank dropped from a run") << "5s 6s 6s 7s"
                                                          << "5♠ 6♠ 7♠";
        // Longest first holds within one suit. Across suits the first seen leads, so three hearts
        // come before four spades.
        QTest::newRow("suits by first appearance") << "5h 6h 7h 2s 3s 4s 5s"
                                                   << "5♥ 6♥ 7♥ | 2♠ 3♠ 4♠ 5♠";
        QTest::newRow("equal stretches lowest first") << "8s 7s 6s 4s 3s 2s"
                                                      << "2♠ 3♠ 4♠ | 6♠ 7♠ 8♠";
        QTest::newRow("kuts then runs then triples") << "jk 9c 9d 2h 3h 4h 7s 7c 7d"
                                                     << "7♠ 7♣ 7♦ | 2♥ 3♥ 4♥ | 9♣ 9♦ JK★";
        // Pairs of one rank are served before neighbours, although 5♠ 6♠ come earlier in the hand.
        QTest::newRow("same rank before neighbours") << "jk 5s 6s jk 9h 9c"
                                                     << "9♥ 9♣ JK★ | 5♠ 6♠ JK★";
        QTest::newRow("jokers join no group of three") << "5s 6s 7s jk jk"
                                                       << "5♠ 6♠ 7♠";
        QTest::newRow("jokers only") << "jk jk"
                                     << "";
        QTest::newRow("one card") << "5s"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        // The twos take 2♠, so the spade run starts at the three. One joker completes 3♥ 4♥ and
        // the other finds no partners.
        QTest::newRow("twenty cards")
            << "2s 3s 4s 5s 6s 7s 8s 9s 10s Js Qs Ks As 2h 3h 4h 2d 2c jk jk"
            << "2♠ 2♥ 2♦ 2♣ | 3♠ 4♠ 5♠ 6♠ 7♠ 8♠ 9♠ 10♠ J♠ Q♠ K♠ A♠ | 3♥ 4♥ JK★";
    }
    // Wraps and bare cards must give the same groups, so both forms are checked against one
    // expected text.
    void find_pers() {
        QFETCH(QString, hand);
        QFETCH(QString, groups);
        const auto cards = parse_cards(hand);
        QCOMPARE(text_of(Rules::find_pers(Rules::wrap_cards(cards))), groups);
        QCOMPARE(vorta::test::text_of(Rules::find_pers(cards)), groups);
    }

    // Twins, equal in suit and rank, are paired first. Each joker then takes the first card still
    // single, and two jokers make no pair.
    void find_pairs_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("pairs");
        QTest::newRow("twins then joker") << "5s 9d 5s jk"
                                          << "5♠ 5♠ | 9♦ JK★";
        // The joker comes first in the hand but waits for the threes to pair up, then takes A♥.
        QTest::newRow("joker to the first card left") << "jk Ah 3c 3c"
                                                      << "3♣ 3♣ | A♥ JK★";
        QTest::newRow("third copy stays") << "5s 5s 5s"
                                          << "5♠ 5♠";
        QTest::newRow("two suits are no pair") << "5s 5h"
                                               << "";
        QTest::newRow("one card for two jokers") << "5s jk jk"
                                                 << "5♠ JK★";
        QTest::newRow("jokers only") << "jk jk"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void find_pairs() {
        QFETCH(QString, hand);
        QFETCH(QString, pairs);
        const auto items = Rules::wrap_cards(parse_cards(hand));
        QCOMPARE(text_of(Rules::find_pairs(items)), pairs);
    }

    // The finders hand back the very views given, each at most once; views without a card,
    // absent views and a record shown by two views take part in nothing beyond one group.
    void finders_keep_the_items_given() {
        const auto cards = parse_cards("5s 6s 5s 7s jk 9d 9d");
        std::vector<FakeView> views;
        for (const Card& c : cards)
            views.push_back({int(views.size()), c});
        // Pointers are taken only after the views are complete, because a push_back that
        // reallocates would leave them dangling.
        std::vector<FakeView*> items;
        for (FakeView& v : views)
            items.push_back(&v);

        const auto pers = Rules::find_pers(items);
        QCOMPARE(pers.size(), size_t(1));
        // The first 5♠ joins the run and its twin at index 2 stays out.
        QCOMPARE(pers[0], (std::vector<FakeView*>{items[0], items[1], items[3]}));
        const auto pairs = Rules::find_pairs(items);
        // find_pairs starts from the full list, not from what find_pers left, so 5♠ and 6♠ turn up
        // here again: two fives, two nines, and 6♠ with the joker.
        QCOMPARE(pairs.size(), size_t(3));
        QCOMPARE(pairs[0], (std::vector<FakeView*>{items[0], items[2]}));
        QCOMPARE(pairs[2], (std::vector<FakeView*>{items[1], items[4]}));

        FakeView empty{99, Card{}};
        // A second view of the very record behind items[0], unlike items[2], which shows another
        // 5♠.
        FakeView again{98, cards[0]};
        std::vector<FakeView*> odd{nullptr, &empty, items[0], &again, items[4], nullptr};
        QVERIFY(Rules::find_pers(odd).empty());
        const auto odd_pairs = Rules::find_pairs(odd);
        // One record seen through two views is no pair, so the joker goes to the first view and
        // the second stays out.
        QCOMPARE(odd_pairs, (std::vector<std::vector<FakeView*>>{{items[0], items[4]}}));
        for (const auto& list : {odd, items}) {
            QVERIFY(groups_hold_given_items(Rules::find_pers(list), list));
            QVERIFY(groups_hold_given_items(Rules::find_pairs(list), list));
        }
    }

    // With exactly the needed pairs, one group of three or four is required as well; five pairs do
    // without it when four are needed. The last field of the count is set when a group is longer
    // than four.
    void doubles_data() {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<int>("need");
        QTest::addColumn<PairPerCount>("count");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("desc");
        QTest::newRow("four pairs alone") << "2 2 2 2" << 4 << PairPerCount{4, 0, false} << false
                                          << "ÇİFTE: 4 çift + 0 per — 3lü/4lü per gerek";
        QTest::newRow("four pairs and a run") << "2 3 2 2 2" << 4 << PairPerCount{4, 1, false}
                                              << true << "ÇİFTE: 4 çift + 1 per — AÇABİLİR";
        QTest::newRow("five pairs alone") << "2 2 2 2 2" << 4 << PairPerCount{5, 0, false} << true
                                          << "ÇİFTE: 5 çift + 0 per — AÇABİLİR";
        QTest::newRow("four pairs and a long run")
            << "2 2 2 2 5" << 4 << PairPerCount{4, 1, true} << false
            << "ÇİFTE: 4 çift + 1 per — per 3 ya da 4 kart olmalı";
        QTest::newRow("four pairs and two kuts")
            << "2 2 2 2 3 4" << 4 << PairPerCount{4, 2, false} << false
            << "ÇİFTE: 4 çift + 2 per — tek per olmalı";
        QTest::newRow("three pairs") << "2 2 2" << 4 << PairPerCount{3, 0, false} << false
                                     << "ÇİFTE: 3 çift + 0 per — 4 çift gerek";
        QTest::newRow("five pairs when six are needed")
            << "2 2 2 2 2 3" << 6 << PairPerCount{5, 1, false} << false
            << "ÇİFTE: 5 çift + 1 per — 6 çift gerek";
        QTest::newRow("five needed with a kut") << "2 2 2 2 2 4" << 5 << PairPerCount{5, 1, false}
                                                << true << "ÇİFTE: 5 çift + 1 per — AÇABİLİR";
        QTest::newRow("invalid groups do not count")
            << "2 2 2 2 x3 x2" << 4 << PairPerCount{4, 0, false} << false
            << "ÇİFTE: 4 çift + 0 per — 3lü/4lü per gerek";
        // Here the group of six and the second group are wrong too, but the message names the
        // missing pairs first.
        QTest::newRow("too few pairs comes first")
            << "2 6 3" << 4 << PairPerCount{1, 2, true} << false
            << "ÇİFTE: 1 çift + 2 per — 4 çift gerek";
        QTest::newRow("nothing") << "" << 4 << PairPerCount{} << false
                                 << "ÇİFTE: 0 çift + 0 per — 4 çift gerek";
    }
    // Count, verdict and message come from separate calls on the same groups, so a row fails if
    // they drift apart.
    void doubles() {
        QFETCH(QString, groups);
        QFETCH(int, need);
        QFETCH(PairPerCount, count);
        QFETCH(bool, ok);
        QFETCH(QString, desc);
        const auto info = parse_groups(groups);
        QCOMPARE(Rules::count_pairs_pers(info), count);
        QCOMPARE(Rules::double_ok(info, need), ok);
        QCOMPARE(QString::fromStdString(Rules::double_desc(info, need)), desc);
    }
};

QTEST_APPLESS_MAIN(TestFinders)
#include "test_finders.moc"
