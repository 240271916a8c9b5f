// Openings plain and double, the barrier rules, continuing, laying off and the joker swap.
#include "fixture.h"

#include <QtTest>

using namespace vorta;
using namespace vorta::test;

namespace {
// Only the number of cards matters, because drawn_with replaces the whole hand with the grid of
// the test.
std::vector<Card> filler() {
    return cds(
        {"Kc", "2s", "9d", "4h", "Ah", "6c", "10s", "3d", "8h", "Qd", "5s", "7s", "Jc", "9h"});
}
// The default owner is seat 1, an opponent, so laying off and joker swaps are tried on a meld the
// player did not lay.
TableMeld meld_of(std::initializer_list<const char*> ts, int owner = 1) {
    TableMeld m;
    m.owner = owner;
    m.cards = cds(ts);
    return m;
}
// A started game in its first turn, drawn, with this grid.
void drawn_with(Table& t, const std::vector<std::vector<const char*>>& rows) {
    // The draw has to come before the grid: it marks the turn as drawn, which opening requires,
    // and the card it brings is then overwritten. The hand ends up as exactly the cards in rows.
    deal_hand(*t, filler());
    t->draw_from_deck();
    set_grid(*t, rows);
}
QString meld_text(const TableMeld& m) {
    return texts(m.cards);
}
} // namespace

class TestOpening : public QObject {
    Q_OBJECT
private slots:
    void plain_opening_and_kdv_data() {
        QTest::addColumn<bool>("escalating");
        QTest::addColumn<bool>("with_ace");
        QTest::addColumn<bool>("can_open");
        QTest::addColumn<int>("barrier_after");
        // The four sevens give 28 and 10♥ to K♥ give 40, together 68, under the barrier of 71. The
        // ace adds 11 for 79. With KDV on, the next barrier is one above the opening, 80; with it
        // off it stays 71.
        QTest::newRow("68 is short") << true << false << false << 71;
        QTest::newRow("79 opens, KDV on") << true << true << true << 80;
        QTest::newRow("79 opens, KDV off") << false << true << true << 71;
    }
    void plain_opening_and_kdv() {
        QFETCH(bool, escalating);
        QFETCH(bool, with_ace);
        QFETCH(bool, can_open);
        QFETCH(int, barrier_after);
        Table t;
        t->escalating = escalating;
        // Without the ace its slot is left empty. The 2♣ in the second row belongs to no group and
        // is the card that remains in the hand.
        drawn_with(t, {{"7s", "7h", "7d", "7c", "", "10h", "Jh", "Qh", "Kh", with_ace ? "Ah" : ""},
                       {"2c"}});
        QCOMPARE(t->hand_total, with_ace ? 79 : 68);
        QCOMPARE(button(*t, ButtonId::Open).enabled, can_open);
        // The row that falls short ends here, so its barrier_after is not compared.
        if (!can_open) return;
        t->on_button(ButtonId::Open);
        // The button only asks; the melds reach the table after yes. Groups keep their order in
        // the grid: the sevens first, then the run, worth 10 + 10 + 10 + 10 + 11 = 51.
        QVERIFY(t->show_confirm);
        QCOMPARE(t->confirm_title, QStringLiteral("ELİNİ AÇIYORSUN — emin misin?"));
        QCOMPARE(t->confirm_groups.size(), size_t(2));
        QCOMPARE(t->confirm_groups[1].points, 51);
        yes(*t);
        QVERIFY(t->has_opened);
        QCOMPARE(t->melds.size(), size_t(2));
        QCOMPARE(meld_text(t->melds[1]), QStringLiteral("10♥ J♥ Q♥ K♥ A♥"));
        QCOMPARE(t->melds[0].owner, 0);
        QCOMPARE(t->open_barrier, barrier_after);
        QCOMPARE(t->last_opener, QStringLiteral("SEN (79)"));
        QCOMPARE(t->message, QStringLiteral("EL AÇTIN — 79 puan"));
        QCOMPARE(t->hand_count(), 1);
    }

