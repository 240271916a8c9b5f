/*
 * Checks the text, points, colour and order of single cards, then how Rules compares two cards and
 * wraps a list of them. Only the first test is driven by a table; the others build their cards in
 * place.
 */
#include "rules/offline/card.h"
#include "rules/offline/rules.h"

#include <QTest>

using namespace vorta;

class TestCard : public QObject {
    Q_OBJECT
private slots:
    // The order runs from 0 for the two to 12 for the ace, so a ten gives 8.
    void texts_points_and_colour_data() {
        QTest::addColumn<int>("suit");
        QTest::addColumn<int>("rank");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("red");
        QTest::addColumn<int>("order");
        QTest::newRow("ace of spades") << 0 << 1 << "A♠" << 11 << false << 12;
        QTest::newRow("two of hearts") << 1 << 2 << "2♥" << 2 << true << 0;
        QTest::newRow("ten of hearts") << 1 << 10 << "10♥" << 10 << true << 8;
        QTest::newRow("jack of diamonds") << 2 << 11 << "J♦" << 10 << true << 9;
        QTest::newRow("queen of clubs") << 3 << 12 << "Q♣" << 10 << false << 10;
        QTest::newRow("king of clubs") << 3 << 13 << "K♣" << 10 << false << 11;
        // A rank on a joker changes neither text nor points. The order of -1 only fills the
        // column, as the test skips it for jokers.
        QTest::newRow("joker with a rank") << -1 << 7 << "JK★" << 0 << false << -1;
    }
    void texts_points_and_colour() {
        QFETCH(int, suit);
        QFETCH(int, rank);
        QFETCH(QString, text);
        QFETCH(int, points);
        QFETCH(bool, red);
        QFETCH(int, order);
        const CardData card(suit, rank);
        QCOMPARE(QString::fromStdString(card.text()), text);
        QCOMPARE(card.points(), points);
        QCOMPARE(card.is_red(), red);
        QCOMPARE(card.is_joker(), suit == -1);
        if (!card.is_joker()) QCOMPARE(Rules::ord_of(rank), order);
    }

    void default_card_is_the_ace_of_spades() {
        const CardData card;
        QCOMPARE(card.suit, CardData::SPADE);
        QCOMPARE(card.rank, 1);
    }

    void sameness() {
        const Card heart7a = make_card(1, 7), heart7b = make_card(1, 7), spade7 = make_card(0, 7);
        // The second joker carries rank 5, so the check below shows that rank plays no part
        // between jokers.
        const Card joker1 = make_joker(), joker2 = make_card(CardData::JOKER, 5);
        QVERIFY(Rules::is_same(heart7a, heart7b));
        QVERIFY(!Rules::is_same(heart7a, spade7));
        QVERIFY(Rules::is_same(joker1, joker2));
        QVERIFY(!Rules::is_same(joker1, heart7a));
        QVERIFY(!Rules::is_same(heart7a, joker1));
        QVERIFY(!Rules::is_same(heart7a, Card{}));
        // A null card is the same as nothing, not even another null.
        QVERIFY(!Rules::is_same(Card{}, Card{}));
    }

    void wrapping_keeps_the_very_records() {
        QVERIFY(Rules::wrap_cards({}).empty());
        const std::vector<Card> cards{make_card(0, 5), make_joker()};
        auto wraps = Rules::wrap_cards(cards);
        QCOMPARE(wraps.size(), size_t(2));
        QCOMPARE(wraps[0].data.get(), cards[0].get());
        // Written through the original card and read through the wrap: both must point to one
        // record, which a copy would not show.
        cards[0]->rank = 6;
        QCOMPARE(wraps[0].data->rank, 6);
    }
};

QTEST_APPLESS_MAIN(TestCard)
#include "test_card.moc"
