/*
 * Exercises the functions that read a card id, written as suit, dash, rank and an optional copy
 * tag after "#". A data table holds ids with the expected result of each lookup, and one method
 * runs an id through the whole set of lookups so that they must agree with each other. Malformed
 * ids belong to the contract: they yield -1, zero points or a "?" symbol rather than a failure.
 * Further methods cover very long text, the order and points of the ranks, and when two ids count
 * as the same face.
 */
#include "rules/online/card_id.h"

#include <QTest>

using namespace vorta::online_rules;

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

class TestCardId : public QObject {
    Q_OBJECT
private slots:
    // Orders run from 0 for the two to 12 for the ace, so a ten is 8. Suit indexes follow S, H, D,
    // C as 0 to 3. Both fall back to -1 when the id is not a valid real card, even if one half of
    // it is readable: "S-11#1" still reports suit "S" and its symbol.
    void lookups_data() {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("joker");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("sym");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("suit");
        QTest::addColumn<int>("ord");
        QTest::addColumn<int>("suit_idx");
        QTest::newRow("ten of hearts") << QByteArray("H-10#1") << true << false << "10"
                                       << "♥" << true << "H" << 8 << 1;
        QTest::newRow("two of spades") << QByteArray("S-2#b") << true << false << "2"
                                       << "♠" << false << "S" << 0 << 0;
        QTest::newRow("ace of diamonds") << QByteArray("D-A#0") << true << false << "A"
                                         << "♦" << true << "D" << 12 << 2;
        QTest::newRow("king of clubs") << QByteArray("C-K#2") << true << false << "K"
                                       << "♣" << false << "C" << 11 << 3;
        QTest::newRow("face without tag") << QByteArray("C-J") << true << false << "J"
                                          << "♣" << false << "C" << 9 << 3;
        QTest::newRow("tag with dashes") << QByteArray("H-Q#a-b-c") << true << false << "Q"
                                         << "♥" << true << "H" << 10 << 1;
        QTest::newRow("joker") << QByteArray("JOKER#1") << true << true << "JKR"
                               << "" << false << "" << -1 << -1;
        // The prefix "JOKER" decides alone, so the suit and rank after it are ignored. The match
        // is case-sensitive, as the row for "joker#1" shows.
        QTest::newRow("joker read no further") << QByteArray("JOKER-H-5#1") << true << true << "JKR"
                                               << "" << false << "" << -1 << -1;
        QTest::newRow("empty") << QByteArray("") << false << false << ""
                               << "?" << false << "" << -1 << -1;
        QTest::newRow("lower-case joker") << QByteArray("joker#1") << false << false << ""
                                          << "?" << false << "joker" << -1 << -1;
        QTest::newRow("unknown suit") << QByteArray("X-5#1") << false << false << "5"
                                      << "?" << false << "X" << -1 << -1;
        QTest::newRow("rank one") << QByteArray("S-1#1") << false << false << "1"
                                  << "♠" << false << "S" << -1 << -1;
        QTest::newRow("rank eleven") << QByteArray("S-11#1") << false << false << "11"
                                     << "♠" << false << "S" << -1 << -1;
        QTest::newRow("leading zero") << QByteArray("S-07#1") << false << false << "07"
                                      << "♠" << false << "S" << -1 << -1;
        QTest::newRow("third piece") << QByteArray("S-10-x#1") << false << false << "10"
                                     << "♠" << false << "S" << -1 << -1;
        QTest::newRow("dash only") << QByteArray("-") << false << false << ""
                                   << "?" << false << "" << -1 << -1;
        // The tag is cut off before the dash is looked for: "H#-5" leaves just "H", a suit without
        // a rank.
        QTest::newRow("tag before dash") << QByteArray("H#-5") << false << false << ""
                                         << "♥" << true << "H" << -1 << -1;
        // Both sides of the text comparisons are decoded from UTF-8, so replacement characters are
        // compared here, not the raw bytes.
        QTest::newRow("invalid utf-8")
            << QByteArray("\xff\xfe-\x80#\xc3") << false << false << "\x80"
            << "?" << false << "\xff\xfe" << -1 << -1;
        // The explicit lengths carry the nul into the id and into the expected rank; without them
        // both literals would end at "5" and the id would be a valid card.
        QTest::newRow("embedded nul")
            << QByteArray("H-5\0#1", 6) << false << false << QString::fromUtf8("5\0", 2) << "♥"
            << true << "H" << -1 << -1;
    }
    void lookups() {
        QFETCH(QByteArray, id);
        QFETCH(bool, valid);
        QFETCH(bool, joker);
        QFETCH(QString, rank);
        QFETCH(QString, sym);
        QFETCH(bool, red);
        QFETCH(QString, suit);
        QFETCH(int, ord);
        QFETCH(int, suit_idx);
        // Built from pointer and size, since the ids may contain a nul and the view must cover the
        // bytes after it.
        const std::string_view text(id.constData(), static_cast<std::size_t>(id.size()));
        const auto info = _cinfo(text);
        QCOMPARE(info.valid, valid);
        QCOMPARE(info.joker, joker);
        QCOMPARE(_is_joker(text), joker);
        QCOMPARE(parse_card(text).is_joker(), joker);
        QCOMPARE(parse_card(text).is_real(), valid && !joker);
        QCOMPARE(q(_rank_text(text)), rank);
        QCOMPARE(q(_suit_sym(text)), sym);
        QCOMPARE(_is_red(text), red);
        QCOMPARE(q(_suit_of(text)), suit);
        QCOMPARE(_card_ord2(text), ord);
        QCOMPARE(_suit_idx(text), suit_idx);
        // For a joker the expected rank "JKR" is what _rank_text gives; the rank field of the
        // parsed info is left unchecked there.
        if (!joker) QCOMPARE(q(info.rank), rank);
    }

