// The person's turn: timers and their automatic moves, the tick, drawing, the AK card
// obligation, giving back, the throw rule and the forced throw.
#include "client/offline/game_log.h"
#include "fixture.h"

#include <QtTest>

using namespace vorta;
using namespace vorta::test;

namespace {
const std::vector<Card> plain_hand() {
    // No melds, no jokers, lowest card the 2♠.
    return cds(
        {"Kc", "2s", "9d", "4h", "Ah", "6c", "10s", "3d", "8h", "Qd", "5s", "7s", "Jc", "9h"});
}
// The owner defaults to seat 1, one of the bots, since the person sits at seat 0.
TableMeld meld_of(std::initializer_list<const char*> ts, int owner = 1) {
    TableMeld m;
    m.owner = owner;
    m.cards = cds(ts);
    return m;
}
} // namespace

// Time passes only through update, which takes seconds, so whole turns run at once and a limit can
// be approached to a tenth of a second.
class TestTurn : public QObject {
    Q_OBJECT
private slots:
    // The time to draw is 0.4 of the move time, for example 0.4 × 30 = 12, while the time to throw
    // is the move time itself.
    void derived_times_come_from_move_secs_data() {
        QTest::addColumn<int>("secs");
        QTest::addColumn<double>("draw");
        QTest::newRow("30") << 30 << 12.0;
        QTest::newRow("60") << 60 << 24.0;
        QTest::newRow("90") << 90 << 36.0;
    }
    void derived_times_come_from_move_secs() {
        QFETCH(int, secs);
        QFETCH(double, draw);
        Table t;
        // Before any setup the table already has the times of the 60-second row.
        QCOMPARE(t->draw_time, 24.0);
        QCOMPARE(t->throw_time, 60.0);
        t->apply_setup(QStringLiteral("sure"), secs);
        // The option set above takes effect with this start. Once the game runs, later changes are
        // kept out of it, as the checks below show.
        t->start_game();
        QCOMPARE(t->draw_time, draw);
        QCOMPARE(t->throw_time, double(secs));
        // A change of the options during a game changes nothing of it.
        t->apply_setup(QStringLiteral("sure"), 90);
        t->apply_setup(QStringLiteral("baraj"), 101);
        QCOMPARE(t->draw_time, draw);
        QCOMPARE(t->open_barrier, 71);
        // An unknown key must be ignored; the number of sets stays at its default.
        t->apply_setup(QStringLiteral("nope"), 5);
        QCOMPARE(t->set_count, 9);
    }

    void timeouts_draw_then_throw_the_lowest_card() {
        Table t;
        deal_hand(*t, plain_hand());
        // The card to be drawn is fixed as a high one, so the 2♠ remains the lowest card of the
        // hand for the forced throw.
        on_deck(*t, "Kh");
        t->update(23.9);
        QVERIFY(!t->has_drawn);
        // 23.9 + 0.2 goes just past the limit of 24 seconds, so the automatic draw falls into this
        // step.
        t->update(0.2);
        QVERIFY(t->has_drawn);
        QCOMPARE(t->hand_count(), 15);
        QCOMPARE(t->message, QStringLiteral("Süre doldu — otomatik çekildi"));
        // The throw gets its full 60 seconds: the 0.1 by which the last step ran over is not taken
        // off.
        QCOMPARE(t->time_left, 60.0);
        t->update(59.9);
        QCOMPARE(t->current, 0);
        t->update(0.2);
        QCOMPARE(t->hand_count(), 14);
        QCOMPARE(card_text(t->discard.back()), QStringLiteral("2♠"));
        QCOMPARE(t->current, 1);
        // The person's timer ends with the turn, and the bots are paced by ai_timer from here on.
        QVERIFY(!t->timer_active);
        QCOMPARE(t->zoom_who, QStringLiteral("SEN ATTIN"));
        QCOMPARE(t->message, QStringLiteral("Sıra: Oyuncu 2"));
        QVERIFY(t->ai_timer.active);
    }

