// Pointer input on the offline table: which screen or overlay a press belongs to, picking
// up, dragging and dropping hand cards.
#include "admin_ui.h"
#include "offline_game.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorta {

// Names the states in which pointer() ends a press before it reaches the hand; a new overlay has
// to be added in both places.
bool OfflineGame::overlay_blocks_hand() const {
    return in_setup || admin_open || show_result || show_confirm || show_meld_pick || show_final;
}

// Clears the former picks first, so the panel opens without a selection.
void OfflineGame::open_admin() {
    admin_open = true;
    admin_picked.clear();
    admin_indicator = nullptr;
    admin_pick_mode = 0;
    recalc();
}

// Passes a press down from the logout button through the overlays to the table, and the first that
// applies ends it. An open overlay takes the press even when it hits none of its buttons, so
// nothing underneath reacts.
void OfflineGame::pointer(const PointerEvent& ev) {
    pointer_pos = ev.pos;
    primary_held = ev.primary_held;
    const bool press = ev.type == PointerEvent::Type::Press && (ev.touch || ev.primary);
    const QPointF p = ev.pos;
    if (press) {
        if (hits.logout_btn.contains(p)) {
            if (on_logout) on_logout();
            return;
        }
        if (admin_open) {
            AdminUI::click(*this, p);
            return;
        }
        if (show_final) {
            if (hits.final_btn.contains(p)) restart_game();
            return;
        }
        if (in_setup) {
            for (const SetupRect& r : hits.setup_rects)
                if (r.rect.contains(p)) {
                    apply_setup(r.key, r.value);
                    return;
                }
            if (hits.start_btn.contains(p))
                start_game();
            else if (hits.admin_btn.contains(p))
                open_admin();
            return;
        }
        if (show_result) {
            if (hits.result_btn.contains(p)) new_set();
            return;
        }
        if (show_meld_pick) {
            // Options and drawn rectangles are separate lists, so only indices present in both are
            // used.
            const std::size_t n = std::min(meld_options.size(), hits.meld_choices.size());
            for (std::size_t i = 0; i < n; ++i)
                if (hits.meld_choices[i].contains(p)) {
                    // Copied because the list is a member that do_meld() can change while it runs.
                    const LayOffOption opt = meld_options[i];
                    do_meld(opt);
                    return;
                }
            // A press beside the choices closes the chooser, whereas the confirm box ignores such
            // a press.
            show_meld_pick = false;
            meld_options.clear();
            recalc();
            return;
        }
        if (show_confirm) {
            if (hits.confirm_yes.contains(p))
                confirm_accept();
            else if (hits.confirm_no.contains(p))
                confirm_cancel();
            return;
        }
        if (dragging) return;
        if (hits.sound_btn.contains(p)) {
            toggle_sound();
            return;
        }
        for (const ButtonRecord& b : buttons)
            if (b.rect.contains(p)) {
                // Copied before on_button(), which may change the list being looped over.
                const ButtonId id = b.id;
                const QString name = QString::fromUtf8(button_name(id));
                if (b.enabled) {
                    lg(QString());
                    lg(QStringLiteral(">>> BUTONA BASILDI: ") + name);
                    on_button(id);
                } else {
                    // A disabled button still takes the press, so it does not reach melds or
                    // cards.
                    lg(QStringLiteral(">>> PASİF BUTONA BASILDI: ") + name);
                }
                return;
            }
        for (const MeldRect& r : hits.meld_rects)
            if (r.rect.contains(p)) {
                try_joker_swap(r.meld);
                return;
            }
        if (CardView* v = card_at(p)) _on_grab(*v);
        return;
    }
    if (!dragging) return;
    if (ev.type == PointerEvent::Type::Move) {
        dragging->pos = p - drag_offset;
        // Only a touch release drops the card here; for a mouse, this function just records
        // whether the button is held.
        redraw();
    } else if (ev.type == PointerEvent::Type::Release && ev.touch) {
        drop();
    }
}

// The card stays in its grid slot while dragged; only its position changes. Keeping the offset
// holds the grabbed point under the pointer.
void OfflineGame::_on_grab(CardView& view) {
    if (overlay_blocks_hand()) return;
    fresh_card = nullptr;
    dragging = &view;
    drag_origin = view.slot;
    view.on_top = true;
    drag_offset = pointer_pos - view.pos;
    redraw();
}

void OfflineGame::drop() {
    CardView* v = dragging;
    if (!v) return;
    const QPointF origin = slot_pos(drag_origin.row, drag_origin.col);
    const QPointF d = v->pos - origin;
    v->on_top = false;
    // With a card 100 wide, a move under 35 units counts as a tap and toggles the selection.
    if (std::hypot(d.x(), d.y()) < 0.35 * card_w) {
        selected = selected == v ? nullptr : v;
        dragging = nullptr;
        recalc();
        return;
    }
    const Slot target = nearest_slot(v->pos + QPointF(card_w / 2, card_h / 2));
    dragging = nullptr;
    // Moves the card only if the starting slot still holds it.
    if (target != drag_origin && view_at(drag_origin) == v) {
        std::unique_ptr<CardView> moving = std::move(grid[drag_origin.row][drag_origin.col]);
        std::unique_ptr<CardView>& dest = grid[target.row][target.col];
        // An occupied target swaps: its card goes to the starting slot, which was emptied just
        // above.
        if (dest) {
            dest->slot = drag_origin;
            grid[drag_origin.row][drag_origin.col] = std::move(dest);
        }
        moving->slot = target;
        dest = std::move(moving);
    }
    recalc();
}

// Measures to slot centres and has no distance limit, so a drop far outside still finds a slot. On
// a tie the earlier row, then column, wins.
Slot OfflineGame::nearest_slot(QPointF point) const {
    Slot best{0, 0};
    double best_d = std::numeric_limits<double>::infinity();
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) {
            const QPointF centre = slot_pos(r, c) + QPointF(card_w / 2, card_h / 2);
            const double d = std::hypot(centre.x() - point.x(), centre.y() - point.y());
            if (d < best_d) {
                best_d = d;
                best = Slot{r, c};
            }
        }
    return best;
}

} // namespace vorta
