/*
 * Checks how a group of cards is judged as a pair, a küt or a run, and what it scores. Most tests
 * are driven by rows: Qt calls the function ending in _data first, then runs the slot of the same
 * name once for each row. Cards are written as text, parsed into records and given to PerCheck as
 * wrapped items or, through check_cards, as a plain list, and both paths must agree. The later
 * tests turn to the kinds of item the checker can read and to groups it must refuse as a whole.
 */
#include "card_notation.h"
#include "rules/offline/per_check.h"
#include "rules/offline/rules.h"

#include <QTest>
#include <memory>

using namespace vorta;
using namespace vorta::test;

namespace {

// A stand-in for the hand grid's card views: an item with its card in `data` and more fields.
struct FakeView {
    int slot = 0;
    Card data;
};

PerCheckResult check_text(const QString& text) {
    return PerCheck::check(Rules::wrap_cards(parse_cards(text)));
}

} // namespace

class TestPerCheck : public QObject {
    Q_OBJECT
private slots:
    // A refused group is expected to carry an empty type and 0 points, so both columns are fixed
    // whenever valid is false.
    void check_data() {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("points");
        // Too few cards, and pairs.
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("one card") << "5s" << false << "" << 0;
        QTest::newRow("two jokers") << "jk jk" << false << "" << 0;
        QTest::newRow("joker and five") << "jk 5s" << true << "ÇiftliEş" << 10;
        // The joker scores as the card it stands for: an ace is 11, so the pair gives 2 * 11 = 22.
        QTest::newRow("ace and joker") << "Ah jk" << true << "ÇiftliEş" << 22;
        QTest::newRow("both packs' five") << "5s 5s" << true << "ÇiftliEş" << 10;
        QTest::newRow("two suits") << "5s 5h" << false << "" << 0;
        QTest::newRow("two ranks") << "5s 6s" << false << "" << 0;
        // Küts.
        QTest::newRow("three sevens") << "7s 7h 7d" << true << "3lü Küt" << 21;
        QTest::newRow("four sevens") << "7s 7h 7d 7c" << true << "4lü Küt" << 28;
        QTest::newRow("kings with joker") << "Ks Kh jk" << true << "3lü Küt" << 30;
        QTest::newRow("four aces") << "As Ah Ad Ac" << true << "4lü Küt" << 44;
        QTest::newRow("suit twice") << "7s 7h 7s" << false << "" << 0;
        // Each suit may appear once in a küt, so four cards is the limit, and the next row shows
        // that jokers do not lift it.
        QTest::newRow("five of a rank") << "7s 7h 7d 7c 7s" << false << "" << 0;
        QTest::newRow("five with jokers") << "7s 7h 7d jk jk" << false << "" << 0;
        // One real card with jokers could also be a run: 7 8 9 would give 24. check settles on the
        // küt, 3 * 7 = 21, even where that is worth less: 2s jk jk scores 6 and not 9, and the
        // king with three jokers 40 and not 41.
        QTest::newRow("one card two jokers is a kut") << "7s jk jk" << true << "3lü Küt" << 21;
        QTest::newRow("two and two jokers") << "2s jk jk" << true << "3lü Küt" << 6;
        QTest::newRow("king and three jokers") << "Ks jk jk jk" << true << "4lü Küt" << 40;
        QTest::newRow("jokers only") << "jk jk jk" << false << "" << 0;
        // Runs: the joker's place comes from the rule, never from where it lies.
        QTest::newRow("gap joker in the middle") << "5s jk 7s" << true << "3lü Ardışık" << 18;
        QTest::newRow("gap joker at the end") << "7s 5s jk" << true << "3lü Ardışık" << 18;
        QTest::newRow("gap joker in front") << "jk 7s 5s" << true << "3lü Ardışık" << 18;
        // With no gap to fill, the joker goes on top: 5 + 6 + 7 = 18, where 4 5 6 would give 15.
        QTest::newRow("spare joker goes up") << "5s 6s jk" << true << "3lü Ardışık" << 18;
        QTest::newRow("spare joker is the ace") << "Qs Ks jk" << true << "3lü Ardışık" << 31;
        QTest::newRow("no room above the ace") << "Ks As jk" << true << "3lü Ardışık" << 31;
        QTest::newRow("queen king ace") << "Qs Ks As" << true << "3lü Ardışık" << 31;
        // The jokers become king and ace, then the third finds no place above and drops to the
        // ten: 10 + 10 + 10 + 10 + 11 = 51.
        QTest::newRow("jokers up then down") << "Js Qs jk jk jk" << true << "5lü Ardışık" << 51;
        // One joker must fill the king's gap. The other cannot pass the ace, so it is the jack: 10
        // + 10 + 10 + 11 = 41.
        QTest::newRow("gap then below") << "Qs As jk jk" << true << "4lü Ardışık" << 41;
        QTest::newRow("two below the ace") << "Js Qs Ks As jk jk" << true << "6lü Ardışık" << 60;
        QTest::newRow("ace is not low") << "As 2s 3s" << false << "" << 0;
        QTest::newRow("no wrap past the ace") << "Ks As 2s" << false << "" << 0;
        QTest::newRow("two suits in a run") << "5s 6h 7s" << false << "" << 0;
        QTest::newRow("rank twice in a run") << "5s 5s 6s" << false << "" << 0;
        QTest::newRow("two gaps one joker") << "5s 7s 9s jk" << false << "" << 0;
        // The longest run there is: 2 to 10 add up to 54, jack, queen and king to 30, and the ace
        // brings 11, which makes 95.
        QTest::newRow("full run") << "2s 3s 4s 5s 6s 7s 8s 9s 10s Js Qs Ks As" << true
                                  << "13lü Ardışık" << 95;
        QTest::newRow("full run with the joker as the two")
            << "3c 4c 5c 6c 7c 8c 9c 10c Jc Qc Kc Ac jk" << true << "13lü Ardışık" << 95;
        QTest::newRow("fourteen cards")
            << "2s 3s 4s 5s 6s 7s 8s 9s 10s Js Qs Ks As jk" << false << "" << 0;
        QTest::newRow("twenty cards")
            << "2s 3s 4s 5s 6s 7s 8s 9s 10s Js Qs Ks As 2h 3h 4h 5h 6h 7h 8h" << false << "" << 0;
        // Records that are no card of the game.
        QTest::newRow("unknown suit") << "5x 5s" << false << "" << 0;
        QTest::newRow("rank past the king") << "5s 6s 16s" << false << "" << 0;
        QTest::newRow("rank zero") << "0s jk" << false << "" << 0;
    }
    void check() {
        QFETCH(QString, cards);
        QFETCH(bool, valid);
        QFETCH(QString, type);
        QFETCH(int, points);
        const PerCheckResult r = check_text(cards);
        QCOMPARE(r.valid, valid);
        QCOMPARE(QString::fromStdString(r.type), type);
        QCOMPARE(r.points, points);
        // The plain card list gives the same answer.
        QCOMPARE(check_cards(parse_cards(cards)), r);
    }