    void tick_sounds_five_times() {
        RecordingSfx sfx;
        Table t(1, &sfx);
        deal_hand(*t, plain_hand());
        // Runs in steps of 0.1 until the timeout draws, which is also where the single draw sound
        // comes from. Five seconds hold about fifty updates, so five ticks show that the sound
        // does not follow the updates.
        while (!t->has_drawn)
            t->update(0.1);
        QCOMPARE(sfx.count("tick"), 5);
        QCOMPARE(sfx.count("draw"), 1);
        // Back to its resting value after the draw, so the next countdown can tick again from its
        // start.
        QCOMPARE(t->tick_last, -1);
    }

    void timer_stands_still_under_the_confirmation() {
        Table t;
        deal_hand(*t, plain_hand());
        t->draw_from_deck();
        t->on_button(ButtonId::GoDouble);
        QVERIFY(t->show_confirm);
        const double left = t->time_left;
        // Far more than the 60 seconds allowed. If the timer ran on, the throw would be forced and
        // the turn would pass to seat 1.
        t->update(500);
        QCOMPARE(t->time_left, left);
        QVERIFY(t->has_drawn && t->current == 0);
    }

    void discard_in_first_turn_has_no_obligation() {
        Table t;
        deal_hand(*t, plain_hand());
        t->discard.push_back(cd("8s"));
        t->on_button(ButtonId::DrawDiscard);
        QCOMPARE(t->message, QStringLiteral("Yerden aldın"));
        QVERIFY(!t->ak_card);
        t->selected = at(*t, 2, 0);
        // Assigning selected does not refresh the buttons, so recalc has to follow before their
        // state is read.
        t->recalc();
        QVERIFY(button(*t, ButtonId::Throw).enabled);
    }

    void ak_card_must_be_used_or_given_back() {
        Table t;
        deal_hand(*t, plain_hand());
        // Without this the table is still in its first turn, where a card taken from the discard
        // pile brings no obligation.
        t->is_first_turn = false;
        const Card top = cd("8s");
        t->discard.push_back(top);
        // Kept to show that giving back draws exactly this card from the deck.
        const Card next = on_deck(*t, "Qh");
        t->on_button(ButtonId::DrawDiscard);
        QCOMPARE(t->ak_card, top);
        QVERIFY(t->drew_from_ak);
        QCOMPARE(t->message, QStringLiteral("Bu kartı perde kullanmalısın — ya da GERİ VER"));
        // A card other than the one taken, which would be free to go if the obligation did not
        // hold.
        t->selected = at(*t, 0, 0);
        t->recalc();
        QVERIFY(!button(*t, ButtonId::Throw).enabled);
        QVERIFY(button(*t, ButtonId::GiveBack).enabled);
        // Called directly, past the disabled button, because the rule is enforced in throw_card as
        // well.
        t->throw_card(); // refused silently
        QCOMPARE(t->hand_count(), 15);
        t->on_button(ButtonId::GiveBack);
        QCOMPARE(t->discard.back(), top);
        QVERIFY(!t->ak_card);
        QVERIFY(t->has_drawn);
        QCOMPARE(t->fresh_card, next);
        // Giving back is two moves in one, one card out and one card drawn, so 15 stays 15 and the
        // turn goes on to the throw.
        QCOMPARE(t->hand_count(), 15);
        QCOMPARE(t->message, QStringLiteral("Geri verildi — desteden çekildi"));
    }

    void ak_card_laid_in_an_opening_ends_the_obligation() {
        Table t;
        deal_hand(*t, plain_hand());
        t->is_first_turn = false;
        t->discard.push_back(cd("Kd"));
        t->on_button(ButtonId::DrawDiscard);
        // Replaces the whole hand with three groups, parted by blank places, and a 2♣ that is left
        // over for the throw.
        set_grid(*t, {{"Kd", "Kh", "Ks", "", "Qd", "Qh", "Qs", "", "Ad", "Ah", "As"}, {"2c"}});
        // The obligation has to point to the K♦ of the new hand, as the card taken before is no
        // longer in it.
        t->ak_card = at(*t, 0, 0)->data;
        t->recalc();
        QVERIFY(button(*t, ButtonId::Open).enabled);
        t->on_button(ButtonId::Open);
        // Opening asks for confirmation first, and nothing is laid down until it is answered.
        yes(*t);
        QVERIFY(t->has_opened);
        QVERIFY(!t->ak_card);
        t->selected = at(*t, 1, 0);
        t->recalc();
        QVERIFY(button(*t, ButtonId::Throw).enabled);
    }

