/*
 * Turns presses, drags and clock ticks at the table into moves, and replies into the state that is
 * shown. A press goes to the overlays first, then to the painted zones, the melds and the hand,
 * all found through the record of the last paint. Moves leave through the link; a reply's game is
 * given to the link and read back as a snapshot, from which the hand slots, the selection and the
 * group analysis are renewed. The overlays are then told and the screen redrawn. One busy flag
 * lets a single ordinary move be out at a time.
 */
#include "game_controller.h"

#include "client/common/captions.h"
#include "client/common/utf8.h"
#include "client/services/json_read.h"
#include "client/services/result_record.h"
#include "game_texts.h"
#include "rules/online/hand_sort.h"

#include <QLineF>
#include <algorithm>

namespace vorta::game {
namespace {} // namespace

// Reads the document at once, so the state is filled before the first paint or press.
GameController::GameController(GameLink link) : _link(std::move(link)) {
    state_changed();
}

GameController::~GameController() = default;

// --- documents

void GameController::state_changed() {
    set_doc(_link.read_doc ? _link.read_doc() : GameSnapshot{});
    // The overlays are told only after the new document is in place, since they look at the
    // controller's state.
    for (const OverlayEntry& e : _overlays)
        e.overlay->on_state();
    redraw();
}

void GameController::set_doc(GameSnapshot doc) {
    _doc = std::move(doc);
    // Must come before reanalyse(), which works on the slots and not on the document's hand.
    online_rules::_sync_hand_slots(_slots, _doc.my_hand);
    // A selection or a drag of a card that left the hand means nothing any more.
    const auto held = [&](const CardId& c) {
        return std::find(_doc.my_hand.begin(), _doc.my_hand.end(), c) != _doc.my_hand.end();
    };
    if (!_selected.empty() && !held(_selected)) _selected.clear();
    if (dragging() && !held(_drag_card)) {
        _drag_card.clear();
        _drag_slot = -1;
    }
    reanalyse();
}

void GameController::reanalyse() {
    // The result depends on the slots and on went_double, so this must run after every change of
    // either: a new document, a swap or a sort.
    _analysis = online_rules::_analyze_groups(_slots, _doc.me().went_double);
}

void GameController::apply_reply_game(const QJsonObject& result) {
    const QJsonValue game = result.value(QLatin1String("game"));
    if (game.isObject() && _link.apply_game) _link.apply_game(game.toObject());
    // Read again even when the reply held no game. Overlays and screen are not told here; each
    // caller does that afterwards.
    set_doc(_link.read_doc ? _link.read_doc() : GameSnapshot{});
}

// --- overlays

void GameController::add_overlay(int press_rank, int paint_layer,
                                 std::unique_ptr<GameOverlay> overlay) {
    _overlays.push_back({press_rank, paint_layer, std::move(overlay)});
    // Kept sorted with the smallest rank first, which is the order press() asks in. The stable
    // sort leaves equal ranks in the order they were added.
    std::stable_sort(
        _overlays.begin(), _overlays.end(),
        [](const OverlayEntry& a, const OverlayEntry& b) { return a.press_rank < b.press_rank; });
}

// Sorts pointers to the entries, so the press order of _overlays stays untouched. Lower layers
// come first and are painted over by higher ones. The returned pointers remain owned by the
// controller.
std::vector<const GameOverlay*> GameController::overlays_to_paint() const {
    std::vector<const OverlayEntry*> order;
    for (const OverlayEntry& e : _overlays)
        order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](const OverlayEntry* a, const OverlayEntry* b) {
        return a->paint_layer < b->paint_layer;
    });
    std::vector<const GameOverlay*> out;
    for (const OverlayEntry* e : order)
        out.push_back(e->overlay.get());
    return out;
}

// --- input

bool GameController::duplicate_press(QPointF pos, qint64 now) {
    // A repeat must be close in both time and place; a quick second press elsewhere counts as a
    // new one.
    if (_had_tap && now - _last_tap_ms < DUPLICATE_PRESS_MS &&
        QLineF(pos, _last_tap_pos).length() < TAP_DISTANCE)
        return true;
    // Only accepted presses are remembered. A run of fast repeats is thus measured from the first
    // one and cannot hold off input for longer than DUPLICATE_PRESS_MS.
    _had_tap = true;
    _last_tap_ms = now;
    _last_tap_pos = pos;
    return false;
}

