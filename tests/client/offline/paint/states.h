#pragma once
// The main states of the offline game, built directly on the controller's fields so that
// each picture shows many marks at once.

#include "client/offline/admin_ui.h"
#include "paint_fixture.h"

namespace vorta::test {

// A table mid-game: the person has opened and drawn, a card is selected, eight melds
// lie on the table (one whose joker the person could take), the indicator is declared.
inline void mid_game(Window& w) {
    OfflineGame& m = w.m();
    m.start_game();
    m.draw_from_deck();
    auto hand = Window::row_of(0, 0, cds({"7s", "8s", "9s"}));
    for (auto& e : Window::row_of(0, 4, cds({"5h", "5d", "5c"})))
        hand.push_back(e);
    for (auto& e : Window::row_of(0, 8, cds({"Kd", "Jd", "3c"})))
        hand.push_back(e);
    for (auto& e : Window::row_of(1, 0, cds({"Qc", "Jh", "3d", "Ah"})))
        hand.push_back(e);
    for (auto& e : Window::row_of(2, 0, cds({"2s", "7h"})))
        hand.push_back(e);
    w.set_hand(hand);
    m.has_opened = true;
    m.melds = {
        {1, cds({"4h", "5h", "6h"}), false},
        {2, cds({"Jc", "Js", "Jh"}), false},
        {3, cds({"9d", "10d", "JK", "Qd"}), false},
        {0, cds({"2c", "3c", "4c", "5c"}), false},
        {1, cds({"Ks", "Kh", "Kc"}), false},
        {2, cds({"6s", "6s"}), true},
        {3, cds({"8h", "9h", "10h", "Jh", "Qh"}), false},
        {0, cds({"As", "Ad", "Ac"}), false},
    };
    m.opponents[1].opened = true;
    m.opponents[0].opened = true;
    m.last_opener = QStringLiteral("Oyuncu 3 (75)");
    m.indicator_declared = true;
    m.selected = m.view_at(Slot{0, 8});
    m.fresh_card = m.view_at(Slot{2, 1})->data;
    m.recalc();
}

// The person's hand ready to open: a run, a group and a few loose cards.
inline void ready_to_open(Window& w) {
    OfflineGame& m = w.m();
    m.start_game();
    m.draw_from_deck();
    auto hand = Window::row_of(0, 0, cds({"10s", "Js", "Qs", "Ks"}));
    for (auto& e : Window::row_of(0, 5, cds({"Ah", "Ad", "Ac"})))
        hand.push_back(e);
    for (auto& e : Window::row_of(1, 0, cds({"7d", "8d", "9d"})))
        hand.push_back(e);
    for (auto& e : Window::row_of(2, 0, cds({"2c", "4h", "6s", "9h", "JK"})))
        hand.push_back(e);
    w.set_hand(hand);
}

inline void meld_pick(Window& w) {
    mid_game(w);
    OfflineGame& m = w.m();
    m.selected = m.view_at(Slot{2, 1}); // 7h: after 4h 5h 6h, or before 8h ... Qh
    m.meld_options.clear();
    MeldChoice a;
    a.meld = 0;
    a.pos = "son";
    MeldChoice b;
    b.meld = 6;
    b.pos = "bas";
    m.meld_options = {a, b};
    m.show_meld_pick = true;
    m.recalc();
}

inline void confirm_open(Window& w) {
    ready_to_open(w);
    w.m().on_button(ButtonId::Open);
}

inline void set_result(Window& w) {
    mid_game(w);
    w.m().end_set(QStringLiteral("SEN BİTTİN!"), 0);
}

inline void final_table(Window& w) {
    set_result(w);
    OfflineGame& m = w.m();
    m.current_set = m.set_count;
    m.scores = {120, 340, 95, 410};
    m.new_set();
}

inline void zoom(Window& w) {
    mid_game(w);
    OfflineGame& m = w.m();
    m.zoom_card = cd("Qh");
    m.zoom_time = 0.6;
    m.zoom_who = QStringLiteral("Oyuncu 2 attı");
    m.recalc();
}

inline void picker(Window& w) {
    OfflineGame& m = w.m();
    m.open_admin();
    AdminUI::load_preset(m, 3);
    m.admin_picked.pop_back();
    m.admin_indicator = cd("8h");
    m.recalc();
}

} // namespace vorta::test