    void opening_must_leave_a_card() {
        Table t;
        // The same 79 points as above but without the 2♣: all nine cards would go down and the
        // hand would be empty, so Open stays off despite the points.
        drawn_with(t, {{"7s", "7h", "7d", "7c", "", "10h", "Jh", "Qh", "Kh", "Ah"}});
        QCOMPARE(t->hand_total, 79);
        QVERIFY(!button(*t, ButtonId::Open).enabled);
    }

    void run_is_laid_in_run_order() {
        Table t;
        drawn_with(t,
                   {{"JK", "5h", "6h", "7h", "", "7s", "7c", "7d", "", "As", "Ah", "Ad"}, {"2c"}});
        // The joker stands first in the grid but counts as the 8♥: 5 + 6 + 7 + 8 = 26, with 21 for
        // the sevens and 33 for the aces. As a 4♥ it would give only 76. When laid, it moves to
        // the end of the run.
        QCOMPARE(t->hand_total, 80);
        t->on_button(ButtonId::Open);
        yes(*t);
        QCOMPARE(meld_text(t->melds[0]), QStringLiteral("5♥ 6♥ 7♥ JK★"));
    }

    void confirmation_can_be_cancelled() {
        Table t;
        drawn_with(t, {{"7s", "7h", "7d", "7c", "", "10h", "Jh", "Qh", "Kh", "Ah"}, {"2c"}});
        t->on_button(ButtonId::Open);
        // The test supplies the rectangle itself; the press at (25, 5) falls inside it. Refusing
        // must also clear the stored action and groups, so that nothing from this question is left
        // for the next one.
        t->hits.confirm_no = QRectF(20, 0, 10, 10);
        press_at(*t, QPointF(25, 5));
        QVERIFY(!t->show_confirm);
        QVERIFY(!t->has_opened);
        QVERIFY(t->confirm_action.isEmpty());
        QVERIFY(t->confirm_groups.empty());
    }

    void doubles_opening_raises_barriers() {
        Table t;
        drawn_with(t, {{"2s", "2s", "", "3h", "3h", "", "4d", "4d", "", "5c", "5c"},
                       {"7h", "8h", "9h", "", "Kd"}});
        t->on_button(ButtonId::GoDouble);
        QCOMPARE(t->confirm_line1,
                 QStringLiteral("4 çift + 1 per (3 ya da 4 kartlı) ile açarsın."));
        yes(*t);
        QVERIFY(t->going_double);
        QCOMPARE(t->message, QStringLiteral("ÇİFTE GİDİYORSUN"));
        QCOMPARE(button(*t, ButtonId::GoDouble).l2, QStringLiteral("GİDİYORSUN"));
        QVERIFY(button(*t, ButtonId::Open).enabled);
        t->on_button(ButtonId::Open);
        QCOMPARE(t->confirm_title, QStringLiteral("ÇİFTE AÇIYORSUN — emin misin?"));
        yes(*t);
        QVERIFY(t->has_opened);
        // Four pairs and the run 7♥ 8♥ 9♥ make five melds, and the run is marked as double too.
        // The opening also raises the price for others: five pairs are needed from now on instead
        // of four.
        QCOMPARE(t->melds.size(), size_t(5));
        for (const TableMeld& m : t->melds)
            QVERIFY(m.is_double);
        QCOMPARE(t->double_pers, 1);
        QCOMPARE(t->double_level, 1);
        QCOMPARE(t->need_pairs(), 5);
        QCOMPARE(t->open_barrier, OfflineGame::DOUBLE_BARRIER);
        QCOMPARE(t->last_opener, QStringLiteral("SEN (çifte)"));
        QCOMPARE(t->message, QStringLiteral("ÇİFTE AÇTIN — 4 çift + 1 per"));
        // A doubles player never lays off or swaps jokers.
        t->melds.push_back(meld_of({"Jc", "Qc", "Kc"}));
        set_grid(*t, {{"Kd", "Ac", "9c"}});
        t->selected = at(*t, 0, 1);
        t->recalc();
        QVERIFY(!button(*t, ButtonId::LayOff).enabled);
        QCOMPARE(t->meldable_count(), 0);
    }