    void huge_text_is_no_card() {
        // 1 << 20 is 1048576 digits, far beyond what an integer could hold, so the rank must be
        // refused without a numeric overflow passing for a real order.
        const std::string huge = "H-" + std::string(1 << 20, '5') + "#1";
        QVERIFY(!_cinfo(huge).valid);
        QCOMPARE(_card_ord2(huge), -1);
        QCOMPARE(_pts_unit(_rank_text(huge)), 0);
        const std::string huge_joker = "JOKER" + std::string(1 << 20, 'x');
        QVERIFY(_is_joker(huge_joker));
    }

    void rank_order_and_points_data() {
        QTest::addColumn<QString>("rank");
        QTest::addColumn<int>("ord");
        QTest::addColumn<int>("points");
        QTest::newRow("2") << "2" << 0 << 2;
        QTest::newRow("7") << "7" << 5 << 7;
        QTest::newRow("10") << "10" << 8 << 10;
        QTest::newRow("J") << "J" << 9 << 10;
        QTest::newRow("Q") << "Q" << 10 << 10;
        QTest::newRow("K") << "K" << 11 << 10;
        QTest::newRow("A") << "A" << 12 << 11;
        QTest::newRow("joker text") << "JKR" << -1 << 0;
        QTest::newRow("1") << "1" << -1 << 0;
        QTest::newRow("empty") << "" << -1 << 0;
    }
    void rank_order_and_points() {
        QFETCH(QString, rank);
        QFETCH(int, ord);
        QFETCH(int, points);
        const auto text = rank.toStdString();
        QCOMPARE(_ord_of(text), ord);
        QCOMPARE(_pts_unit(text), points);
        // Points reached through the order must match those read from the text. Order -1 gives 0,
        // which covers the rows without a rank.
        QCOMPARE(_pts_ord(ord), points);
    }

    void points_outside_the_orders_are_zero() {
        QCOMPARE(_pts_ord(-1), 0);
        // The ace is order 12, so 13 is the first value past the end.
        QCOMPARE(_pts_ord(13), 0);
        QCOMPARE(_pts_ord(1000000), 0);
    }

    // The copy tag does not matter for real cards, yet two jokers or two unknown ids do not share
    // a face even when their text before "#" is equal.
    void identical_cards_share_a_face() {
        QVERIFY(same_face("H-7#1", "H-7#2"));
        QVERIFY(!same_face("H-7#1", "D-7#1"));
        QVERIFY(!same_face("JOKER#1", "JOKER#2"));
        QVERIFY(!same_face("X-7#1", "X-7#2"));
        // face_text takes the suit index and then the order: order 5 is the seven, because the two
        // is 0. An index one past either range gives an empty text.
        QCOMPARE(q(face_text(1, 5)), QString("H-7"));
        QCOMPARE(q(face_text(3, 8)), QString("C-10"));
        QCOMPARE(q(face_text(4, 0)), QString());
        QCOMPARE(q(face_text(0, 13)), QString());
    }
};

// Runs the slots without creating an application object. The moc file is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestCardId)
#include "test_card_id.moc"
