// The pointer handler: which screen or overlay takes a press, picking up, dragging, dropping,
// and the test-hand picker's presses.
#include "client/offline/admin_ui.h"
#include "fixture.h"

#include <QtTest>

using namespace vorta;
using namespace vorta::test;

namespace {
std::vector<Card> filler() {
    return cds(
        {"Kc", "2s", "9d", "4h", "Ah", "6c", "10s", "3d", "8h", "Qd", "5s", "7s", "Jc", "9h"});
}
// slot_pos gives the top left corner, so half a card is added to reach the middle.
QPointF centre(OfflineGame& g, int r, int c) {
    return g.slot_pos(r, c) + QPointF(g.card_w / 2, g.card_h / 2);
}
// A full gesture followed by one frame of 16 ms, so the checks see the table after the drop and an
// update.
void drag(OfflineGame& g, QPointF from, QPointF to) {
    press_at(g, from);
    move_to(g, to);
    release_at(g, to);
    g.update(0.016);
}
// The painter's rectangles for the screens this test presses on.
void paint_rects(OfflineGame& g) {
    // No painter runs in this test, so the click areas are filled by hand. They do not overlap, so
    // each pressed point belongs to just one of them, and a second reaction would come from the
    // handler's order and not from the layout.
    g.hits.logout_btn = QRectF(800, 50, 108, 44);
    g.hits.sound_btn = QRectF(920, 50, 44, 44);
    g.hits.start_btn = QRectF(200, 1200, 600, 78);
    g.hits.admin_btn = QRectF(300, 1300, 400, 56);
    g.hits.setup_rects = {SetupRect{QRectF(100, 400, 100, 64), QStringLiteral("baraj"), 101},
                          SetupRect{QRectF(100, 500, 100, 64), QStringLiteral("kdv"), 0}};
    g.hits.result_btn = QRectF(300, 900, 400, 80);
    g.hits.final_btn = QRectF(300, 1000, 400, 80);
    g.hits.confirm_yes = QRectF(100, 800, 300, 80);
    g.hits.confirm_no = QRectF(600, 800, 300, 80);
}
} // namespace

class TestPointer : public QObject {
    Q_OBJECT
private slots:
    void logout_wins_over_every_screen_data() {
        QTest::addColumn<int>("screen");
        QTest::newRow("setup") << 0;
        QTest::newRow("picker") << 1;
        QTest::newRow("confirmation") << 2;
        QTest::newRow("meld pick") << 3;
        QTest::newRow("result") << 4;
        QTest::newRow("final") << 5;
    }
    void logout_wins_over_every_screen() {
        QFETCH(int, screen);
        Table t;
        int left = 0;
        t->on_logout = [&left] { ++left; };
        // Screen 0 is the setup screen a new table starts on; all the others need a dealt game
        // first.
        if (screen != 0) deal_hand(*t, filler());
        if (screen == 1) t->open_admin();
        // Going double needs a drawn card, and its button leaves the question open. The later
        // check that going_double is false shows that the logout press did not also answer it.
        if (screen == 2) {
            t->draw_from_deck();
            t->on_button(ButtonId::GoDouble);
        }
        if (screen == 3) t->show_meld_pick = true;
        if (screen == 4) t->end_set(QStringLiteral("Deste bitti"));
        if (screen == 5) t->show_final = true;
        paint_rects(*t);
        press_at(*t, t->hits.logout_btn.center());
        // Exactly one call: the press must neither be lost to the overlay nor be handled twice.
        QCOMPARE(left, 1);
        // Nothing else took the press.
        if (screen == 2) QVERIFY(t->show_confirm && !t->going_double);
        if (screen == 3) QVERIFY(t->show_meld_pick);
    }

    void setup_screen_presses() {
        Table t;
        paint_rects(*t);
        // The value comes from the rectangle: the point (150, 430) lies in the one that carries
        // baraj 101. The second rectangle carries kdv 0, which turns escalating off.
        press_at(*t, QPointF(150, 430));
        QCOMPARE(t->baraj, 101);
        press_at(*t, QPointF(150, 530));
        QVERIFY(!t->escalating);
        press_at(*t, QPointF(5, 5)); // nothing there
        QVERIFY(t->in_setup);
        press_at(*t, t->hits.admin_btn.center());
        QVERIFY(t->admin_open);
        QVERIFY(t->admin_picked.empty());
        QCOMPARE(t->admin_pick_mode, 0);
        // The 52 suit and rank combinations and one cell for the joker.
        QCOMPARE(t->admin_cells.size(), size_t(53));
        press_at(*t, t->admin_close.center());
        QVERIFY(!t->admin_open && t->in_setup);
        press_at(*t, t->hits.start_btn.center());
        QVERIFY(!t->in_setup);
        // The chosen baraj becomes the barrier when the game starts.
        QCOMPARE(t->open_barrier, 101);
        QCOMPARE(t->hand_count(), 14);
    }