    void timeout_with_ak_card_gives_it_back_with_half_time() {
        Table t;
        deal_hand(*t, plain_hand());
        t->is_first_turn = false;
        t->discard.push_back(cd("8s"));
        t->on_button(ButtonId::DrawDiscard);
        // Uses up the 60 seconds exactly, so reaching zero already counts as time out.
        t->update(60);
        QVERIFY(!t->ak_card);
        QVERIFY(t->has_drawn);
        // Half of the 60 seconds. The timeout does not throw at once: the card goes back, one is
        // drawn from the deck and the person gets this time to choose a throw.
        QCOMPARE(t->time_left, 30.0);
        QCOMPARE(t->message, QStringLiteral("Süre doldu — kart geri verildi"));
        QCOMPARE(card_text(t->discard.back()), QStringLiteral("8♠"));
    }

    // The run 5-6-7♠ on the table takes a 4♠ or an 8♠. A card that fits may not be thrown while
    // another card in the hand fits nothing. With 8♠ and K♦ only the K♦ may go; with 8♠ and 4♠
    // either may.
    void throw_rule_data() {
        QTest::addColumn<QStringList>("hand");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("ok");
        QTest::newRow("fits, other does not") << QStringList{"8s", "Kd"} << "8s" << false;
        QTest::newRow("fits nothing") << QStringList{"8s", "Kd"} << "Kd" << true;
        QTest::newRow("both fit: 8") << QStringList{"8s", "4s"} << "8s" << true;
        QTest::newRow("both fit: 4") << QStringList{"8s", "4s"} << "4s" << true;
        QTest::newRow("twin counts as another card") << QStringList{"8s", "8s"} << "8s" << true;
    }
    void throw_rule() {
        QFETCH(QStringList, hand);
        QFETCH(QString, card);
        QFETCH(bool, ok);
        Table t;
        deal_hand(*t, plain_hand());
        t->melds.push_back(meld_of({"5s", "6s", "7s"}));
        // Owns the text that the row of bare pointers refers to. It is filled completely before
        // the first c_str is taken, since a growing vector moves its strings and would leave the
        // pointers dangling.
        std::vector<std::string> keep;
        for (const QString& s : hand)
            keep.push_back(s.toStdString());
        std::vector<const char*> row;
        for (const std::string& s : keep)
            row.push_back(s.c_str());
        set_grid(*t, {row});
        // The hand is laid in one row, so the position in the list is also the column. With twins
        // this is the first of them.
        const int idx = hand.indexOf(card);
        QCOMPARE(t->throwable(at(*t, 0, idx)->data), ok);
        // Set directly, because a throw is allowed only after a draw and a real draw would add a
        // card to the prepared hand.
        t->has_drawn = true;
        t->selected = at(*t, 0, idx);
        t->recalc();
        QCOMPARE(button(*t, ButtonId::Throw).enabled, ok);
        if (!ok) {
            // The button is already disabled, so the call goes past it to check that the refusal
            // gives its message and keeps both cards.
            t->throw_card();
            QCOMPARE(t->message, QStringLiteral("Bu kart masaya işleniyor — atamazsın"));
            QCOMPARE(t->hand_count(), 2);
        }
    }

    void no_meld_on_table_everything_is_throwable() {
        Table t;
        deal_hand(*t, plain_hand());
        // With nothing to fit on, the throw rule has no card to hold back, whatever the hand.
        for (CardView* v : t->hand_views())
            QVERIFY(t->throwable(v->data));
    }

