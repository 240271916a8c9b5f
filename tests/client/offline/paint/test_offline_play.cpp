// A person plays a whole offline game through the window, from the setup screen to the
// final table and back, pressing only what the painting drew: the choices, the action
// buttons, the hand's cards, the result and final buttons. The bots play on the frame
// tick, so the game runs in simulated time.

#include "paint_fixture.h"

#include <QTest>

using namespace vorta;
using namespace vorta::test;

namespace {

const ButtonRecord* button(const OfflineGame& m, ButtonId id) {
    return &m.button(id);
}

CardView* first_throwable(const OfflineGame& m) {
    for (CardView* v : m.hand_views())
        if (m.throwable(v->data)) return v;
    return nullptr;
}

QPointF centre(const OfflineGame& m, const CardView& v) {
    return m.slot_pos(v.slot.row, v.slot.col) + QPointF(m.card_w / 2, m.card_h / 2);
}

// One step of the person: whatever the screen asks for next.
void play_step(Window& w) {
    OfflineGame& m = w.m();
    w.paint();
    if (m.show_result) return w.click(m.hits.result_btn);
    if (m.show_confirm) return w.click(m.hits.confirm_no);
    if (m.show_meld_pick) return w.click(QPointF(10, m.screen_h / 2));
    if (!m.my_turn()) return w.widget->tick(0.5); // the bots take their turns
    if (!m.has_drawn) {
        // With the deck used up the draw waits for the timer, which ends the set.
        const ButtonRecord* draw = button(m, ButtonId::DrawDeck);
        return draw->enabled ? w.click(draw->rect) : w.widget->tick(1.0);
    }
    CardView* card = first_throwable(m);
    QVERIFY(card);
    if (m.selected != card) w.drag(centre(m, *card), centre(m, *card)); // a tap selects
    QCOMPARE(m.selected, card);
    const ButtonRecord* at = button(m, ButtonId::Throw);
    QVERIFY(at->enabled);
    w.click(at->rect);
}

} // namespace

class TestOfflinePlay : public QObject {
    Q_OBJECT
private slots:
    void a_whole_game_from_setup_to_the_final_table_and_back() {
        Window w(QSize(540, 960), 23);
        OfflineGame& m = w.m();
        for (const SetupRect& r : std::vector<SetupRect>(m.hits.setup_rects))
            if (r.key == QStringLiteral("set") && r.value == 5) w.click(r.rect);
        QCOMPARE(m.set_count, 5);
        w.press(&HitRects::start_btn);
        QVERIFY(!m.in_setup);
        int sets_seen = 1, steps = 0;
        while (!m.show_final && steps++ < 20000) {
            const int set_before = m.current_set;
            play_step(w);
            if (QTest::currentTestFailed()) return;
            if (m.current_set != set_before) ++sets_seen;
        }
        QVERIFY2(m.show_final, "the game did not reach its final table");
        QCOMPARE(sets_seen, 5);
        w.save(QStringLiteral("played_final"));
        w.press(&HitRects::final_btn);
        QVERIFY(m.in_setup);
        QCOMPARE(m.set_count, 5); // the choices of the last game stay
        QVERIFY(w.log().contains(QStringLiteral(">>> BUTONA BASILDI: AT")));
    }
};

QTEST_MAIN(TestOfflinePlay)
#include "test_offline_play.moc"