    void result_and_final_buttons() {
        Table t;
        t->set_count = 5;
        deal_hand(*t, filler());
        // Set after the deal, because deal_hand starts a new game at set 1. With five of five sets
        // played, the result button leads to the final screen instead of another set.
        t->current_set = 5;
        t->end_set(QStringLiteral("Deste bitti"));
        paint_rects(*t);
        press_at(*t, QPointF(5, 5));
        QVERIFY(t->show_result);
        press_at(*t, t->hits.result_btn.center());
        QVERIFY(t->show_final);
        // The rectangle of the result screen is still filled in, but the final screen is on top
        // now and must ignore it.
        press_at(*t, t->hits.result_btn.center());
        QVERIFY(t->show_final);
        press_at(*t, t->hits.final_btn.center());
        QVERIFY(t->in_setup && !t->show_final);
    }

    void confirmation_takes_only_yes_and_no() {
        Table t;
        deal_hand(*t, filler());
        t->draw_from_deck();
        t->on_button(ButtonId::GoDouble);
        paint_rects(*t);
        // Both presses hit something that would react without the question: a table button and a
        // card of the hand. Neither may act or begin a drag.
        press_at(*t, button(*t, ButtonId::Throw).rect.center());
        press_at(*t, centre(*t, 0, 0));
        QVERIFY(t->show_confirm);
        QVERIFY(!t->dragging);
        press_at(*t, t->hits.confirm_yes.center());
        QVERIFY(!t->show_confirm);
        QVERIFY(t->going_double);
    }

    void tap_selects_and_deselects() {
        Table t;
        deal_hand(*t, filler());
        CardView* v = at(*t, 0, 3);
        tap(*t, 0, 3);
        QCOMPARE(t->selected, v);
        // The press picks the card up, so after the tap it must be back exactly on its slot.
        QCOMPARE(v->pos, t->slot_pos(0, 3));
        tap(*t, 0, 3);
        QCOMPARE(t->selected, nullptr);
        // A small slip still counts as a tap.
        drag(*t, centre(*t, 0, 3), centre(*t, 0, 3) + QPointF(0.3 * t->card_w, 0));
        // The slip of 0.3 card widths stays under the limit for a drag. The previous tap had
        // cleared the selection, so this one selects the card again, in the same slot.
        QCOMPARE(t->selected, v);
        QCOMPARE(t->view_at(Slot{0, 3}), v);
    }

    void drop_swaps_or_moves() {
        Table t;
        deal_hand(*t, filler());
        CardView* a = at(*t, 0, 0);
        CardView* b = at(*t, 0, 5);
        tap(*t, 0, 0);
        // Dropped five units off the centre, so the card has to snap to the slot. The slot is
        // taken, and the two cards change places, both in the grid and in their own slot fields.
        drag(*t, centre(*t, 0, 0), centre(*t, 0, 5) + QPointF(5, 5));
        QCOMPARE(at(*t, 0, 5), a);
        QCOMPARE(at(*t, 0, 0), b);
        QCOMPARE(a->slot, (Slot{0, 5}));
        QCOMPARE(b->slot, (Slot{0, 0}));
        QCOMPARE(t->selected, a); // the selection stays
        // The target is empty this time, so nothing comes back and the old slot is left empty.
        drag(*t, centre(*t, 0, 5), centre(*t, 2, 7));
        QCOMPARE(at(*t, 2, 7), a);
        QCOMPARE(at(*t, 0, 5), nullptr);
        QCOMPARE(t->hand_count(), 14);
    }

    void drop_over_the_discard_zone_throws_nothing() {
        Table t;
        deal_hand(*t, filler());
        t->draw_from_deck();
        CardView* v = at(*t, 1, 0);
        const size_t discard = t->discard.size();
        // The discard zone is no drop target: the card goes to the slot nearest to it. Throwing
        // works only through the button, so the pile keeps its size and the hand its 15 cards.
        drag(*t, centre(*t, 1, 0), t->zone_ak.center());
        QCOMPARE(t->discard.size(), discard);
        QCOMPARE(t->hand_count(), 15);
        QVERIFY(v->slot.valid());
        QCOMPARE(t->view_at(v->slot), v);
        QCOMPARE(v->slot, t->nearest_slot(t->zone_ak.center()));
    }

    void mouse_release_is_noticed_by_the_frame() {
        Table t;
        deal_hand(*t, filler());
        press_at(*t, centre(*t, 0, 2));
        QVERIFY(t->dragging);
        move_to(*t, centre(*t, 2, 2));
        // The second argument tells the frame whether the mouse button is still down. No release
        // event is sent here: while it is true the drag goes on, and the first frame with false
        // drops the card at the last position.
        t->update(0.016, true);
        QVERIFY(t->dragging);
        QCOMPARE(t->fresh_card, nullptr);
        t->update(0.016, false);
        QVERIFY(!t->dragging);
        QVERIFY(at(*t, 2, 2));
    }

