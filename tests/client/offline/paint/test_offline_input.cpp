// Input through the window reaches what the painting drew: presses at the centre of the
// stored rectangles, drags and taps on hand cards, at two window sizes.

#include "states.h"

#include <QTest>
#include <algorithm>

using namespace vorta;
using namespace vorta::test;

using StateFn = void (*)(Window&);
// Makes the function pointer a Qt meta type, so that a state builder can be a column of a test
// table.
Q_DECLARE_METATYPE(StateFn)

namespace {

// Phone and wide are both taller than they are broad, unlike the desktop size below.
const QSize PHONE(540, 960);
const QSize WIDE(800, 1200);
// A desktop window: the landscape arrangement.
const QSize DESKTOP(1280, 800);

// Adds three rows holding just a size, so the calling data function must have declared a single
// QSize column first.
void add_sizes(const char* name) {
    QTest::newRow(qPrintable(QStringLiteral("%1 phone").arg(name))) << PHONE;
    QTest::newRow(qPrintable(QStringLiteral("%1 wide").arg(name))) << WIDE;
    QTest::newRow(qPrintable(QStringLiteral("%1 desktop").arg(name))) << DESKTOP;
}

// The data for tests that vary only in window size: three runs each.
void sizes_only() {
    QTest::addColumn<QSize>("size");
    add_sizes("window");
}

// Reads the game's current value for a setup key in the form the setup rectangles use, so the two
// compare directly: "kdv" becomes 1 or 0, and a key not named here falls through to the move time.
int setup_value(const OfflineGame& m, const QString& key) {
    if (key == "set") return m.set_count;
    if (key == "baraj") return m.baraj;
    if (key == "kdv") return m.escalating ? 1 : 0;
    return m.move_secs;
}

// The canvas point in the middle of a slot; slot_pos gives its top left corner.
QPointF centre_of(const OfflineGame& m, Slot s) {
    return m.slot_pos(s.row, s.col) + QPointF(m.card_w / 2, m.card_h / 2);
}

// Does nothing, because a new window already shows the setup screen; it lets that screen stand in
// the same table as the other states.
void setup_screen(Window&) {}

} // namespace

// QTest runs each private slot as a test and calls the slot of the same name ending in _data first
// to fill its rows. The tests share no state: each builds its own Window, with its own game and
// temporary folder.
class TestOfflineInput : public QObject {
    Q_OBJECT
private slots:
    void setup_choices_data() { sizes_only(); }
    void setup_choices() {
        QFETCH(QSize, size);
        Window w(size);
        OfflineGame& m = w.m();
        const auto rects = m.hits.setup_rects; // a copy: every press repaints them
        // Twelve choices spread over four settings.
        QCOMPARE(rects.size(), size_t(4 + 3 + 2 + 3));
        // The defaults are the highlighted choices; each press picks its own value.
        for (const SetupRect& r : rects) {
            // The copied rectangle still fits, because choosing a value does not move the choices.
            w.click(r.rect);
            QCOMPARE(setup_value(m, r.key), r.value);
        }
        w.press(&HitRects::admin_btn);
        QVERIFY(m.admin_open);
    }

