// The indicator card through its states: not held, held, declared, takeable, taken, done.
#include "fixture.h"

#include <QtTest>

using namespace vorta;
using namespace vorta::test;

namespace {
// Holds the indicator's twin (9♦) and five pairs once the indicator is taken for the Q♣.
std::vector<Card> twin_hand() {
    // Fourteen cards: the pairs 2♠, 3♥, 4♦ and 5♣, the run 7♥ 8♥ 9♥, and the singles 9♦, K♦ and
    // Q♣. The 9♦ finds its partner only when the Q♣ has gone to the table for the indicator.
    return cds(
        {"9d", "2s", "2s", "3h", "3h", "4d", "4d", "5c", "5c", "7h", "8h", "9h", "Kd", "Qc"});
}
QString gost(const OfflineGame& g) {
    return button(g, ButtonId::Indicator).l2;
}
bool gost_on(const OfflineGame& g) {
    return button(g, ButtonId::Indicator).enabled;
}
// Returns the first view in hand_views order, so with two equal cards the earlier one wins. It
// gives nullptr when the card is absent, and the callers use the result unchecked, so the card
// must be in the hand.
CardView* find_text(OfflineGame& g, const char* text) {
    for (CardView* v : g.hand_views())
        if (card_text(v->data) == QString::fromUtf8(text)) return v;
    return nullptr;
}
// Sets the selection without a press. The recalc has to follow, because the enabled flags of the
// buttons depend on the selected card.
void select(OfflineGame& g, CardView* v) {
    g.selected = v;
    g.recalc();
}
// Declared, drawn, gone double, the Q♣ given for the indicator.
void take_for_queen(Table& t) {
    deal_hand(*t, twin_hand(), cd("9d"));
    // The same button does two jobs. Here, before the draw, it declares; at the end, with double
    // confirmed and a card selected, it takes. Drawing before this line would expire the right to
    // declare.
    t->on_button(ButtonId::Indicator);
    // Fixes the drawn card. The K♠ matches nothing in the hand, so the five pairs stay five.
    on_deck(*t, "Ks");
    t->on_button(ButtonId::DrawDeck);
    t->on_button(ButtonId::GoDouble);
    yes(*t);
    select(*t, find_text(*t, "Q♣"));
    t->on_button(ButtonId::Indicator);
}
} // namespace

class TestIndicator : public QObject {
    Q_OBJECT
private slots:
    void not_held_is_never_enabled() {
        Table t;
        // The hand has the 9♥ and the 9♣ but no 9♦: equal rank in another suit does not count as
        // holding the indicator.
        deal_hand(*t,
                  cds({"Kc", "2s", "9h", "4h", "Ah", "6c", "10s", "3d", "8h", "Qd", "5s", "7s",
                       "Jc", "9c"}),
                  cd("9d"));
        QVERIFY(!t->has_indicator);
        QCOMPARE(gost(*t), QStringLiteral("BENDE"));
        QVERIFY(!gost_on(*t));
        // Asked directly, past the disabled button, the method must refuse by itself.
        t->declare_indicator();
        QVERIFY(!t->indicator_declared);
    }

    void held_can_be_declared_before_drawing() {
        Table t;
        deal_hand(*t, twin_hand(), cd("9d"));
        QVERIFY(t->has_indicator);
        QCOMPARE(card_text(t->indicator), QStringLiteral("9♦"));
        // The label is the same as for a player without the twin; only the enabled flag tells the
        // two states apart.
        QCOMPARE(gost(*t), QStringLiteral("BENDE"));
        QVERIFY(gost_on(*t));
        t->on_button(ButtonId::Indicator);
        QVERIFY(t->indicator_declared);
        QCOMPARE(t->message, QStringLiteral("GÖSTERGE BEYAN EDİLDİ — almak için ÇİFTE GİT"));
        // Once declared, the button goes off until the player has gone double, so a second press
        // cannot declare again.
        QCOMPARE(gost(*t), QStringLiteral("ÇİFTE GEREK"));
        QVERIFY(!gost_on(*t));
        // The declaration outlives the draw.
        t->on_button(ButtonId::DrawDeck);
        QVERIFY(t->indicator_declared && !t->indicator_done);
        QCOMPARE(gost(*t), QStringLiteral("ÇİFTE GEREK"));
        // This only opens the confirmation. Its first line is read while the question is still
        // unanswered.
        t->on_button(ButtonId::GoDouble);
        QCOMPARE(t->confirm_line1, QStringLiteral("Çifte gidince göstergeyi de alabilirsin."));
    }

    void drawing_without_declaring_closes_it_at_the_first_throw() {
        Table t;
        deal_hand(*t, twin_hand(), cd("9d"));
        t->on_button(ButtonId::DrawDeck);
        // The draw alone ends the chance to declare. indicator_done follows with the throw below,
        // and only then is the label checked for BİTTİ.
        QVERIFY(t->indicator_expired);
        QVERIFY(!gost_on(*t));
        t->declare_indicator();
        QVERIFY(!t->indicator_declared);
        select(*t, find_text(*t, "Q♣"));
        t->on_button(ButtonId::Throw);
        QVERIFY(t->indicator_done);
        QCOMPARE(gost(*t), QStringLiteral("BİTTİ"));
    }