    void buttons_and_sound_through_presses() {
        Table t;
        deal_hand(*t, filler());
        paint_rects(*t);
        press_at(*t, button(*t, ButtonId::Throw).rect.center()); // disabled: nothing
        QVERIFY(!t->has_drawn);
        press_at(*t, button(*t, ButtonId::DrawDeck).rect.center());
        QVERIFY(t->has_drawn);
        QVERIFY(t->sound_on);
        press_at(*t, t->hits.sound_btn.center());
        QVERIFY(!t->sound_on);
        press_at(*t, QPointF(1, 1)); // an empty spot of the table
        QVERIFY(!t->dragging && !t->selected);
    }

    void picker_press_rules() {
        Table t;
        paint_rects(*t);
        t->open_admin();
        // Finds a cell by suit and rank, with suit -1 and rank 0 for the joker. An unknown pair
        // gives the point (0, 0) instead of an error.
        auto cell = [&](int suit, int rank) {
            for (const AdminCell& c : t->admin_cells)
                if (c.suit == suit && c.rank == rank) return c.rect.center();
            return QPointF();
        };
        // A press where a table button would be does nothing here.
        press_at(*t, QPointF(540, t->grid_top - 40));
        QVERIFY(t->admin_open);
        // Three presses but two cards: each card exists twice, so the third is refused.
        for (int i = 0; i < 3; ++i)
            press_at(*t, cell(0, 7));
        QCOMPARE(t->admin_picked.size(), size_t(2));
        press_at(*t, t->admin_mode_btn.center());
        QCOMPARE(t->admin_pick_mode, 1);
        press_at(*t, cell(-1, 0)); // the joker cannot be the indicator
        QVERIFY(!t->admin_indicator);
        // With both 7♠ in the hand no copy is left to turn up. A refused press also keeps the
        // indicator mode on, so the next cell still sets the indicator.
        press_at(*t, cell(0, 7)); // already twice in the hand
        QVERIFY(!t->admin_indicator);
        press_at(*t, cell(2, 3));
        QCOMPARE(card_text(t->admin_indicator), QStringLiteral("3♦"));
        QCOMPARE(t->admin_pick_mode, 0);
        // The indicator counts as one copy of the 3♦, so the first press adds the second copy and
        // the next one is refused.
        press_at(*t, cell(2, 3));
        press_at(*t, cell(2, 3));
        QCOMPARE(AdminUI::count_all(*t, 2, 3), 2);
        QCOMPARE(t->admin_count(2, 3), 2);
        // The strip: the first slot removes the first chosen card.
        const QPointF first(20 + 5, t->admin_strip.top() + 40);
        press_at(*t, first);
        QCOMPARE(texts(t->admin_picked), QStringLiteral("7♠ 3♦"));
        press_at(*t, QPointF(5, t->admin_strip.top() + 40)); // left of the slots
        QCOMPARE(t->admin_picked.size(), size_t(2));
        // The preset holding 2♠ twice clears a 2♠ indicator.
        t->admin_indicator = cd("2s");
        press_at(*t, t->admin_presets[1].rect.center());
        QCOMPARE(t->admin_picked.size(), size_t(14));
        QVERIFY(!t->admin_indicator);
        // The thirteen presses after this must fill the hand, so once cleared the picker has to be
        // choosing hand cards and not the indicator.
        press_at(*t, t->admin_ind_slot.center());
        press_at(*t, t->admin_clear.center());
        QVERIFY(t->admin_picked.empty());
        for (int r = 1; r <= 13; ++r)
            press_at(*t, cell(1, r));
        press_at(*t, t->admin_deal.center()); // 13 cards: nothing
        QVERIFY(t->admin_open);
        t->admin_indicator = cd("3d");
        // Fills the hand up to 14 while keeping within two copies of the 3♦, with the indicator
        // counted as one of them.
        press_at(*t, t->admin_random.center());
        QCOMPARE(t->admin_picked.size(), size_t(14));
        QVERIFY(AdminUI::count_all(*t, 2, 3) <= 2);
        const QString chosen = texts(t->admin_picked);
        press_at(*t, t->admin_deal.center());
        QVERIFY(!t->admin_open && !t->in_setup);
        QCOMPARE(card_text(t->indicator), QStringLiteral("3♦"));
        // The deal arranges the hand, so its order differs from the order of choice. Both lists
        // are sorted and compare as sets that keep duplicates.
        QStringList dealt, wanted = chosen.split(' ');
        for (const Card& c : t->hand_datas())
            dealt << card_text(c);
        dealt.sort();
        wanted.sort();
        QCOMPARE(dealt, wanted);
    }

    void random_hand_never_holds_both_copies_of_the_indicator() {
        Table t;
        t->open_admin();
        t->admin_indicator = cd("3d");
        // The hands are random, so one passing proves little; 200 are drawn. The limit is one copy
        // in the hand, because the indicator is the other.
        for (int i = 0; i < 200; ++i) {
            AdminUI::fill_random(*t);
            QVERIFY(AdminUI::count_hand(*t, 2, 3) <= 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestPointer)
#include "test_pointer.moc"