    // The choices keep their last value while the program runs: after "ÇIKIŞ" a new visit
    // to the offline table highlights them and plays by them.
    void setup_choices_outlive_the_screen() {
        // Declared outside the inner block, as both windows are given a pointer to it and it has
        // to outlive them.
        SetupChoices remembered;
        // Each value differs from its default, so a choice that was not kept cannot pass by
        // chance.
        const SetupChoices chosen{5, 101, false, 30};
        {
            // This window is destroyed at the end of the block, so only the remembered choices can
            // carry over to the second one.
            Window w(PHONE, 7, &remembered);
            QVERIFY(w.m().setup_choices() == SetupChoices{}); // 9, 71, EVET, 60
            const auto rects = w.m().hits.setup_rects;
            const std::pair<const char*, int> picks[] = {{"set", chosen.set_count},
                                                         {"baraj", chosen.baraj},
                                                         {"kdv", chosen.escalating},
                                                         {"sure", chosen.move_secs}};
            // Clicks the one rectangle that matches both key and value; the false of "kdv" has
            // become 0 in the pairs, as in the rectangles.
            for (const auto& [key, value] : picks)
                for (const SetupRect& r : rects)
                    if (r.key == QLatin1String(key) && r.value == value) w.click(r.rect);
            // Leaving through the logout button is part of the test: the choices must survive this
            // way out, not just the destruction of the window.
            w.click(w.m().hits.logout_btn);
            QCOMPARE(w.host.switches, std::vector<ScreenId>{ScreenId::Login});
        }
        QVERIFY(remembered == chosen);
        Window w(PHONE, 7, &remembered);
        OfflineGame& m = w.m();
        QVERIFY(m.setup_choices() == chosen);
        const QImage img = w.render();
        // Samples one pixel per choice, 10 units in from the left edge and 70 percent down, and
        // converts the canvas point to window coordinates before reading the picture.
        for (const SetupRect& r : m.hits.setup_rects) {
            const bool highlighted = r.value == setup_value(m, r.key);
            const QColor c = img.pixelColor(
                w.at(QPointF(r.rect.left() + 10, r.rect.top() + 0.7 * r.rect.height())));
            // Strong red and green with little blue counts as the gold of a highlighted choice;
            // the limits leave room for shading.
            const bool gold = c.red() > 200 && c.green() > 160 && c.blue() < 120;
            // Comparing the two flags checks both directions: the chosen value is gold and the
            // others are not.
            QVERIFY2(gold == highlighted,
                     qPrintable(QStringLiteral("%1 %2: %3").arg(r.key).arg(r.value).arg(c.name())));
        }
        w.press(&HitRects::start_btn);
        // Starting the game must copy the remembered values into the fields the play uses, here a
        // barrier of 101 and 30 seconds a move.
        QCOMPARE(m.open_barrier, 101);
        QCOMPARE(m.throw_time, 30.0);
    }

    void start_button_starts_the_game_data() { sizes_only(); }
    void start_button_starts_the_game() {
        QFETCH(QSize, size);
        Window w(size);
        // Switches "kdv" off first, since it is on by default; the last check then shows that a
        // choice made on the setup screen reaches the started game.
        for (const SetupRect& r : w.m().hits.setup_rects)
            if (r.key == "kdv" && r.value == 0) w.click(r.rect);
        w.press(&HitRects::start_btn);
        QVERIFY(!w.m().in_setup);
        QCOMPARE(w.m().hand_count(), OfflineGame::HAND_SIZE);
        QVERIFY(!w.m().escalating);
    }

    void logout_wins_everywhere_data() {
        QTest::addColumn<StateFn>("state");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("touch");
        // Eight states, each run once on the phone size with the mouse and once on the wide size
        // by touch, make sixteen rows.
        const std::pair<const char*, StateFn> states[] = {
            {"setup", setup_screen}, {"picker", vorta::test::picker}, {"table", mid_game},
            {"zoom", zoom},          {"meld_pick", meld_pick},        {"confirm", confirm_open},
            {"result", set_result},  {"final", final_table},
        };
        for (const auto& [name, fn] : states) {
            QTest::newRow(qPrintable(QStringLiteral("%1 phone mouse").arg(name)))
                << fn << PHONE << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 wide touch").arg(name)))
                << fn << WIDE << true;
        }
    }
    void logout_wins_everywhere() {
        QFETCH(StateFn, state);
        QFETCH(QSize, size);
        QFETCH(bool, touch);
        Window w(size);
        state(w);
        // Paints after the state is built, so the logout rectangle is the one of this state and
        // not of the setup screen.
        w.paint();
        const QPointF at = w.m().hits.logout_btn.center();
        if (touch)
            w.touch(at);
        else
            w.click(at);
        // Comparing the whole list also catches a press that switches twice or goes on to
        // something beneath the button.
        QCOMPARE(w.host.switches, std::vector<ScreenId>{ScreenId::Login});
    }