    void forced_throw_picks_data() {
        QTest::addColumn<QStringList>("hand");
        QTest::addColumn<QString>("thrown");
        // The 4♠ fits the run and is passed over. 3♥ and 3♣ share the lowest rank among the rest,
        // and the 3♥ is the one expected to go.
        QTest::newRow("lowest that fits nothing") << QStringList{"Kd", "4s", "3h", "3c"} << "3♥";
        // When each card fits, the rule gives way and the lowest goes: 4♠ before 8♠, with the
        // joker kept as long as there is a real card.
        QTest::newRow("all fit: lowest real card") << QStringList{"8s", "JK", "4s"} << "4♠";
        QTest::newRow("only jokers") << QStringList{"JK", "JK"} << "JK★";
    }
    void forced_throw_picks() {
        QFETCH(QStringList, hand);
        QFETCH(QString, thrown);
        Table t;
        deal_hand(*t, plain_hand());
        t->melds.push_back(meld_of({"5s", "6s", "7s"}));
        // Filled before the pointers are taken, for the same reason as in throw_rule.
        std::vector<std::string> keep;
        for (const QString& s : hand)
            keep.push_back(s.toStdString());
        std::vector<const char*> row;
        for (const std::string& s : keep)
            row.push_back(s.c_str());
        set_grid(*t, {row});
        t->has_drawn = true;
        // Replaces the timer running since the deal. As has_drawn is set, its expiry leads to the
        // throw and not to a draw.
        t->start_timer(60);
        t->update(60);
        QCOMPARE(card_text(t->discard.back()), thrown);
        QCOMPARE(t->hand_count(), int(hand.size()) - 1);
        QCOMPARE(t->current, 1);
    }

    void lay_off_needs_more_than_one_card() {
        Table t;
        deal_hand(*t, plain_hand());
        t->melds.push_back(meld_of({"5s", "6s", "7s"}));
        t->has_opened = true;
        t->has_drawn = true;
        // The hand is a single card that fits. Laying it off would leave nothing for the throw
        // that ends the turn, so that button stays off although the person has opened.
        set_grid(*t, {{"8s"}});
        t->selected = at(*t, 0, 0);
        t->recalc();
        QVERIFY(!button(*t, ButtonId::LayOff).enabled);
        // The 8♠ fits the run, but there is no other card that could go in its place, so it may be
        // thrown.
        QVERIFY(button(*t, ButtonId::Throw).enabled);
        // The same state with one more card: only the size of the hand can have switched the
        // button on.
        set_grid(*t, {{"8s", "Kd"}});
        t->selected = at(*t, 0, 0);
        t->recalc();
        QVERIFY(button(*t, ButtonId::LayOff).enabled);
    }

    void buttons_before_and_after_drawing() {
        Table t;
        deal_hand(*t, plain_hand());
        // Compares the complete text, so the order of the buttons and the closing separators count
        // too.
        QCOMPARE(GameLog::buttons_text(*t),
                 QStringLiteral("  AKTİF: DESTEDEN AL | AÇILANDAN AL | DİZ | \n"
                                "  PASİF: GERİ VER | ÇİFT | GÖST | AÇ | DEVAM | İŞLE | AT | "));
        t->on_button(ButtonId::DrawDeck);
        QCOMPARE(t->message, QStringLiteral("Desteden çektin"));
        QCOMPARE(GameLog::buttons_text(*t),
                 QStringLiteral("  AKTİF: ÇİFT | DİZ | \n"
                                "  PASİF: DESTEDEN AL | AÇILANDAN AL | GERİ VER | GÖST | AÇ | "
                                "DEVAM | İŞLE | AT | "));
        // Puts a bot on turn without playing up to it.
        t->current = 2;
        t->recalc();
        // Only the first line is compared, the one with the active buttons; a single one stays
        // usable out of turn.
        QCOMPARE(GameLog::buttons_text(*t).section('\n', 0, 0), QStringLiteral("  AKTİF: DİZ | "));
    }

    void empty_deck_at_a_draw_ends_the_set() {
        Table t;
        deal_hand(*t, plain_hand());
        t->deck.clear();
        t->recalc();
        QVERIFY(!button(*t, ButtonId::DrawDeck).enabled);
        // The full draw time passes, so the automatic draw finds no card. That ends the set
        // instead of leaving the turn stuck.
        t->update(24);
        QVERIFY(t->set_over);
        QVERIFY(t->show_result);
        QCOMPARE(t->message, QStringLiteral("Deste bitti"));
        // The set ended for lack of cards, so no row of the result may carry this mark.
        for (const ResultRow& r : t->last_result)
            QVERIFY(r.detail != QStringLiteral("BİTTİ"));
    }
};

// Runs without a display. The moc include below it supplies the code for the Q_OBJECT class
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestTurn)
#include "test_turn.moc"