    // Each check answers for its own kind only.
    void single_kind_checks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cards");
        QTest::addColumn<int>("points"); // 0: invalid
        QTest::newRow("pair of three cards") << "pair"
                                             << "5s 5s jk" << 0;
        QTest::newRow("pair with joker") << "pair"
                                         << "jk Kd" << 20;
        QTest::newRow("kut of a run") << "kut"
                                      << "5s 6s 7s" << 0;
        QTest::newRow("kut of two") << "kut"
                                    << "5s 5h" << 0;
        QTest::newRow("run of two") << "run"
                                    << "5s 6s" << 0;
        QTest::newRow("run of a kut") << "run"
                                      << "7s 7h 7d" << 0;
        // Asked for a run directly, 7s jk jk is read as 7 8 9 for 24, while check gives the same
        // cards 21 as a küt. The score therefore depends on which entry point a caller uses.
        QTest::newRow("run of one card and jokers") << "run"
                                                    << "7s jk jk" << 24;
        QTest::newRow("run of a pair") << "run"
                                       << "5s 5s" << 0;
    }
    void single_kind_checks() {
        QFETCH(QString, kind);
        QFETCH(QString, cards);
        QFETCH(int, points);
        const auto items = Rules::wrap_cards(parse_cards(cards));
        const PerCheckResult r = kind == "pair"  ? PerCheck::check_pair(items)
                                 : kind == "kut" ? PerCheck::check_kut(items)
                                                 : PerCheck::check_ardisik(items);
        // Zero can mark an invalid row because a valid group scores more: even a pair of twos
        // gives 4.
        QCOMPARE(r.valid, points > 0);
        QCOMPARE(r.points, points);
        if (!r.valid) QVERIFY(r.type.empty());
    }

    // The order is the rank less two, so 10 is at 8 and the king at 11. The ace is the exception:
    // its rank is 1 but it lies on top, at 12.
    void orders_and_points_data() {
        QTest::addColumn<int>("rank");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("points");
        QTest::newRow("two") << 2 << 0 << 2;
        QTest::newRow("ten") << 10 << 8 << 10;
        QTest::newRow("jack") << 11 << 9 << 10;
        QTest::newRow("king") << 13 << 11 << 10;
        QTest::newRow("ace") << 1 << 12 << 11;
    }
    void orders_and_points() {
        QFETCH(int, rank);
        QFETCH(int, order);
        QFETCH(int, points);
        QCOMPARE(PerCheck::order_of(rank), order);
        QCOMPARE(PerCheck::points_of_order(order), points);
    }
    void points_outside_the_orders() {
        QCOMPARE(PerCheck::points_of_order(-1), 0);
        QCOMPARE(PerCheck::points_of_order(13), 0);
    }

    // The checker reads views, pointers to them and shared views alike, and refuses groups
    // that no hand can hold: absent cards or items, and one record given twice.
    void any_card_item() {
        const std::vector<Card> run = parse_cards("5s jk 7s");
        std::vector<FakeView> views;
        for (const Card& c : run)
            views.push_back({int(views.size()), c});
        // These point into the storage of views, so they can be taken only once views has stopped
        // growing; a later push_back could move the elements and leave them dangling.
        std::vector<FakeView*> ptrs{&views[0], &views[1], &views[2]};
        std::vector<std::shared_ptr<FakeView>> shared;
        for (const FakeView& v : views)
            shared.push_back(std::make_shared<FakeView>(v));
        QCOMPARE(PerCheck::check(views).points, 18);
        QCOMPARE(PerCheck::check(ptrs).points, 18);
        QCOMPARE(PerCheck::check(shared).points, 18);
        QCOMPARE(PerCheck::check(std::span<FakeView* const>(ptrs)).points, 18);
        QCOMPARE(PerCheck::check(run).points, 18);

        // Each container is spoiled in its own way: a null pointer in the middle, an empty shared
        // pointer at the end, and an item that is there but has lost its card. views comes last
        // because ptrs points at the same objects.
        ptrs[1] = nullptr;
        QCOMPARE(PerCheck::check(ptrs), PerCheckResult{});
        shared[2].reset();
        QCOMPARE(PerCheck::check(shared), PerCheckResult{});
        views[0].data.reset();
        QCOMPARE(PerCheck::check(views), PerCheckResult{});
    }
    void bad_groups_data() {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QString>("layout"); // indexes into cards; 'n' is a null card
        QTest::newRow("null in a pair") << "5s"
                                        << "0 n";
        QTest::newRow("null in a kut") << "7s 7h"
                                       << "0 1 n";
        QTest::newRow("null in a run") << "5s 6s"
                                       << "0 1 n";
        QTest::newRow("nulls only") << ""
                                    << "n n n";
        // Index 0 twice gives the same record twice. Written as 5s 5s the cards would be two
        // records and a valid pair worth 10, so the checker has to look at identity and not just
        // at suit and rank.
        QTest::newRow("one card twice") << "5s"
                                        << "0 0";
        QTest::newRow("one joker twice with a card") << "7s jk"
                                                     << "0 1 1";
        QTest::newRow("one joker twice in a run") << "5s 6s jk"
                                                  << "0 1 2 2";
        QTest::newRow("one card twice in a kut") << "7s 7h 7d"
                                                 << "0 1 2 2";
    }
    void bad_groups() {
        QFETCH(QString, cards);
        QFETCH(QString, layout);
        const std::vector<Card> pool = parse_cards(cards);
        std::vector<Card> group;
        for (const QString& at : layout.split(' '))
            group.push_back(at == "n" ? Card{} : pool[at.toUInt()]);
        const auto items = Rules::wrap_cards(group);
        // Each single check is asked as well, since callers may use them without going through
        // check first.
        QCOMPARE(PerCheck::check(items), PerCheckResult{});
        QCOMPARE(PerCheck::check_pair(items), PerCheckResult{});
        QCOMPARE(PerCheck::check_kut(items), PerCheckResult{});
        QCOMPARE(PerCheck::check_ardisik(items), PerCheckResult{});
        QCOMPARE(check_cards(group), PerCheckResult{});
    }
};

// Provides a main without an application object. The moc include that follows is needed because a
// Q_OBJECT class is defined in this .cpp.
QTEST_APPLESS_MAIN(TestPerCheck)
#include "test_per_check.moc"