    void doubles_need_four_pairs_and_a_small_meld() {
        Table t;
        drawn_with(t, {{"2s", "2s", "", "3h", "3h", "", "4d", "4d", "", "5c", "5c"}, {"Kd"}});
        // Sets the flag without the confirmation, so recalc has to run before the button is read.
        t->going_double = true;
        t->recalc();
        QVERIFY(!button(*t, ButtonId::Open).enabled); // four pairs without a meld
        set_grid(*t, {{"2s", "2s", "", "3h", "3h", "", "4d", "4d", "", "5c", "5c"},
                      {"7h", "8h", "9h", "10h", "Jh", "", "Kd"}});
        QVERIFY(!button(*t, ButtonId::Open).enabled); // a five-card run does not go with pairs
    }

    void doubles_continuation_allows_pairs_but_one_meld() {
        Table t;
        drawn_with(t, {{"2s", "2s", "", "3h", "3h", "", "4d", "4d", "", "5c", "5c"},
                       {"7h", "8h", "9h", "", "Kd"}});
        t->going_double = true;
        t->recalc();
        t->on_button(ButtonId::Open);
        yes(*t);
        QCOMPARE(t->double_pers, 1);
        // The opening has already used the one meld a doubles player may have. Pairs alone can
        // still follow, and the K♦ is left over to stay in the hand.
        set_grid(*t, {{"9c", "9c", "", "Qs", "Qs", "", "Kd"}});
        QVERIFY(button(*t, ButtonId::Continue).enabled);
        // J♠ Q♠ K♠ would be a second meld, so even the valid pair beside it cannot be laid.
        set_grid(*t, {{"9c", "9c", "", "Js", "Qs", "Ks", "", "Kd"}});
        QVERIFY(!button(*t, ButtonId::Continue).enabled);
        // The guard inside the action holds even when asked directly.
        t->continue_open();
        QCOMPARE(t->message, QStringLiteral("Çiftede tek per açabilirsin"));
        // Nothing was laid: the pair, the three spades and the K♦ are all still in the hand.
        QCOMPARE(t->hand_count(), 6);
        set_grid(*t, {{"9c", "9c", "", "Qs", "Qs", "", "Kd"}});
        t->on_button(ButtonId::Continue);
        yes(*t);
        QCOMPARE(t->message, QStringLiteral("DEVAM AÇTIN — 2 çift + 0 per"));
        QCOMPARE(t->hand_count(), 1);
    }

    void plain_continuation_has_no_minimum() {
        Table t;
        drawn_with(t, {{"7s", "7h", "7d", "7c", "", "10h", "Jh", "Qh", "Kh", "Ah"}, {"2c", "3d"}});
        t->on_button(ButtonId::Open);
        yes(*t);
        QVERIFY(!button(*t, ButtonId::Continue).enabled); // nothing valid left
        // 2 + 3 + 4 = 9 points, far under any barrier, yet accepted, because the barrier applies
        // only to the first opening.
        set_grid(*t, {{"2c", "3c", "4c", "", "Kd"}});
        QVERIFY(button(*t, ButtonId::Continue).enabled);
        t->on_button(ButtonId::Continue);
        yes(*t);
        QCOMPARE(t->message, QStringLiteral("DEVAM AÇTIN — 9 puan"));
        QCOMPARE(t->melds.size(), size_t(3));
    }

    void lay_off_with_one_option_goes_straight_to_the_table() {
        // Declared before the table, which receives a pointer to it, so it is destroyed after the
        // table.
        RecordingSfx sfx;
        Table t(1, &sfx);
        drawn_with(t, {{"8s", "Kd"}});
        // Sets the opened state directly, so that the hand can be two cards with no opening before
        // it.
        t->has_opened = true;
        // The 8♠ fits only behind the 7♠. With a single option there is nothing to choose, and the
        // card goes down without the picker.
        t->melds.push_back(meld_of({"5s", "6s", "7s"}));
        t->selected = at(*t, 0, 0);
        t->recalc();
        t->on_button(ButtonId::LayOff);
        QVERIFY(!t->show_meld_pick);
        QCOMPARE(meld_text(t->melds[0]), QStringLiteral("5♠ 6♠ 7♠ 8♠"));
        QCOMPARE(t->hand_count(), 1);
        QCOMPARE(t->message, QStringLiteral("Kağıt işlendi"));
        QCOMPARE(sfx.count("meld"), 1);
    }

