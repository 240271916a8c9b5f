/*
 * Checks what the table rules do with melds: which kind they are, in what order a run is laid,
 * where a further card may go, and which hand cards buy the jokers back. The steps lean on each
 * other: meld_kind decides whether the tests call sort_run, sort_run puts each joker at the place
 * it stands for, and can_meld and joker_swap must read the jokers in the same way. Places count
 * from the two at 0 up to the ace at 12. Results are compared as text where the layout matters and
 * as cards where the very record matters.
 */
#include "card_notation.h"
#include "rules/offline/per_check.h"
#include "rules/offline/rules.h"

#include <QTest>

using namespace vorta;
using namespace vorta::test;

namespace {

// "5s 6s 7s | 7h jk" -> two table melds.
std::vector<TableMeld> parse_table(const QString& text) {
    std::vector<TableMeld> melds;
    // Empty parts are dropped, so an empty text means no melds at all and not one empty meld. The
    // spaces around the bar stay in the part and are left to parse_cards.
    for (const QString& part : text.split('|', Qt::SkipEmptyParts))
        melds.push_back({0, parse_cards(part), false});
    return melds;
}

// Options as "0bas 1son".
QString text_of(const std::vector<LayOffOption>& options) {
    QStringList parts;
    // The order of the options is kept, so comparing the text also pins down the order in which
    // can_meld lists them.
    for (const LayOffOption& o : options)
        parts << QString::number(o.meld) + QString::fromStdString(o.pos);
    return parts.join(' ');
}

// Twelve real clubs from the three to the ace leave only the two open, so the joker must be the
// two. All thirteen places are then taken and neither end can grow.
const char* kFullClubs = "3c 4c 5c 6c 7c 8c 9c 10c Jc Qc Kc Ac jk";

} // namespace

class TestTable : public QObject {
    Q_OBJECT
private slots:
    void kind_and_suit_data() {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("suit");
        QTest::newRow("kut") << "7s 7h 7d"
                             << "kut" << 0;
        // Two copies of one card are kut here, while the checker names the same pair ÇiftliEş.
        // Code that branches on the kind must not take kut to mean three cards or more.
        QTest::newRow("identical pair") << "9d 9d"
                                        << "kut" << 2;
        QTest::newRow("joker pair") << "jk 9d"
                                    << "belirsiz" << 2;
        // A single real card does not settle the kind, even though the checker reads such a group
        // as a küt. The suit is still known from that card.
        QTest::newRow("one card two jokers") << "7h jk jk"
                                             << "belirsiz" << 1;
        QTest::newRow("run") << "jk 5c 6c"
                             << "run" << 3;
        // The suit comes from the first real card even when the cards do not belong together. Only
        // a list without a real card gives -1.
        QTest::newRow("neither rank nor suit") << "5s 7h"
                                               << "belirsiz" << 0;
        QTest::newRow("jokers only") << "jk jk"
                                     << "belirsiz" << -1;
        QTest::newRow("empty") << ""
                               << "belirsiz" << -1;
    }
    void kind_and_suit() {
        QFETCH(QString, cards);
        QFETCH(QString, kind);
        QFETCH(int, suit);
        const auto list = parse_cards(cards);
        QCOMPARE(QString::fromStdString(Rules::meld_kind(list)), kind);
        QCOMPARE(Rules::run_suit(list), suit);
    }