void GameController::press(QPointF pos) {
    if (dragging()) return; // a drag takes every input until it ends
    if (duplicate_press(pos, now_ms())) return;
    // A press wipes a finished message or warning, but a progress text stays until its reply
    // replaces it.
    if (!_status.isEmpty() && !is_progress(_status)) show_status({});

    // The first shown overlay that answers true ends the search. One that answers false, like the
    // chat for a press outside its panel, lets the press go on.
    for (const OverlayEntry& e : _overlays)
        if (e.overlay->shown() && e.overlay->press(pos, _record)) {
            redraw();
            return;
        }
    if (const TapZone* zone = _record.zone_at(pos)) {
        press_zone(*zone);
        redraw();
        return;
    }
    // Melds react only while a card is selected; the press then plays that card there.
    if (!_selected.empty())
        for (const MeldFrame& m : _record.meld_frames)
            if (m.rect.contains(pos)) {
                do_move(meld_tap_move(facts(), m.meld));
                redraw();
                return;
            }
    // Touching a card only starts a drag; whether it was a tap or a move is decided when it ends.
    for (const HandHit& h : _record.hand_hits)
        if (h.rect.contains(pos)) {
            start_drag(h, pos);
            redraw();
            return;
        }
    _selected.clear();
    redraw();
}

void GameController::press_zone(const TapZone& zone) {
    // The zones named in the switch act whatever their enabled flag says; the flag is checked only
    // for those that reach the default.
    const TurnFacts f = facts();
    switch (zone.id) {
    case ZoneId::SURRENDER:
        if (_hooks.ask_surrender) _hooks.ask_surrender();
        return;
    case ZoneId::QUIT_END:
    case ZoneId::QUIT_ADMIN:
        if (_link.quit_to_lobby) _link.quit_to_lobby();
        return;
    case ZoneId::CHAT:
        if (_hooks.toggle_chat) _hooks.toggle_chat();
        return;
    case ZoneId::REFRESH:
        refresh_game();
        return;
    case ZoneId::DECK_TAP: {
        // An empty refusal means the move is allowed; otherwise it is the text the player gets to
        // read.
        const QString no = deck_tap_refusal(f);
        if (no.isEmpty())
            do_move({u8(actions::DKAL), {}});
        else
            set_status(no);
        return;
    }
    case ZoneId::YER_TAP: {
        const QString no = yer_tap_refusal(f);
        if (no.isEmpty())
            do_move(take_discard_move(f));
        else
            set_status(no);
        return;
    }
    case ZoneId::SCORES:
        if (_hooks.show_scores) _hooks.show_scores();
        return;
    case ZoneId::SORT_DUZ:
        sort_hand(online_rules::SORT_MODE_DUZ);
        return;
    case ZoneId::SORT_CIFT:
        sort_hand(online_rules::SORT_MODE_CIFT);
        return;
    default:
        break;
    }
    // A disabled "İŞLE", "GÖSTERGEYİ AL" or "GÖST BENDE" tells why; the other disabled buttons do
    // nothing.
    if (!zone.enabled) {
        if (zone.id == ZoneId::ISLE) set_status(isle_refusal(f));
        if (zone.id == ZoneId::GOSTAL) set_status(gostal_refusal(f));
        if (zone.id == ZoneId::GOSTBENDE) set_status(gostbende_refusal(f));
        return;
    }
    on_button(zone.id);
}