    void lay_off_with_several_options_asks() {
        Table t;
        drawn_with(t, {{"JK", "Kd"}});
        t->has_opened = true;
        t->melds.push_back(meld_of({"5s", "6s", "7s"}));
        t->selected = at(*t, 0, 0);
        t->recalc();
        t->on_button(ButtonId::LayOff);
        QVERIFY(t->show_meld_pick);
        // The joker can stand in front of the 5♠ or behind the 7♠, which makes two options.
        QCOMPARE(t->meld_options.size(), size_t(2));
        QCOMPARE(t->meld_options[0].pos, std::string("bas"));
        QVERIFY(!button(*t, ButtonId::Throw).enabled); // everything is off while the choice shows
        // A press outside every option closes the choice.
        t->hits.meld_choices = {QRectF(0, 100, 50, 50), QRectF(0, 200, 50, 50)};
        // y = 175 lies between the two rectangles, which cover 100 to 150 and 200 to 250. The meld
        // keeps its three cards.
        press_at(*t, QPointF(25, 175));
        QVERIFY(!t->show_meld_pick);
        QCOMPARE(t->melds[0].cards.size(), size_t(3));
        t->on_button(ButtonId::LayOff);
        // Rectangles and options share their index, so the press at y = 225 picks the second
        // option and the joker goes behind the 7♠.
        t->hits.meld_choices = {QRectF(0, 100, 50, 50), QRectF(0, 200, 50, 50)};
        press_at(*t, QPointF(25, 225));
        QCOMPARE(meld_text(t->melds[0]), QStringLiteral("5♠ 6♠ 7♠ JK★"));
        QCOMPARE(t->hand_count(), 1);
    }

    void joker_swap_on_a_kut() {
        Table t;
        drawn_with(t, {{"7d", "Kd", "7c"}});
        t->has_opened = true;
        // The joker stands for the missing sevens, so taking it costs both 7♦ and 7♣. The meld
        // grows from three cards to four real ones, and the hand goes from 3 to 3 - 2 + 1 = 2.
        t->melds.push_back(meld_of({"7s", "7h", "JK"}));
        t->hits.meld_rects = {MeldRect{QRectF(0, 300, 100, 100), 0}};
        QVERIFY(t->swap_possible(0));
        press_at(*t, QPointF(50, 350));
        QVERIFY(t->show_confirm);
        QCOMPARE(t->confirm_action, QStringLiteral("joker"));
        QCOMPARE(t->confirm_line1, QStringLiteral("Vereceğin: 7♦ 7♣"));
        QCOMPARE(t->confirm_line2, QStringLiteral("1 joker eline geçecek. Geri alınamaz."));
        yes(*t);
        QCOMPARE(t->melds[0].cards.size(), size_t(4));
        QVERIFY(check_cards(t->melds[0].cards).valid);
        QCOMPARE(t->hand_count(), 2);
        QVERIFY(t->find_in_hand(make_joker()));
        QCOMPARE(t->message, QStringLiteral("Joker alındı"));
        // The cards chosen for the exchange are held here while the question shows; they must be
        // gone afterwards.
        QVERIFY(t->pending_swap.empty());
    }

    void joker_swap_needs_every_card_and_a_lay_off_player() {
        Table t;
        drawn_with(t, {{"7d", "Kd"}});
        t->has_opened = true;
        t->melds.push_back(meld_of({"7s", "7h", "JK"}));
        // With the 7♦ alone the exchange is incomplete, so not even the question appears.
        t->try_joker_swap(0);
        QVERIFY(!t->show_confirm);
        set_grid(*t, {{"7d", "Kd", "7c"}});
        // Both cards are present now, so only the flag can refuse. Going double is enough; a
        // doubles opening is not needed.
        t->going_double = true;
        t->try_joker_swap(0);
        QVERIFY(!t->show_confirm);
        // Cleared so that the bad index is the only reason left. Index 7 is past the end of a
        // one-meld table and must be rejected before it is used.
        t->going_double = false;
        t->try_joker_swap(7); // no such meld
        QVERIFY(!t->show_confirm);
    }
};

QTEST_GUILESS_MAIN(TestOpening)
#include "test_opening.moc"