    // A run lies in positional order: each joker at the place the checker gives it, so that the
    // table shows the run the checker reads.
    void run_order_data() {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QString>("laid");
        // front and back are the free places just outside the run, not its own ends: 5 6 7 fill
        // places 3 to 5, so the answers are 2 and 6.
        QTest::addColumn<int>("front");
        QTest::addColumn<int>("back");
        QTest::newRow("shuffled") << "7s 5s 6s"
                                  << "5♠ 6♠ 7♠" << 2 << 6;
        QTest::newRow("spare joker above") << "jk 6s 7s"
                                           << "6♠ 7♠ JK★" << 3 << 7;
        QTest::newRow("gap joker") << "5s 7s jk"
                                   << "5♠ JK★ 7♠" << 2 << 6;
        QTest::newRow("gap joker from a doubles pair") << "7d 9d jk"
                                                       << "7♦ JK★ 9♦" << 4 << 8;
        QTest::newRow("no room above the ace") << "Ks As jk"
                                               << "JK★ K♠ A♠" << 9 << 13;
        QTest::newRow("up to the ace") << "Qs Ks As"
                                       << "Q♠ K♠ A♠" << 9 << 13;
        // The queen is at 10 and the ace at 12, so one joker is the king at 11. Nothing lies above
        // the ace, so the other becomes the jack at 9. The run fills 9 to 12, which gives 8 and
        // 13.
        QTest::newRow("gap and below") << "As jk Qs jk"
                                       << "JK★ Q♠ JK★ A♠" << 8 << 13;
        // Here -1 and 13 mean that there is no room: cards have places 0 to 12, so none can match
        // either end.
        QTest::newRow("thirteen with the joker as two")
            << kFullClubs << "JK★ 3♣ 4♣ 5♣ 6♣ 7♣ 8♣ 9♣ 10♣ J♣ Q♣ K♣ A♣" << -1 << 13;
        QTest::newRow("full run") << "As Ks Qs Js 10s 9s 8s 7s 6s 5s 4s 3s 2s"
                                  << "2♠ 3♠ 4♠ 5♠ 6♠ 7♠ 8♠ 9♠ 10♠ J♠ Q♠ K♠ A♠" << -1 << 13;
        // Cards that are no run keep the plain order and have no places.
        QTest::newRow("two suits") << "7s jk 5h 6s"
                                   << "5♥ 6♠ 7♠ JK★" << -99 << -99;
        // Such lists are laid by rising rank with the jokers last. The value -99 keeps "not a run"
        // apart from the -1 of a run that already starts at the two.
        QTest::newRow("rank twice") << "6s 5s 6s"
                                    << "5♠ 6♠ 6♠" << -99 << -99;
        QTest::newRow("kut") << "7s 7h 7d"
                             << "7♠ 7♥ 7♦" << -99 << -99;
        QTest::newRow("jokers only") << "jk jk"
                                     << "JK★ JK★" << -99 << -99;
        // One real card is no run, however its jokers could lie.
        QTest::newRow("ace and a joker") << "As jk"
                                         << "A♠ JK★" << -99 << -99;
        // The jokers could make this Q K A, but with one real card the checker prefers a küt.
        // Laying it as a run would show something other than what is scored.
        QTest::newRow("king between jokers") << "jk Kc jk"
                                             << "K♣ JK★ JK★" << -99 << -99;
        QTest::newRow("empty") << ""
                               << "" << -99 << -99;
    }
    void run_order() {
        QFETCH(QString, cards);
        QFETCH(QString, laid);
        QFETCH(int, front);
        QFETCH(int, back);
        auto list = parse_cards(cards);
        QCOMPARE(Rules::run_front_ord(list), front);
        QCOMPARE(Rules::run_back_ord(list), back);
        Rules::sort_run(list);
        QCOMPARE(text_of(list), laid);
        // The places do not depend on how the run lies.
        QCOMPARE(Rules::run_front_ord(list), front);
        QCOMPARE(Rules::run_back_ord(list), back);
        // Sorting a laid run again must change nothing, because a meld is sorted anew after each
        // card that joins it.
        auto again = list;
        Rules::sort_run(again);
        QCOMPARE(again, list);
    }
    void run_order_keeps_the_jokers_order() {
        const auto cards = parse_cards("jk Js jk Ks As");
        auto list = cards;
        Rules::sort_run(list); // 10 J Q K A: the first joker is the ten, the second the queen
        QCOMPARE(list, pick(cards, {0, 1, 2, 3, 4}));
        // The same cards with the jokers listed the other way round. Record 2 now comes first and
        // takes the lower place, the ten, and record 0 becomes the queen. Both jokers print alike,
        // so the cards are compared and not their text.
        list = pick(cards, {2, 3, 0, 1, 4});
        Rules::sort_run(list);
        QCOMPARE(list, pick(cards, {2, 1, 0, 3, 4}));
    }
    void run_order_leaves_a_list_with_a_null_alone() {
        auto list = parse_cards("7s 5s");
        // The seven stands before the five, so any sorting done in spite of the null would show.
        list.insert(list.begin() + 1, Card{});
        const auto before = list;
        Rules::sort_run(list);
        QCOMPARE(list, before);
        QCOMPARE(Rules::run_front_ord(list), -99);
        QCOMPARE(QString::fromStdString(Rules::meld_kind(list)), QStringLiteral("belirsiz"));
    }