    void declared_and_double_takes_with_a_selected_card() {
        Table t;
        deal_hand(*t, twin_hand(), cd("9d"));
        t->on_button(ButtonId::Indicator);
        t->on_button(ButtonId::DrawDeck);
        t->on_button(ButtonId::GoDouble);
        yes(*t);
        QCOMPARE(t->message, QStringLiteral("ÇİFTE GİDİYORSUN — artık göstergeyi alabilirsin"));
        QCOMPARE(gost(*t), QStringLiteral("AL"));
        // The right to take and the button are separate: can_take_indicator is already true, while
        // the button also waits for a selected card to give in exchange.
        QVERIFY(t->can_take_indicator());
        QVERIFY(!gost_on(*t)); // no card selected yet
        CardView* queen = find_text(*t, "Q♣");
        // Copied before the exchange, so that the place of the Q♣ can be checked after the card in
        // it has changed.
        const Slot slot = queen->slot;
        select(*t, queen);
        QVERIFY(gost_on(*t));
        t->on_button(ButtonId::Indicator);
        QVERIFY(t->indicator_taken);
        // The exchange goes both ways: the Q♣ becomes the turned-up card and the 9♦ appears in the
        // very slot the Q♣ had.
        QCOMPARE(card_text(t->indicator), QStringLiteral("Q♣"));
        QCOMPARE(at_text(*t, slot.row, slot.col), QStringLiteral("9♦"));
        QCOMPARE(t->message, QStringLiteral("GÖSTERGE ALINDI — Q♣ verildi. Şimdi ÇİFTE AÇ"));
        QCOMPARE(gost(*t), QStringLiteral("GERİ AL"));
        QVERIFY(gost_on(*t));
        // Holding the taken indicator before opening, nothing can be thrown.
        select(*t, find_text(*t, "K♠"));
        QVERIFY(!button(*t, ButtonId::Throw).enabled);
    }

    void giving_back_changes_the_first_card_of_that_value() {
        Table t;
        take_for_queen(t);
        // After the take the hand has two 9♦, the player's own and the one from the table. Giving
        // back changes the first one found, so the Q♣ returns to the twin's slot and not to the
        // one it left.
        const Slot twin = find_text(*t, "9♦")->slot; // the own twin comes first
        t->on_button(ButtonId::Indicator);
        QVERIFY(!t->indicator_taken);
        QVERIFY(t->indicator_declared);
        QCOMPARE(at_text(*t, twin.row, twin.col), QStringLiteral("Q♣"));
        QCOMPARE(card_text(t->indicator), QStringLiteral("9♦"));
        QCOMPARE(t->message, QStringLiteral("Gösterge geri verildi"));
        // The turned-up card is no card of the hand.
        for (CardView* v : t->hand_views())
            QVERIFY(v->data != t->indicator);
        // One 9♦ stays in the hand and reads the same as the indicator, so the loop above has to
        // compare card identity, not value. The count then goes from two to one: a duplicate left
        // behind would give 2, a lost twin 0.
        int nines = 0;
        for (CardView* v : t->hand_views())
            nines += card_text(v->data) == QStringLiteral("9♦");
        QCOMPARE(nines, 1);
    }

    void opening_with_it_makes_it_final() {
        Table t;
        take_for_queen(t);
        t->on_button(ButtonId::Arrange); // pairs
        QVERIFY(button(*t, ButtonId::Open).enabled);
        t->on_button(ButtonId::Open);
        yes(*t);
        QVERIFY(t->has_opened);
        QVERIFY(t->indicator_done);
        // Both flags stand together after opening: taken records the exchange, done closes it. The
        // direct undo call below must therefore leave the Q♣ on the table.
        QVERIFY(t->indicator_taken);
        QCOMPARE(gost(*t), QStringLiteral("BİTTİ"));
        QVERIFY(!gost_on(*t));
        t->undo_indicator();
        QCOMPARE(card_text(t->indicator), QStringLiteral("Q♣"));
    }

    void timeout_gives_it_back_before_the_forced_throw() {
        Table t;
        take_for_queen(t);
        // One step of 60 seconds uses up the whole turn. The exchange has to be undone first,
        // since a player holding the taken indicator before opening may not throw.
        t->update(60);
        QVERIFY(!t->indicator_taken);
        QCOMPARE(card_text(t->indicator), QStringLiteral("9♦"));
        QCOMPARE(t->current, 1);
        QCOMPARE(card_text(t->discard.back()), QStringLiteral("2♠"));
    }

    void new_set_resets_every_flag() {
        Table t;
        take_for_queen(t);
        // By now taken, declared and going_double are set, and ending the set adds set_over, so
        // the checks below see real resets and not just starting values.
        t->end_set(QStringLiteral("Deste bitti"));
        t->new_set();
        QVERIFY(!t->indicator_taken && !t->indicator_declared && !t->indicator_done &&
                !t->indicator_expired && !t->going_double && !t->has_opened && !t->set_over);
        QVERIFY(!t->indicator_orig && !t->indicator_given);
        QCOMPARE(t->current_set, 2);
    }
};

// Runs under a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestIndicator)
#include "test_indicator.moc"