    void sound_button_toggles_data() { sizes_only(); }
    void sound_button_toggles() {
        QFETCH(QSize, size);
        Window w(size);
        mid_game(w);
        // Remembers the starting setting rather than assuming it, then expects two presses to
        // bring it back.
        const bool before = w.m().sound_on;
        w.press(&HitRects::sound_btn);
        QCOMPARE(w.m().sound_on, !before);
        w.press(&HitRects::sound_btn);
        QCOMPARE(w.m().sound_on, before);
    }

    void every_action_button_is_reached_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("index");
        // Ten buttons at three sizes make thirty rows, so a failure names the button and the size.
        for (int i = 0; i < 10; ++i) {
            QTest::newRow(qPrintable(QStringLiteral("button %1 phone").arg(i))) << PHONE << i;
            QTest::newRow(qPrintable(QStringLiteral("button %1 wide").arg(i))) << WIDE << i;
            QTest::newRow(qPrintable(QStringLiteral("button %1 desktop").arg(i))) << DESKTOP << i;
        }
    }
    void every_action_button_is_reached() {
        QFETCH(QSize, size);
        QFETCH(int, index);
        Window w(size);
        mid_game(w);
        w.paint();
        // A copy taken before the click, because the press may change the button's state and the
        // expected text depends on whether it was enabled at that moment.
        const ButtonRecord b = w.m().buttons.at(index);
        w.click(b.rect);
        // The log tells which button the press reached, even a disabled one that changes nothing
        // on the table. The closing newline keeps a name from matching a longer one that begins
        // the same way.
        const QString expected = (b.enabled ? QStringLiteral(">>> BUTONA BASILDI: ")
                                            : QStringLiteral(">>> PASİF BUTONA BASILDI: ")) +
                                 QString::fromUtf8(button_name(b.id)) + '\n';
        QVERIFY2(w.log().contains(expected), button_name(b.id));
    }

    void wrapped_meld_block_asks_for_its_own_swap_data() { sizes_only(); }
    // Checks that each block answers for its own meld once the blocks wrap. The joker meld of
    // mid_game is 9♦ 10♦ JK Q♦, and the hand holds the J♦ that fills the gap, so a press on it
    // must ask about the swap.
    void wrapped_meld_block_asks_for_its_own_swap() {
        QFETCH(QSize, size);
        Window w(size);
        mid_game(w);
        OfflineGame& m = w.m();
        // A landscape line holds all eight blocks: more without a joker make a second line.
        const auto first_wrapped = [&] {
            w.paint();
            // Finds the first block that starts below the bottom of block 0, which is the first
            // one on the second line, or gives -1 while all blocks share one line. It paints
            // first, as the rectangles come from painting.
            for (size_t i = 1; i < m.hits.meld_rects.size(); ++i)
                if (m.hits.meld_rects[i].rect.top() > m.hits.meld_rects[0].rect.bottom())
                    return int(i);
            return -1;
        };
        // Adds copies of the first meld, which has no joker, until one wraps; sizes that wrap
        // already skip the loop.
        while (first_wrapped() < 0) {
            m.melds.push_back(m.melds[0]);
            m.recalc();
        }
        // The meld with the joker moves to the second line of blocks.
        const int wrapped = first_wrapped();
        // The joker meld stands at index 2, so the wrapped block must come later for the exchange
        // to move it down a line. It also means that the block just before the wrapped one has no
        // joker after the exchange.
        QVERIFY(wrapped > 2);
        std::swap(m.melds[2], m.melds[size_t(wrapped)]);
        m.recalc();
        // The exchanged melds can differ in width, so the rectangles are stored anew before they
        // are pressed.
        w.paint();
        QCOMPARE(m.hits.meld_rects.size(), m.melds.size());
        w.click(m.hits.meld_rects[size_t(wrapped) - 1].rect); // no joker there: nothing happens
        QVERIFY(!m.show_confirm);
        w.click(m.hits.meld_rects[size_t(wrapped)].rect);
        QVERIFY(m.show_confirm);
        QCOMPARE(m.confirm_action, QStringLiteral("joker"));
        // The pending swap must carry the index of the pressed block, not its position within the
        // line.
        QCOMPARE(m.pending_swap.meld, wrapped);
    }

    void tap_selects_and_second_tap_deselects_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("touch");
        QTest::newRow("phone mouse") << PHONE << false;
        QTest::newRow("wide touch") << WIDE << true;
        QTest::newRow("desktop mouse") << DESKTOP << false;
    }
    void tap_selects_and_second_tap_deselects() {
        QFETCH(QSize, size);
        QFETCH(bool, touch);
        Window w(size);
        mid_game(w);
        OfflineGame& m = w.m();
        // mid_game leaves another card selected, so that is cleared to make the first tap start
        // from nothing.
        m.selected = nullptr;
        m.recalc();
        CardView* card = m.view_at(Slot{1, 2});
        const QPointF c = centre_of(m, card->slot);
        // A short drag, well under a third of a card width, counts as a tap.
        const QPointF nudge(0.1 * m.card_w, 0.05 * m.card_w);
        // Runs the same tap twice: the first must select the card, the second must leave nothing
        // selected. The cast gives both list entries the same pointer type.
        for (CardView* expected : {card, static_cast<CardView*>(nullptr)}) {
            if (touch) {
                w.paint();
                QPointingDevice* dev = Window::touch_device();
                // The touch is spelled out here because Window::touch sends only a press and a
                // release, while this tap needs a small move in between.
                QTest::touchEvent(w.widget.get(), dev).press(0, w.at(c));
                QTest::touchEvent(w.widget.get(), dev).move(0, w.at(c + nudge));
                QTest::touchEvent(w.widget.get(), dev).release(0, w.at(c + nudge));
            } else {
                w.drag(c, c + nudge);
            }
            QVERIFY(!m.dragging);
            QCOMPARE(m.selected, expected);
            // A tap must not shift the card, even though the finger or mouse moved a little.
            QCOMPARE(card->slot, (Slot{1, 2}));
        }
    }

    void drop_on_an_occupied_slot_swaps_data() { sizes_only(); }
    void drop_on_an_occupied_slot_swaps() {
        QFETCH(QSize, size);
        Window w(size);
        mid_game(w);
        OfflineGame& m = w.m();
        // The 7♠ at the start of the top row and the A♥ in the second row trade places.
        CardView* a = m.view_at(Slot{0, 0});
        CardView* b = m.view_at(Slot{1, 3});
        w.drag(centre_of(m, a->slot), centre_of(m, b->slot));
        // Compares the view pointers, so the same two views must have changed slots rather than
        // been built again.
        QCOMPARE(m.view_at(Slot{1, 3}), a);
        QCOMPARE(m.view_at(Slot{0, 0}), b);
        // mid_game deals 3 + 3 + 3 + 4 + 2 = 15 cards, and a swap may lose or double none of them.
        QCOMPARE(m.hand_count(), 15);
    }

    void drop_over_the_discard_throws_nothing_data() { sizes_only(); }
    void drop_over_the_discard_throws_nothing() {
        QFETCH(QSize, size);
        Window w(size);
        mid_game(w);
        OfflineGame& m = w.m();
        const size_t discard = m.discard.size();
        CardView* card = m.view_at(Slot{2, 1});
        // Drops the 7♥ on the middle of the discard zone. The drop must count as a move within the
        // hand, so neither the pile nor the hand may change in size.
        w.drag(centre_of(m, card->slot), m.zone_ak.center());
        QCOMPARE(m.discard.size(), discard);
        QCOMPARE(m.hand_count(), 15);
        QVERIFY(card->slot.valid());
        QCOMPARE(m.view_at(card->slot), card);
        // The nearest slot to a point high above the grid is in the top row.
        QCOMPARE(card->slot.row, 0);
        // The card must rest exactly on its slot, not stay where it was let go.
        QCOMPARE(card->pos, m.slot_pos(card->slot.row, card->slot.col));
    }

    void meld_pick_rows_lay_off_and_a_miss_closes_data() { sizes_only(); }
    void meld_pick_rows_lay_off_and_a_miss_closes() {
        QFETCH(QSize, size);
        {
            // The miss gets its own window, because it closes the picker and the second half needs
            // it open again.
            Window w(size);
            meld_pick(w);
            OfflineGame& m = w.m();
            w.paint();
            QCOMPARE(m.hits.meld_choices.size(), size_t(2));
            const QRectF first = m.hits.meld_choices[0], second = m.hits.meld_choices[1];
            QVERIFY(second.top() > first.bottom());
            // Aims midway between the two rows, a gap the line above has just shown to exist, so
            // that the press lands on neither choice.
            w.click(QPointF(first.center().x(), (first.bottom() + second.top()) / 2));
            QVERIFY(!m.show_meld_pick);
            QVERIFY(m.meld_options.empty());
        }
        Window w(size);
        meld_pick(w);
        OfflineGame& m = w.m();
        w.paint();
        // The second choice is meld 6, 8♥ to Q♥, with the 7♥ placed before it: five cards become
        // six and the 7♥ comes first.
        w.click(m.hits.meld_choices[1]);
        QVERIFY(!m.show_meld_pick);
        QCOMPARE(m.melds[6].cards.size(), size_t(6));
        QCOMPARE(card_text(m.melds[6].cards.front()), QStringLiteral("7♥"));
    }

    void confirmation_buttons_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes phone") << PHONE << true;
        QTest::newRow("no wide") << WIDE << false;
    }
    void confirmation_buttons() {
        QFETCH(QSize, size);
        QFETCH(bool, yes);
        Window w(size);
        ready_to_open(w);
        OfflineGame& m = w.m();
        // Opens the dialog directly with the "open" action, so the test depends on the dialog's
        // own buttons and not on the button that normally leads here.
        m.ask(QStringLiteral("open"), QStringLiteral("ELİNİ AÇIYORSUN — emin misin?"), QString(),
              QStringLiteral("Geri alınamaz."));
        w.paint();
        w.click(m.buttons[9].rect); // the table is blocked under the dialog
        QVERIFY(m.show_confirm);
        // Picks the member to press by pointer to member; press() paints first, so the rectangle
        // is read only once it is stored.
        w.press(yes ? &HitRects::confirm_yes : &HitRects::confirm_no);
        QVERIFY(!m.show_confirm);
        // The person has not opened at the start, so the final state must equal the answer: yes
        // opens the hand, no leaves it closed.
        QCOMPARE(m.has_opened, yes);
    }

    void result_and_final_buttons_data() { sizes_only(); }
    void result_and_final_buttons() {
        QFETCH(QSize, size);
        Window w(size);
        set_result(w);
        OfflineGame& m = w.m();
        // With two sets in all, the first result leads on to set 2 and the second result to the
        // final table.
        m.set_count = 2;
        // A point 20 units from the left edge at half height lies beside the panel, and a press
        // there must not dismiss it.
        w.click(QPointF(20, m.screen_h / 2)); // beside the panel: nothing
        QVERIFY(m.show_result);
        w.press(&HitRects::result_btn);
        QCOMPARE(m.current_set, 2);
        // Ends the second set by a direct call instead of playing it out; as this is the last one,
        // the next press must show the final table.
        m.end_set(QStringLiteral("Deste bitti"));
        w.press(&HitRects::result_btn);
        QVERIFY(m.show_final);
        w.press(&HitRects::final_btn);
        QVERIFY(m.in_setup);
        QVERIFY(!m.show_final);
    }

    void picker_presses_data() { sizes_only(); }
    void picker_presses() {
        QFETCH(QSize, size);
        Window w(size);
        OfflineGame& m = w.m();
        w.press(&HitRects::admin_btn);
        QVERIFY(m.admin_open);
        w.paint();
        // Looks the rectangle up by suit and rank at each call, so it follows the latest stored
        // layout. A card without a cell gives an empty rectangle.
        auto cell = [&](int suit, int rank) {
            for (const AdminCell& c : m.admin_cells)
                if (c.suit == suit && c.rank == rank) return c.rect;
            return QRectF();
        };
        // The same card three times counts twice.
        for (int i = 0; i < 3; ++i)
            w.click(cell(1, 7));
        // Two copies of a card exist, so the third press must have been turned away.
        QCOMPARE(AdminUI::count_all(m, 1, 7), 2);
        // Indicator mode: a card twice in the hand is refused, another one is taken.
        w.press(&OfflineGame::admin_mode_btn);
        // Mode 1 makes the next cell press choose the indicator instead of adding to the hand.
        QCOMPARE(m.admin_pick_mode, 1);
        w.click(cell(1, 7));
        QVERIFY(!m.admin_indicator);
        w.click(cell(0, 2));
        QVERIFY(m.admin_indicator);
        // Choosing an indicator successfully switches back to picking hand cards, which the
        // refused press before it did not do.
        QCOMPARE(m.admin_pick_mode, 0);
        // "7 ÇİFT" holds the 2♠ twice, so the indicator goes.
        w.click(m.admin_presets.at(1).rect);
        QCOMPARE(m.admin_picked.size(), size_t(14));
        QVERIFY(!m.admin_indicator);
        // A press on the first slot of the strip takes that card out; DAĞIT then waits.
        w.paint();
        // The strip slots are not stored in the game, so they are computed from the same screen
        // size.
        const auto layout = AdminUI::layout(QSizeF(m.screen_w, m.screen_h));
        w.click(layout.strip_slots.front());
        QCOMPARE(m.admin_picked.size(), size_t(13));
        // With 13 cards the deal must be refused and the picker stay open; adding the K♣ makes 14,
        // and the same button then starts the game.
        w.press(&OfflineGame::admin_deal);
        QVERIFY(m.admin_open);
        w.click(cell(3, 13));
        w.press(&OfflineGame::admin_deal);
        QVERIFY(!m.admin_open);
        QVERIFY(!m.in_setup);
        QCOMPARE(m.hand_count(), 14);
    }

    // The picker's buttons, its indicator slot, the joker cell and every preset, each
    // pressed at the centre of the rectangle the last paint stored.
    void picker_controls_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("control");
        const char* controls[] = {"TEMİZLE",  "RASTGELE", "KAPAT",    "indicator slot", "joker",
                                  "preset 0", "preset 1", "preset 2", "preset 3",       "preset 4"};
        // Ten controls at two sizes give twenty rows. The text is both the row's name and the key
        // that selects the checks.
        for (const char* c : controls) {
            QTest::newRow(qPrintable(QStringLiteral("%1 phone").arg(QString::fromUtf8(c))))
                << PHONE << QString::fromUtf8(c);
            QTest::newRow(qPrintable(QStringLiteral("%1 wide").arg(QString::fromUtf8(c))))
                << WIDE << QString::fromUtf8(c);
        }
    }
    void picker_controls() {
        QFETCH(QSize, size);
        QFETCH(QString, control);
        Window w(size);
        OfflineGame& m = w.m();
        w.press(&HitRects::admin_btn);
        // Three cards and an indicator chosen by hand before the press.
        m.admin_picked = cds({"Ks", "Ks", "2h"});
        m.admin_indicator = cd("3d");
        w.paint();
        // Keeps the cards as they were before the press, the baseline for controls that must leave
        // the hand alone or only add to it.
        const std::vector<Card> before = m.admin_picked;
        // Turns the cards into their texts, so that hands can be compared by face and order, even
        // between two games.
        auto texts = [](const std::vector<Card>& cards) {
            QStringList out;
            for (const Card& c : cards)
                out << card_text(c);
            return out;
        };
        if (control == QStringLiteral("TEMİZLE")) {
            w.click(m.admin_clear);
            QVERIFY(m.admin_picked.empty());
            QVERIFY(!m.admin_indicator);
        } else if (control == QStringLiteral("RASTGELE")) {
            w.click(m.admin_random);
            QCOMPARE(m.admin_picked.size(), size_t(14));
            QVERIFY(m.admin_indicator);
            // The 3♦ was the indicator before the press; the random cards must still respect the
            // limit of two copies.
            QVERIFY(AdminUI::count_all(m, 2, 3) <= 2);
        } else if (control == QStringLiteral("KAPAT")) {
            w.click(m.admin_close);
            // Closing must discard the picks and return to the setup screen without starting a
            // game.
            QVERIFY(!m.admin_open);
            QVERIFY(m.in_setup);
            QVERIFY(m.admin_picked.empty());
            w.paint();
            QVERIFY(!m.hits.start_btn.isEmpty()); // the setup screen is back
        } else if (control == QStringLiteral("indicator slot")) {
            w.click(m.admin_ind_slot);
            // A press on the indicator slot takes the indicator away and must leave the hand as it
            // was.
            QVERIFY(!m.admin_indicator);
            QCOMPARE(texts(m.admin_picked), texts(before));
        } else if (control == QStringLiteral("joker")) {
            // The joker is the cell with a negative suit, so it is searched for by that rather
            // than by a rank.
            const auto joker = std::find_if(m.admin_cells.begin(), m.admin_cells.end(),
                                            [](const AdminCell& c) { return c.suit < 0; });
            QVERIFY(joker != m.admin_cells.end());
            w.click(joker->rect);
            w.click(joker->rect);
            w.click(joker->rect); // a third joker does not exist
            QCOMPARE(AdminUI::count_hand(m, -1, 0), 2);
            // Three cards were there before, so two accepted jokers make five.
            QCOMPARE(m.admin_picked.size(), before.size() + 2);
        } else {
            // The remaining controls are the presets, and the last character gives the number:
            // "preset 3" is 3.
            const int id = control.back().digitValue();
            OfflineGame::Options quiet;
            quiet.log_enabled = false;
            quiet.data_dir = w.dir.path();
            // Loads the same preset into a second game without a window, so the expected cards
            // come from the preset itself and need not be listed here.
            OfflineGame reference(quiet);
            AdminUI::load_preset(reference, id);
            w.click(m.admin_presets.at(id).rect);
            QCOMPARE(texts(m.admin_picked), texts(reference.admin_picked));
            QCOMPARE(m.admin_picked.size(), size_t(14));
        }
    }

    // Frames are painted only while something on the table moves: waiting for the person
    // to move repaints about once a second (the timer's count), a bot's pause not at all.
    void frames_only_while_something_moves() {
        Window w(PHONE);
        // From here on time passes only through the tick() calls below, so the count of frames
        // does not depend on the speed of the machine.
        w.widget->drive_time_by_hand();
        OfflineGame& m = w.m();
        w.press(&HitRects::start_btn);
        // Handles pending events first, so that a repaint already asked for is not counted, then
        // advances in steps of 0.066 s and lets each step paint. It returns the number of frames
        // painted meanwhile.
        auto frames_over = [&](double seconds) {
            QCoreApplication::processEvents();
            const long long before = w.widget->frames_painted();
            for (double t = 0; t < seconds; t += 0.066) {
                w.widget->tick(0.066);
                QCoreApplication::processEvents();
            }
            return w.widget->frames_painted() - before;
        };
        QVERIFY(m.timer_active);
        const long long waiting = frames_over(4.0);
        // Four seconds take 61 steps, about 4.03 s, so roughly four repaints are due; one more or
        // less is allowed for where the second changes fall.
        QVERIFY2(waiting >= 3 && waiting <= 5, qPrintable(QString::number(waiting)));
        // A throw hands the turn to the first bot, which waits 1.4 s before it plays.
        m.on_button(ButtonId::DrawDeck);
        // Throwing needs a drawn card and a selection, so the first card of the hand is selected
        // after the draw.
        m.selected = m.hand_views().front();
        m.on_button(ButtonId::Throw);
        QCOMPARE(m.current, 1);
        // Removes the enlarged picture of the thrown card, whose display would cause frames of its
        // own, and the next line lets the repaints already asked for happen before counting.
        m.zoom_card = nullptr;
        QCoreApplication::processEvents();
        // The loop makes 19 steps, about 1.25 s, which stays within the bot's 1.4 s pause.
        QCOMPARE(frames_over(1.2), 0LL);
        // The turn is still the bot's, so the zero above was measured while it was waiting and not
        // after it had played.
        QCOMPARE(m.current, 1);
    }
};

QTEST_MAIN(TestOfflineInput)
#include "test_offline_input.moc"