    void lay_off_places_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("card");
        // An option is the index of the meld and the end to use: bas inserts the card in front,
        // son appends it. An empty text means that the card fits nowhere.
        QTest::addColumn<QString>("options");
        QTest::newRow("run takes below") << "5s 6s 7s"
                                         << "4s"
                                         << "0bas";
        QTest::newRow("run takes above") << "5s 6s 7s"
                                         << "8s"
                                         << "0son";
        QTest::newRow("run refuses other suit") << "5s 6s 7s"
                                                << "8h"
                                                << "";
        QTest::newRow("run refuses a held rank") << "5s 6s 7s"
                                                 << "6s"
                                                 << "";
        QTest::newRow("joker at both ends") << "5s 6s 7s"
                                            << "jk"
                                            << "0bas 0son";
        QTest::newRow("nothing past the ace") << "Qs Ks As"
                                              << "Js"
                                              << "0bas";
        QTest::newRow("joker only below the ace") << "Qs Ks As"
                                                  << "jk"
                                                  << "0bas";
        // The joker counts as the eight, so the run is 6 7 8. The five and the nine are its
        // neighbours, and a real eight finds its place taken.
        QTest::newRow("spare joker as the eight: five") << "6s 7s jk"
                                                        << "5s"
                                                        << "0bas";
        QTest::newRow("spare joker as the eight: nine") << "6s 7s jk"
                                                        << "9s"
                                                        << "0son";
        QTest::newRow("spare joker as the eight: eight") << "6s 7s jk"
                                                         << "8s"
                                                         << "";
        QTest::newRow("gap joker: below") << "5s jk 7s"
                                          << "4s"
                                          << "0bas";
        QTest::newRow("gap joker: above") << "5s jk 7s"
                                          << "8s"
                                          << "0son";
        // The joker is bound to the gap at six. A nine would also need an eight, and no joker is
        // left to stand for it.
        QTest::newRow("gap joker: not a place higher") << "5s jk 7s"
                                                       << "9s"
                                                       << "";
        QTest::newRow("gap joker: not the gap") << "5s jk 7s"
                                                << "6s"
                                                << "";
        QTest::newRow("joker queen: the jack") << "Ks As jk"
                                               << "Js"
                                               << "0bas";
        // The joker holds the queen's place, so the real queen cannot be laid beside it. It can
        // only replace the joker, which is what joker_swap is for.
        QTest::newRow("joker queen: not the queen") << "Ks As jk"
                                                    << "Qs"
                                                    << "";
        QTest::newRow("joker queen: joker below only") << "Ks As jk"
                                                       << "jk"
                                                       << "0bas";
        QTest::newRow("thirteen cards: no two") << kFullClubs << "2c"
                                                << "";
        QTest::newRow("thirteen cards: no joker") << kFullClubs << "jk"
                                                  << "";
        QTest::newRow("kut takes the missing suit") << "7s 7h 7d"
                                                    << "7c"
                                                    << "0son";
        QTest::newRow("kut takes a joker") << "7s 7h 7d"
                                           << "jk"
                                           << "0son";
        QTest::newRow("kut refuses a held suit") << "7s 7h 7d"
                                                 << "7s"
                                                 << "";
        QTest::newRow("full kut takes nothing") << "7s 7h 7d 7c"
                                                << "jk"
                                                << "";
        QTest::newRow("kut with joker takes a suit") << "7s 7h jk"
                                                     << "7d"
                                                     << "0son";
        QTest::newRow("kut with joker takes a joker") << "7s 7h jk"
                                                      << "jk"
                                                      << "0son";
        // A pair of identical cards is closed: with a suit and a rank both held twice, no third
        // card, not even a joker, can turn it into a küt or a run.
        QTest::newRow("identical pair: a third suit") << "9d 9d"
                                                      << "9c"
                                                      << "";
        QTest::newRow("identical pair: a neighbour") << "9d 9d"
                                                     << "10d"
                                                     << "";
        QTest::newRow("identical pair: a joker") << "9d 9d"
                                                 << "jk"
                                                 << "";
        QTest::newRow("joker pair becomes kut") << "9d jk"
                                                << "9c"
                                                << "0bas";
        // A joker pair offers only the front, even for a card that ranks higher. That is enough,
        // since the group becomes a run and sort_run then lays it as 9 10 and the joker as jack.
        QTest::newRow("joker pair becomes run above") << "9d jk"
                                                      << "10d"
                                                      << "0bas";
        QTest::newRow("joker pair becomes run with a gap") << "9d jk"
                                                           << "7d"
                                                           << "0bas";
        QTest::newRow("joker pair refuses its own card") << "9d jk"
                                                         << "9d"
                                                         << "";
        // From 5 to 9 three places are open, 6, 7 and 8, and one joker cannot fill them. The seven
        // above works because it leaves only the eight.
        QTest::newRow("joker pair refuses far cards") << "9d jk"
                                                      << "5d"
                                                      << "";
        // The joker fits both ends of the run, the one free suit of the küt, and the joker pair,
        // where 7h with two jokers reads as a küt. Options follow the order of the melds, bas
        // before son.
        QTest::newRow("every meld in order") << "5s 6s 7s | 8h 8c 8d | jk 7h"
                                             << "jk"
                                             << "0bas 0son 1son 2bas";
        // The eight of spades continues the run and is the suit the küt lacks. The pair with 7h
        // refuses it, as it shares neither rank nor suit.
        QTest::newRow("several melds take one card") << "5s 6s 7s | 8h 8c 8d | 7h jk"
                                                     << "8s"
                                                     << "0son 1son";
        QTest::newRow("no melds") << ""
                                  << "8s"
                                  << "";
        QTest::newRow("card that is no card") << "5s 6s 7s"
                                              << "8x"
                                              << "";
        // Rank less two would put a 14 at place 12, the ace's place and the free one above the
        // king. Only a check of the rank's range keeps it out.
        QTest::newRow("rank past the king") << "Js Qs Ks"
                                            << "14s"
                                            << "";
    }
    void lay_off_places() {
        QFETCH(QString, table);
        QFETCH(QString, card);
        QFETCH(QString, options);
        const auto melds = parse_table(table);
        QCOMPARE(text_of(Rules::can_meld(*parse_card(card), melds)), options);
    }
    void lay_off_skips_broken_melds() {
        std::vector<TableMeld> melds = parse_table("5s 6s 7s | 5h 6h 7h");
        // The null makes the first run unusable although its other cards would take a spade
        // neighbour, and the next line adds a meld without cards. Both are passed over, yet the
        // heart run keeps its index 1, because callers use the index to find the meld.
        melds[0].cards.push_back(Card{});
        melds.push_back({});
        QCOMPARE(text_of(Rules::can_meld(CardData(1, 8), melds)), QStringLiteral("1son"));
        QCOMPARE(text_of(Rules::can_meld(CardData(CardData::JOKER, 0), melds)),
                 QStringLiteral("1bas 1son"));
    }

    // Cards laid one after another on one meld, each at its first place, with the run order
    // applied whenever the meld is a run: the meld stays one the checker accepts.
    void lay_off_sequences_data() {
        QTest::addColumn<QString>("meld");
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QString>("laid");
        QTest::addColumn<int>("points");
        // The eight goes above and the four below, giving 4 to 8 with the joker as six. The second
        // joker is inserted in front and so comes first in the list: sorting gives it the gap and
        // moves the older joker up to the nine. The points are 4 + 5 + 6 + 7 + 8 + 9 = 39.
        QTest::newRow("opened with a gap joker") << "5s jk 7s"
                                                 << "8s 4s jk"
                                                 << "4♠ 5♠ JK★ 7♠ 8♠ JK★" << 39;
        QTest::newRow("doubles pair grows down") << "9d jk"
                                                 << "7d 10d 6d"
                                                 << "6♦ 7♦ JK★ 9♦ 10♦" << 40;
        QTest::newRow("joker queen takes the jack") << "Ks As jk"
                                                    << "Js 10s"
                                                    << "10♠ J♠ JK★ K♠ A♠" << 51;
        // The 7s goes in front of the pair and makes it a küt, which from then on takes cards at
        // the back. A küt is not sorted, so the joker stays between the real cards: 4 * 7 = 28.
        QTest::newRow("joker pair becomes a kut") << "7h jk"
                                                  << "7s 7c"
                                                  << "7♠ 7♥ JK★ 7♣" << 28;
    }
    void lay_off_sequences() {
        QFETCH(QString, meld);
        QFETCH(QString, cards);
        QFETCH(QString, laid);
        QFETCH(int, points);
        std::vector<TableMeld> melds{{0, parse_cards(meld), false}};
        // Only a run is put in order. A joker pair has no settled kind yet and stays as it was
        // given.
        if (Rules::meld_kind(melds[0].cards) == "run") Rules::sort_run(melds[0].cards);
        for (const Card& card : parse_cards(cards)) {
            // The options are asked for anew with each card, since the one laid before has changed
            // the ends of the meld and perhaps its kind.
            const auto options = Rules::can_meld(*card, melds);
            QVERIFY2(!options.empty(), qPrintable(text_of(card)));
            auto& list = melds[0].cards;
            if (options[0].pos == "bas")
                list.insert(list.begin(), card);
            else
                list.push_back(card);
            if (Rules::meld_kind(list) == "run") Rules::sort_run(list);
            QVERIFY2(check_cards(list).valid, qPrintable(text_of(list)));
        }
        QCOMPARE(text_of(melds[0].cards), laid);
        QCOMPARE(check_cards(melds[0].cards).points, points);
    }

    void joker_swap_data() {
        QTest::addColumn<QString>("meld");
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("give"); // "-" when refused
        // A joker in a küt could be either of the two open suits, so one matching card is not
        // enough. Both are needed, and then two cards may go out for a single joker.
        QTest::newRow("kut needs both suits, has one") << "7s 7h jk"
                                                       << "7d"
                                                       << "-";
        QTest::newRow("kut needs both suits") << "7s 7h jk"
                                              << "7d 7c"
                                              << "7♦ 7♣";
        // The cards to give come in suit order, diamond before club, whatever their order in the
        // hand.
        QTest::newRow("kut needs suits in suit order") << "7h 7s jk"
                                                       << "7c 5s 7d"
                                                       << "7♦ 7♣";
        QTest::newRow("four-card kut") << "7s 7h jk jk"
                                       << "7c 7d"
                                       << "7♦ 7♣";
        QTest::newRow("run joker is the seven") << "5s 6s jk"
                                                << "jk 8s 7s"
                                                << "7♠";
        QTest::newRow("run joker is the queen") << "Ks As jk"
                                                << "Qs"
                                                << "Q♠";
        QTest::newRow("run joker is not the jack") << "Ks As jk"
                                                   << "Js"
                                                   << "-";
        QTest::newRow("gap joker") << "5s jk 7s"
                                   << "6h 6s"
                                   << "6♠";
        // The jokers stand for ten, king and ace, and the cards to give are listed from low to
        // high although the hand holds them in another order.
        QTest::newRow("jokers low to high") << "Js Qs jk jk jk"
                                            << "As Ks 10s"
                                            << "10♠ K♠ A♠";
        QTest::newRow("no joker") << "5s 6s 7s"
                                  << "8s"
                                  << "-";
        // With one real card the joker has no fixed meaning, so the pair gives nothing back, even
        // to a hand with cards of the same rank.
        QTest::newRow("joker pair") << "9d jk"
                                    << "9d 9c"
                                    << "-";
        QTest::newRow("jokers only") << "jk jk jk"
                                     << "7s 7h"
                                     << "-";
        QTest::newRow("empty hand") << "5s 6s jk"
                                    << ""
                                    << "-";
        QTest::newRow("empty meld") << ""
                                    << "7s"
                                    << "-";
    }
    void joker_swap() {
        QFETCH(QString, meld);
        QFETCH(QString, hand);
        QFETCH(QString, give);
        const auto cards = parse_cards(meld);
        const auto held = parse_cards(hand);
        const SwapOffer offer = Rules::joker_swap(cards, held);
        QCOMPARE(offer.ok, give != "-");
        if (!offer.ok) {
            // A refused offer must not carry a partial list, or a caller could move cards for a
            // swap that does not take place.
            QVERIFY(offer.give.empty() && offer.jokers.empty());
            return;
        }
        QCOMPARE(text_of(offer.give), give);
        std::vector<Card> jokers;
        for (const Card& c : cards)
            if (c->is_joker()) jokers.push_back(c);
        // The offer names every joker of the meld in the order they lie there, so a swap frees
        // them all at once and never just some of them.
        QCOMPARE(offer.jokers, jokers);
        // What is offered must be found among the held cards themselves, so that the caller can
        // look it up in the hand and remove it.
        for (const Card& g : offer.give)
            QVERIFY(std::find(held.begin(), held.end(), g) != held.end());
    }
    void joker_swap_takes_distinct_hand_cards() {
        const auto meld = parse_cards("5s 6s jk");
        auto hand = parse_cards("7s 7s");
        hand.insert(hand.begin(), Card{});
        const SwapOffer offer = Rules::joker_swap(meld, hand);
        QVERIFY(offer.ok);
        // The null at the front of the hand is passed over and the first seven, at index 1, is
        // taken. The second seven stays, as one joker in a run costs one card.
        QCOMPARE(offer.give, pick(hand, {1}));
        // One joker record listed twice, or a null in the meld, is no meld to swap.
        QVERIFY(!Rules::joker_swap(pick(meld, {0, 1, 2, 2}), hand).ok);
        QVERIFY(!Rules::joker_swap({meld[0], meld[1], Card{}}, hand).ok);
    }
};

// No application object is created, since the rules need neither a window nor an event loop.
QTEST_APPLESS_MAIN(TestTable)
#include "test_table.moc"
