/*
 * Replays a finished game with the game's own controller and painting, above a bar of replay
 * buttons. The constructor requests the game; once the reply loads, rebuild() makes a controller
 * whose link reads the model in place of a server. Button presses and update() move the model,
 * then shown_changed() has the controller read the new step or replaces it. paint() stores the
 * button rectangles that pointer() tests, so presses match what was last drawn. Until a game has
 * loaded `_controller` is null and `_message` is painted in the table's place.
 */
#include "replay_screen.h"

#include "client/app/canvas_widget.h"
#include "client/screens/game/admin_watch.h"
#include "client/screens/game/score_table.h"
#include "client/screens/game/set_end_overlay.h"
#include "client/services/endpoints.h"
#include "client/services/result_record.h"
#include "history_texts.h"
#include "protocol/names.h"

#include <QPainter>

namespace vorta::history {

namespace T = history_texts;
namespace hk = protocol::history_key;

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

ReplayScreen::ReplayScreen(ScreenHost& host, OnlineContext& ctx)
    : _host(host), _ctx(ctx), _message(u8(T::REPLAY_LOADING)),
      _context(std::make_unique<QObject>()) {
    _ctx.net.get_(services::endpoints::history_game(_ctx.state.history_game_id), _context.get(),
                  [this](const QJsonObject& result) { take_reply(result); });
}

ReplayScreen::~ReplayScreen() {
    // Released ahead of the other members, so whatever is bound to this object's lifetime ends
    // while the model and controller still exist.
    _context.reset();
}

void ReplayScreen::take_reply(const QJsonObject& result) {
    if (services::is_failure(result)) {
        _message = u8(T::REPLAY_FAILED) + services::failure_text(result);
    } else if (!_model.load(result.value(QLatin1String(hk::game)).toObject(), _ctx.me().id())) {
        // A reply that arrived but holds no step has no failure text of its own, so the dash
        // stands for the reason.
        _message = u8(T::REPLAY_FAILED) + u8(T::NO_VALUE);
    } else {
        _message.clear();
        rebuild();
    }
    redraw();
}

// Makes a new controller, so nothing its overlays remember survives. The lambdas read the model
// when called, not now, which is why a plain step forward needs only state_changed() on the
// existing controller.
void ReplayScreen::rebuild() {
    game::GameLink l;
    l.read_doc = [this] {
        game::GameSnapshot doc =
            game::read_game(_model.game_document(), _model.all_hands() ? -1 : _model.my_seat());
        // The set-end pop-up and the game's end show each set's check, as in the game.
        doc.shuffle_checks = _model.deal_checks();
        return doc;
    };
    // A replay sends nothing: every way to the server does nothing.
    l.apply_game = [](const QJsonObject&) {};
    l.send_move = [](const game::MoveRequest&, game::GameLink::Done) {};
    l.fetch_game = [](game::GameLink::Done) {};
    l.has_game_id = [] { return false; };
    l.surrender = [](game::GameLink::Done) {};
    // Leaving returns to the history list, for both ways out, not to the lobby the field is named
    // after.
    l.leave_to_lobby = [this] { _host.go(ScreenId::History, SwitchWhen::AfterFrame); };
    l.quit_to_lobby = l.leave_to_lobby;
    // Showing every hand answers as an administrator's watch does; paint() supplies the matching
    // painter in `views.admin`.
    l.admin_watch = [this] { return _model.all_hands(); };
    l.connection_down = [] { return false; };
    l.log_error = [](const QString&) {};
    // The clocks stand at the step's time, so the timers show what was left then.
    l.now_ms = [this] { return _model.size() ? _model.frame().at_ms : 0; };
    // A copy of the function above, so `now_ms` must be assigned first.
    l.unix_ms = l.now_ms;
    _controller = std::make_unique<game::GameController>(std::move(l));
    game::GameController& c = *_controller;
    c.add_overlay(game::press_rank::SET_END, game::paint_layer::SET_END,
                  std::make_unique<game::SetEndOverlay>(c));
    c.add_overlay(game::press_rank::SCORES, game::paint_layer::SCORES,
                  std::make_unique<game::ScoreTable>(c));
    c.set_redraw([this] { redraw(); });
    // Called last, when the overlays and the redraw hook are in place for the first step.
    c.state_changed();
}

// `backwards` is also passed as true for a forward jump and for a change of the hands shown: each
// needs a new controller.
void ReplayScreen::shown_changed(bool backwards) {
    // A set result counts as seen once its pop-up was made: going back past it, or jumping
    // onto it, starts the pop-up afresh.
    if (backwards || !_controller) {
        rebuild();
    } else {
        _controller->state_changed();
    }
    redraw();
}

// Needs `_controller` whenever the model holds steps, as the names come from its document; paint()
// checks this before calling.
QString ReplayScreen::step_line() const {
    if (!_model.size()) return {};
    const ReplayFrame& f = _model.frame();
    const game::GameSnapshot& doc = _controller->doc();
    // The moves of the step, then what they led to.
    QStringList parts;
    for (const QJsonValue& v : f.moves) {
        const QJsonObject m = v.toObject();
        QString action = m.value(QLatin1String(protocol::move_request::action)).toString();
        // An action not in the table keeps its raw code. DKAL by a player named A gives "A
        // desteden çekti", with " (süre)" added when the move was automatic.
        for (const T::ActionWords& w : T::ACTION_WORDS)
            if (action == QLatin1String(w.action)) action = u8(w.words);
        QString line =
            u8(T::REPLAY_MOVE)
                .arg(doc.seat_name(m.value(QLatin1String(protocol::doc::seat)).toInt()), action);
        if (m.value(QLatin1String(hk::automatic)).toBool()) line += u8(T::REPLAY_MOVE_AUTO);
        parts << line;
    }
    // A kind with no branch here adds no words; the line then ends with the moves, if there are
    // some.
    if (f.kind == QLatin1String(hk::frame_start))
        parts << u8(T::REPLAY_START);
    else if (f.kind == QLatin1String(hk::frame_set_end))
        parts << u8(T::REPLAY_SET_END);
    else if (f.kind == QLatin1String(hk::frame_game_end))
        parts << u8(T::REPLAY_GAME_END);
    else if (f.kind == QLatin1String(hk::frame_surrender))
        parts << u8(T::REPLAY_MOVE).arg(doc.seat_name(f.seat), u8(T::REPLAY_SURRENDER));
    else if (f.kind == QLatin1String(hk::frame_presence))
        parts << u8(T::REPLAY_MOVE).arg(doc.seat_name(f.seat), u8(T::REPLAY_PRESENCE));
    // The free text goes in last, so a "%" in a player's name cannot catch one of the numbers.
    // Index 4 of 120 frames in set 2 starts the line with "Adım 5/120 · 2. el".
    return u8(T::REPLAY_STEP)
        .arg(_model.index() + 1)
        .arg(_model.size())
        .arg(f.set_no)
        .arg(parts.join(QStringLiteral(", ")));
}

void ReplayScreen::press_control(Control c) {
    // Taken before the switch because Play at the last step also rewinds to the first, which must
    // count as going back.
    const int before = _model.index();
    switch (c) {
    case Control::PrevSet:
        _model.previous_set();
        break;
    case Control::Prev:
        _model.step(-1);
        break;
    case Control::Play:
        _model.set_playing(!_model.playing());
        break;
    case Control::Next:
        _model.step(1);
        break;
    case Control::NextSet:
        _model.next_set();
        break;
    case Control::Speed:
        _model.next_speed();
        break;
    case Control::Hands:
        // For a reader without a seat all_hands() stays true whatever is stored, so the view does
        // not change.
        _model.set_all_hands(!_model.all_hands());
        break;
    case Control::Quit:
        _host.go(ScreenId::History, SwitchWhen::AfterFrame);
        return;
    }
    if (!_model.size()) return;
    // A jump of more than one step forward is shown as arrived at, not as stepped through.
    const int after = _model.index();
    // From 4 to 5 is a plain step and keeps the controller; 4 to 9 or 4 to 3 builds a new one.
    // Speed and pause leave the index alone, and the call still redraws the button's new text.
    shown_changed(after < before || after > before + 1 || c == Control::Hands);
}

void ReplayScreen::paint(QPainter& p, QSizeF canvas) {
    // The game above the bar, on a canvas that much lower.
    const QSizeF table(canvas.width(), canvas.height() - BAR_HEIGHT);
    // The clip keeps the game's painting off the bar; restore() lifts it before the bar is drawn.
    p.save();
    p.setClipRect(QRectF(QPointF(0, 0), table));
    if (_controller) {
        game::ViewPainters views;
        views.admin = [](QPainter& q, QSizeF size, const game::GameController& c,
                         game::PaintRecord& rec) {
            game::paint_every_hand(q, size, c, rec, u8(T::ALL_HANDS), false);
        };
        game::paint_game(p, table, *_controller, _controller->record(), views);
    } else {
        game::paint_felt(p, table);
        game::draw::text(p, QRectF(40, table.height() / 2 - 60, table.width() - 80, 120), _message,
                         34, Qt::white);
    }
    p.restore();
    // Refilled on every paint, since the rectangles follow the canvas size and old ones would
    // still catch presses.
    _controls.clear();
    const QRectF bar(0, table.height(), canvas.width(), BAR_HEIGHT);
    p.fillRect(bar, QColor(8, 24, 14));
    if (_controller)
        game::draw::text(p, QRectF(16, bar.top() + 8, bar.width() - 32, LINE_HEIGHT), step_line(),
                         26, QColor(240, 220, 140), Qt::AlignLeft | Qt::AlignVCenter);
    const bool any = _model.size() > 0;
    const std::pair<Control, QString> items[] = {
        {Control::PrevSet, u8(T::PREV_SET)},
        {Control::Prev, u8(T::PREV)},
        {Control::Play, u8(_model.playing() ? T::PAUSE : T::PLAY)},
        {Control::Next, u8(T::NEXT)},
        {Control::NextSet, u8(T::NEXT_SET)},
        {Control::Speed, u8(T::SPEED).arg(_model.speed())},
        {Control::Hands, u8(_model.all_hands() ? T::OWN_VIEW : T::ALL_HANDS)},
        {Control::Quit, u8(T::QUIT)},
    };
    // Widths in shares of the bar: the worded buttons get more room than the arrows.
    const double shares[] = {1.3, 0.8, 1.3, 0.8, 1.3, 0.8, 2.0, 1.0};
    double total = 0;
    for (double s : shares)
        total += s;
    const double gap = 8;
    // Eight buttons have nine gaps, 72 in all, and the shares add up to 9.3. A bar 1002 wide gives
    // a unit of 100: the first button is 130 wide and the hands button 200.
    const double unit = (bar.width() - gap * (std::size(items) + 1)) / total;
    double x = gap;
    for (std::size_t i = 0; i < std::size(items); ++i) {
        // Starts 16 below the step line and ends 12 above the bar's lower edge, which together
        // make the 28 taken off the height.
        const QRectF r(x, bar.top() + LINE_HEIGHT + 16, unit * shares[i],
                       BAR_HEIGHT - LINE_HEIGHT - 28);
        const bool enabled = any || items[i].first == Control::Quit;
        const bool hands_fixed = items[i].first == Control::Hands && _model.my_seat() < 0;
        game::draw::button(p, r, items[i].second, enabled && !hands_fixed, 28);
        _controls.emplace_back(items[i].first, r);
        x += r.width() + gap;
    }
}

void ReplayScreen::update(double elapsed_seconds, bool primary_held) {
    const int before = _model.index();
    // Play only moves forward, so the argument is false here and the controller is kept even when
    // one call passes several steps.
    if (_model.update(elapsed_seconds)) shown_changed(_model.index() < before);
    // Comes after the step change, so the controller is already on the new step when its own time
    // moves on.
    if (_controller) _controller->update(elapsed_seconds, primary_held);
}

void ReplayScreen::pointer(const CanvasPointer& e) {
    if (e.kind != CanvasPointer::Kind::Press) return;
    for (const auto& [control, rect] : _controls)
        if (rect.contains(e.pos)) {
            // Without a game only Quit answers, as it is drawn. The return below applies even when
            // the press is ignored, so a press on a button never reaches the table.
            if (control == Control::Quit || _model.size() > 0) press_control(control);
            return;
        }
    // Of the game screen's own controls only the score table, the way out of the game-end
    // view and the boxes over the table answer here: the moves are not the replay's.
    if (!_controller) return;
    const game::PaintRecord& rec = _controller->record();
    // The table is painted from the canvas origin, so the position needs no shift. The zone is
    // null where nothing was recorded.
    const game::TapZone* zone = rec.zone_at(e.pos);
    const bool overlay_up = !_controller->overlays_to_paint().empty() &&
                            std::any_of(_controller->overlays_to_paint().begin(),
                                        _controller->overlays_to_paint().end(),
                                        [](const game::GameOverlay* o) { return o->shown(); });
    if (overlay_up ||
        (zone && (zone->id == game::ZoneId::SCORES || zone->id == game::ZoneId::QUIT_END))) {
        // Releases are dropped at the top of this method, so a press is passed on as a complete
        // tap.
        _controller->press(e.pos);
        _controller->release(e.pos);
    }
}

void ReplayScreen::resized(QSizeF) {
    redraw();
}

FrameNeed ReplayScreen::frame_need() const {
    // Play advances through update(), so frames are requested while it runs; when paused, changes
    // call redraw() themselves.
    return _model.playing() ? FrameNeed::Slow : FrameNeed::Idle;
}

QWidget* make_replay_screen(ScreenHost& host, OnlineContext& ctx) {
    // The canvas widget takes ownership of the screen. No parent is given here, so placing and
    // owning the widget is left to the caller.
    return new CanvasWidget(std::make_unique<ReplayScreen>(host, ctx));
}

} // namespace vorta::history
