#pragma once
// The game screen's state and decisions over the documents: the hand slots and the
// selection, dragging, the press dispatch, the move sender with its busy flag, the opening
// flow, refresh, surrender and the status line. It paints nothing and knows no window:
// painters read it as const, the paint pass writes what it placed into the record that the
// screen hands it (record()), and presses are judged against that record of the last paint.
// It talks to the server through a GameLink, so tests drive it with plain presses and a
// clock of their own. The boxes over the table keep their own state and are reached through
// the hooks they fill in.

#include "game_doc.h"
#include "game_overlay.h"
#include "game_rules.h"
#include "paint_record.h"
#include "rules/online/hand_groups.h"

#include <QJsonObject>
#include <QPointF>
#include <functional>
#include <memory>
#include <vector>

namespace vorta::game {

// What the controller needs of the world outside: the documents, the server and the
// screen switch. The screen fills it from GameState and Net; tests fill it with fakes.
struct GameLink {
    using Done = std::function<void(const QJsonObject& result)>;
    // The documents as they stand now, read from the store.
    std::function<GameSnapshot()> read_doc;
    // Replaces the stored game with a reply's document.
    std::function<void(const QJsonObject& game)> apply_game;
    std::function<void(const MoveRequest& move, Done done)> send_move;
    std::function<void(Done done)> fetch_game;
    std::function<bool()> has_game_id;
    std::function<void(Done done)> surrender;
    // Clears the stored game and switches to the lobby at the end of the frame.
    std::function<void()> leave_to_lobby;
    // Ends the administrator's watch (or the game-end view) for the lobby.
    std::function<void()> quit_to_lobby;
    std::function<bool()> admin_watch;
    // The realtime channel is gone: the table shows no pushes until it is back.
    std::function<bool()> connection_down;
    // How many people outside the game watch it.
    std::function<int()> watchers;
    // The watch is a person's, who sees no hand; otherwise an administrator's.
    std::function<bool()> watching_in_public;
    std::function<void(const QString& line)> log_error;
    // Milliseconds since the program started, and since the Unix epoch.
    std::function<qint64()> now_ms;
    std::function<qint64()> unix_ms;
};

// What the open confirmation shows and, confirmed, sends: the groups, whether the player goes
// double, "devam" rather than the opening itself, and its title and warning line.
struct OpenRequest {
    bool devam = false;
    std::vector<CardList> groups;
    bool dbl = false;
    QString title, sub;
};

// What the overlays offer the controller; each fills its part when it is made, and a part
// left empty does nothing.
struct OverlayHooks {
    std::function<void()> ask_surrender;
    std::function<void(OpenRequest)> ask_open;
    std::function<void(const CardId&, std::vector<online_rules::LayOffOption>)> ask_lay_off;
    std::function<void()> toggle_chat;
    std::function<void()> show_scores;
    // Chat lines not read yet, shown on "SOHBET".
    std::function<int()> chat_unread;
};

class GameController {
public:
    static constexpr qint64 DUPLICATE_PRESS_MS = 300;
    static constexpr double TAP_DISTANCE = 24.0;
    static constexpr qint64 WARNING_MS = 4000;
    static constexpr double REDRAW_SECONDS = 0.066;

    explicit GameController(GameLink link);
    ~GameController();

    // --- documents
    // Reads the documents again (a push or an applied reply) and runs the state handling.
    void state_changed();
    const GameSnapshot& doc() const { return _doc; }
    TurnFacts facts() const { return {_doc, _slots, _analysis, _selected}; }
    const online_rules::HandSlots& hand_slots() const { return _slots; }
    const online_rules::HandAnalysis& analysis() const { return _analysis; }
    bool admin_watch() const { return _link.admin_watch && _link.admin_watch(); }
    bool connection_down() const { return _link.connection_down && _link.connection_down(); }
    int watchers() const { return _link.watchers ? _link.watchers() : 0; }
    bool watching_in_public() const {
        return _link.watching_in_public && _link.watching_in_public();
    }

    // --- input (canvas units)
    void press(QPointF pos);
    void motion(QPointF pos);
    void release(QPointF pos);
    void update(double elapsed_seconds, bool primary_held);

    // --- what the last paint placed
    // The screen passes this to the paint pass as its output; presses read it.
    PaintRecord& record() { return _record; }
    const PaintRecord& record() const { return _record; }
    qint64 now_ms() const { return _link.now_ms ? _link.now_ms() : 0; }
    qint64 unix_ms() const { return _link.unix_ms ? _link.unix_ms() : 0; }

    // --- overlays
    void add_overlay(int press_rank, int paint_layer, std::unique_ptr<GameOverlay> overlay);
    // In paint order.
    std::vector<const GameOverlay*> overlays_to_paint() const;
    OverlayHooks& hooks() { return _hooks; }
    int chat_unread() const { return _hooks.chat_unread ? _hooks.chat_unread() : 0; }

    // --- actions (also what overlays call)
    void on_button(ZoneId id);
    void do_move(const MoveRequest& move);
    void do_isle_opt(const CardId& card, const online_rules::LayOffOption& option);
    void open_pressed();
    void devam_pressed();
    // Sends the opening (or the continuing) a confirmation asked for.
    void do_open(const OpenRequest& request);
    void do_surrender();
    void refresh_game();
    void sort_hand(std::string_view mode);
    void set_status(const QString& text);

    // --- view state
    const CardId& selected() const { return _selected; }
    void select(const CardId& card) {
        _selected = card;
        redraw();
    }
    // Counts the changes to what is shown; the timed redraw that only moves the turn timer
    // and the moving borders leaves it as it was, so the painter may keep the rest.
    quint64 revision() const { return _revision; }
    // For whoever changes what is shown from outside a press (an overlay, a lost channel).
    void changed() { redraw(); }
    bool dragging() const { return !_drag_card.empty(); }
    const CardId& drag_card() const { return _drag_card; }
    int drag_slot() const { return _drag_slot; }
    QPointF drag_pos() const { return _drag_pos; }
    const QString& status() const { return _status; }
    bool move_busy() const { return _move_busy; }

    // Asked for a redraw after anything visible changed.
    void set_redraw(std::function<void()> redraw) { _on_redraw = std::move(redraw); }

private:
    // A change to what is shown: the painting of everything but the moving marks is new.
    void redraw() {
        ++_revision;
        if (_on_redraw) _on_redraw();
    }
    // A new status text: its warning time starts now.
    void show_status(QString text);
    void set_doc(GameSnapshot doc);
    void reanalyse();
    bool duplicate_press(QPointF pos, qint64 now);
    void press_zone(const TapZone& zone);
    void start_drag(const HandHit& hit, QPointF pos);
    void finish_drag();
    void apply_reply_game(const QJsonObject& result);

    GameLink _link;
    GameSnapshot _doc;
    online_rules::HandSlots _slots{};
    online_rules::HandAnalysis _analysis;
    CardId _selected;
    CardId _drag_card;
    int _drag_slot = -1;
    QPointF _drag_from, _drag_pos;
    QString _status;
    qint64 _status_at = 0; // when the status was set (0: no status)
    QString _isler_both_msg;
    bool _move_busy = false;
    qint64 _last_tap_ms = 0;
    QPointF _last_tap_pos;
    bool _had_tap = false;
    double _acc = 0;
    quint64 _revision = 1;
    PaintRecord _record;
    OverlayHooks _hooks;
    std::function<void()> _on_redraw;

    struct OverlayEntry {
        int press_rank;
        int paint_layer;
        std::unique_ptr<GameOverlay> overlay;
    };
    std::vector<OverlayEntry> _overlays; // by press rank
};

} // namespace vorta::game