void GameController::on_button(ZoneId id) {
    const TurnFacts f = facts();
    switch (id) {
    case ZoneId::DKAL:
        do_move({u8(actions::DKAL), {}});
        return;
    case ZoneId::AL:
        do_move(take_discard_move(f));
        return;
    case ZoneId::AT:
        if (_selected.empty()) return;
        if (const QString no = at_press_refusal(f); !no.isEmpty()) {
            set_status(no);
            return;
        }
        // Held back until the reply: do_move shows it when the throw succeeds and drops it on
        // failure.
        if (locks_pile(f, _selected)) _isler_both_msg = u8(texts::LOCK_AFTER_BUTTON);
        do_move(throw_move(_selected));
        return;
    case ZoneId::ISLE: {
        if (_selected.empty()) return;
        // No place gives a message, one place is played at once, and several go to the player as a
        // choice.
        std::vector<online_rules::LayOffOption> opts =
            online_rules::_find_all_melds_for(_selected, _doc.engine.melds);
        if (opts.empty()) {
            set_status(u8(texts::FITS_NOWHERE));
        } else if (opts.size() == 1) {
            do_isle_opt(_selected, opts.front());
        } else if (_hooks.ask_lay_off) {
            _hooks.ask_lay_off(_selected, std::move(opts));
        }
        return;
    }
    case ZoneId::ELAC:
        open_pressed();
        return;
    case ZoneId::DEVAM:
        devam_pressed();
        return;
    case ZoneId::CIFT:
        do_move({u8(actions::CIFTGIT), {}});
        return;
    case ZoneId::GOSTBENDE:
        do_move({u8(actions::GOSTBENDE), {}});
        return;
    case ZoneId::GOSTAL:
        if (!_selected.empty())
            do_move({u8(actions::GOSTAL),
                     {{QLatin1String(protocol::move_key::card_id),
                       QString::fromStdString(_selected)}}});
        return;
    case ZoneId::GOSTGERIAL:
        do_move({u8(actions::GOSTGERIAL), {}});
        return;
    case ZoneId::IPTAL:
        // The selection goes in any case; a move is sent only when the engine document has an ak.
        _selected.clear();
        if (_doc.engine.has_ak()) do_move({u8(actions::GERIAL), {}});
        return;
    default:
        return; // the piles, the bars and the pop-ups' buttons are no action buttons
    }
}

void GameController::motion(QPointF pos) {
    if (!dragging()) return;
    _drag_pos = pos;
    redraw();
}

void GameController::release(QPointF pos) {
    if (!dragging()) return;
    _drag_pos = pos;
    finish_drag();
}

void GameController::update(double elapsed_seconds, bool primary_held) {
    // Ends a drag whose release never arrived, at the last position known.
    if (dragging() && !primary_held) finish_drag();
    if (!_status.isEmpty() && !is_progress(_status) && _status_at > 0 &&
        now_ms() - _status_at >= WARNING_MS) {
        show_status({});
        redraw();
    }
    _acc += elapsed_seconds;
    if (_acc >= REDRAW_SECONDS) {
        // Set to zero instead of reduced by the interval, so a long pause leads to one redraw and
        // not to a burst.
        _acc = 0;
        if (!_doc.engine.empty && _on_redraw) _on_redraw(); // only the moving marks move
    }
}

void GameController::show_status(QString text) {
    _status = std::move(text);
    // Time 0 means that no status is running, so a clock reading of 0 is stored as 1; otherwise
    // that text would never expire.
    _status_at = _status.isEmpty() ? 0 : std::max<qint64>(1, now_ms());
}

void GameController::set_status(const QString& text) {
    show_status(text);
    redraw();
}

// --- the hand

void GameController::start_drag(const HandHit& hit, QPointF pos) {
    _drag_card = hit.card;
    _drag_slot = hit.slot;
    // The start stays fixed for measuring the distance, while _drag_pos follows the pointer.
    _drag_from = pos;
    _drag_pos = pos;
}

void GameController::finish_drag() {
    if (!dragging()) return;
    // Copied before the drag is cleared, because the calls below redraw and must find the drag
    // already over.
    const CardId card = _drag_card;
    const int from = _drag_slot;
    // Straight distance from start to end: a card carried around and brought back counts as a tap.
    const double moved = QLineF(_drag_from, _drag_pos).length();
    const QPointF at = _drag_pos;
    _drag_card.clear();
    _drag_slot = -1;

    if (moved < TAP_DISTANCE) {
        _selected = card;
    } else if (_record.yer_rect.contains(at)) {
        const TurnFacts f = facts();
        const QString no = drop_throw_refusal(f, card);
        if (!no.isEmpty()) {
            // A refused throw changes nothing but the status; the card stays in its slot.
            set_status(no);
        } else {
            _selected = card;
            if (locks_pile(f, card)) _isler_both_msg = u8(texts::LOCK_AFTER_DROP);
            do_move(throw_move(card));
        }
    } else {
        const int to = _record.hand.slot_at(at);
        // Swaps the two slots, so dropping slot 3 on slot 7 puts the card of 7 into 3. This is the
        // player's own arrangement and no move is sent.
        if (to >= 0 && to != from && from >= 0 && from < online_rules::HAND_SLOT_COUNT) {
            std::swap(_slots[size_t(to)], _slots[size_t(from)]);
            reanalyse();
        }
    }
    redraw();
}

void GameController::sort_hand(std::string_view mode) {
    online_rules::_sort_hand(_slots, _doc.my_hand, mode);
    reanalyse();
    redraw();
}

