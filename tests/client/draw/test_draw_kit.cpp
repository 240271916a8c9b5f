// The card pictures of the drawing kit: the offline table's records and the online card ids
// reduce to the same faces, so the two tables draw one card alike; what is no card is a blank
// face, a card face down is the back, and the joker wears the look each table asks for.
#include "client/draw/kit.h"
#include "rules/offline/card.h"
#include "rules/online/card_id.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace vorta;
using rules_core::CardFace;

namespace {

// The card covers x 10 to 70 and y 10 to 95 of the 80 by 110 image, so paint that spills over its
// edge also lands in the compared pixels.
const QRectF CARD(10, 10, 60, 85);

struct Drawn {
    QImage image;
    QStringList texts;
};

// Renders one face on a fresh green image and collects the texts that kit::card reports through
// the global observer, in drawing order, so that tests can compare both pixels and strings.
Drawn draw(const CardFace& face, kit::CardLook look = {}) {
    Drawn d{QImage(80, 110, QImage::Format_ARGB32_Premultiplied), {}};
    d.image.fill(Qt::darkGreen);
    kit::text_observer = [&](const QString& text, double, int, const QRectF&, double) {
        d.texts << text;
    };
    QPainter p(&d.image);
    p.setRenderHint(QPainter::Antialiasing);
    kit::card(p, CARD, face, look);
    p.end();
    // The observer holds a reference to the local d, so it is cleared before the return; a later
    // drawing would otherwise write into an object that is gone.
    kit::text_observer = nullptr;
    return d;
}

} // namespace

class TestDrawKit : public QObject {
    Q_OBJECT
private slots:
    // Each row names one card twice: as suit and rank, with ace 1 and king 13, and as an online
    // id. The number after # varies between rows but must not show in the texts.
    void a_card_looks_the_same_on_both_tables_data() {
        QTest::addColumn<int>("suit");
        QTest::addColumn<int>("rank");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("ace of spades") << CardData::SPADE << 1 << "S-A#1" << QStringList{"A", "♠"};
        QTest::newRow("ten of hearts")
            << CardData::HEART << 10 << "H-10#2" << QStringList{"10", "♥"};
        QTest::newRow("queen of diamonds")
            << CardData::DIAMOND << 12 << "D-Q#1" << QStringList{"Q", "♦"};
        QTest::newRow("two of clubs") << CardData::CLUB << 2 << "C-2#1" << QStringList{"2", "♣"};
        QTest::newRow("king of clubs") << CardData::CLUB << 13 << "C-K#2" << QStringList{"K", "♣"};
    }
    void a_card_looks_the_same_on_both_tables() {
        QFETCH(int, suit);
        QFETCH(int, rank);
        QFETCH(QString, id);
        QFETCH(QStringList, texts);
        const CardData record(suit, rank);
        const Drawn offline = draw(card_face(&record));
        // The online look differs only in how it shows a joker, so it must leave these ordinary
        // cards unchanged.
        const Drawn online =
            draw(online_rules::parse_card(id.toStdString()), {true, kit::JokerLook::RankText});
        QCOMPARE(offline.texts, texts);
        QCOMPARE(online.texts, texts);
        QCOMPARE(offline.image, online.image);
        // Without this check, two equally blank pictures would pass the image comparison.
        QVERIFY(offline.image != draw(CardFace{}).image);
    }

    void what_is_no_card_is_a_blank_face_and_face_down_is_the_back() {
        const Drawn blank = draw(CardFace{});
        QVERIFY(blank.texts.isEmpty());
        QCOMPARE(draw(online_rules::parse_card("Z-Z")).image, blank.image);
        QCOMPARE(draw(card_face(nullptr)).image, blank.image);
        // Rank 14 lies one past the king, so the record must reduce to the blank face.
        const CardData malformed(CardData::HEART, 14);
        QCOMPARE(draw(card_face(&malformed)).image, blank.image);

        const Drawn back = draw(CardFace{}, {false, kit::JokerLook::Star});
        QVERIFY(back.image != blank.image);
        // Face down, neither the card nor the joker look may change a pixel, as that would give
        // the card away.
        QCOMPARE(draw(CardFace::real(1, 8), {false, kit::JokerLook::Star}).image, back.image);
        QCOMPARE(draw(CardFace::joker(), {false, kit::JokerLook::RankText}).image, back.image);
    }

    void the_joker_wears_the_look_asked_for() {
        const CardData joker(CardData::JOKER, 0);
        // The copy number in the id is dropped, so the second joker equals the record's face.
        QCOMPARE(card_face(&joker), online_rules::parse_card("JOKER#2"));
        const Drawn star = draw(CardFace::joker());
        const Drawn letters = draw(CardFace::joker(), {true, kit::JokerLook::RankText});
        QCOMPARE(star.texts, QStringList{"★"});
        QCOMPARE(letters.texts, QStringList{"JKR"});
        QVERIFY(star.image != letters.image);
    }
};

QTEST_MAIN(TestDrawKit)
#include "test_draw_kit.moc"