// --- moves

void GameController::do_move(const MoveRequest& move) {
    if (_move_busy || !_link.send_move) return; // dropped, not queued
    // Set before sending, so that a reply arriving within the call itself can clear it; set
    // afterwards, the flag would stay up for good.
    _move_busy = true;
    set_status(u8(texts::SENDING));
    _link.send_move(move, [this](const QJsonObject& result) {
        _move_busy = false;
        if (services::is_failure(result)) {
            // The selection survives a failure, so the player can try again with the same card.
            show_status(u8(texts::MOVE_FAILED) + services::failure_text(result));
            _isler_both_msg.clear();
        } else {
            // Replaces the sending text; without a held message this clears the status.
            show_status(_isler_both_msg);
            _isler_both_msg.clear();
            apply_reply_game(result);
            _selected.clear();
            for (const OverlayEntry& e : _overlays)
                e.overlay->on_state();
        }
        redraw();
    });
}

void GameController::do_isle_opt(const CardId& card, const online_rules::LayOffOption& option) {
    do_move(lay_off_move(option, card));
}

void GameController::open_pressed() {
    const OpenCheck c = open_check(facts());
    if (!c.ok) {
        set_status(u8(texts::CANNOT_OPEN) + c.reason);
        return;
    }
    if (!_hooks.ask_open) return;
    // Only asks. The opening is sent when do_open gets this request back; false marks a first
    // opening, true in devam_pressed a continuation.
    _hooks.ask_open({false, c.groups, c.dbl,
                     u8(c.dbl ? captions::OPEN_TITLE_DOUBLE : captions::OPEN_TITLE),
                     u8(c.dbl ? captions::DOUBLE_NO_UNDO : captions::NO_UNDO)});
}

void GameController::devam_pressed() {
    // Takes the groups from the latest analysis of the slots, so it depends on how the player has
    // laid out the hand.
    std::vector<CardList> groups = online_rules::_valid_group_cards(_analysis);
    if (groups.empty()) {
        set_status(u8(texts::CANNOT_CONTINUE) + u8(texts::NO_GROUPS));
        return;
    }
    if (!_hooks.ask_open) return;
    _hooks.ask_open({true, std::move(groups), _doc.me().went_double, u8(captions::CONTINUE_TITLE),
                     u8(captions::NO_UNDO)});
}

void GameController::do_open(const OpenRequest& request) {
    if (!_link.send_move) return;
    // The opening goes out beside the move sender: it neither waits for nor sets the busy flag.
    _link.send_move(open_move(request.devam, request.groups, request.dbl),
                    [this](const QJsonObject& result) {
                        if (services::is_failure(result)) {
                            show_status(u8(texts::CANNOT_OPEN) + services::failure_text(result));
                        } else {
                            apply_reply_game(result);
                            _selected.clear();
                            show_status({});
                            for (const OverlayEntry& e : _overlays)
                                e.overlay->on_state();
                        }
                        redraw();
                    });
}

void GameController::refresh_game() {
    set_status(u8(texts::REFRESHING));
    if (!_link.fetch_game) return;
    _link.fetch_game([this](const QJsonObject& result) {
        // A game in the reply is used first; the failure check matters only when there is none.
        if (result.value(QLatin1String("game")).isObject()) {
            apply_reply_game(result);
            show_status({});
            for (const OverlayEntry& e : _overlays)
                e.overlay->on_state();
        } else if (services::is_failure(result)) {
            show_status(u8(texts::REFRESH_FAILED) + services::failure_text(result));
        }
        redraw();
    });
}

void GameController::do_surrender() {
    set_status(u8(texts::SURRENDERING));
    const auto leave = [this] {
        if (_link.leave_to_lobby) _link.leave_to_lobby();
    };
    // With no game to give up, or no way to tell the server, the player goes straight to the
    // lobby.
    if (!_link.has_game_id || !_link.has_game_id() || !_link.surrender) {
        leave();
        return;
    }
    // The lambda is captured by value because the reply may come after this function has returned.
    _link.surrender([this, leave](const QJsonObject& result) {
        // A failure is logged and nothing more: the player leaves for the lobby either way, once
        // the reply is in.
        if (services::is_failure(result) && _link.log_error)
            _link.log_error(u8(texts::SURRENDER_LOG) + services::failure_text(result));
        leave();
    });
}

} // namespace vorta::game
