/*
 * Joins the game controller to the stored game state and the network client. The controller is
 * built around a bundle of callbacks that read the store, send moves and request games; signals
 * from the store and the network come back to it as change notices. Overlays are handed to the
 * controller, which owns them, while the screen keeps bare pointers to the chat and the set-end
 * box. Frames, pointer events and ticks from the canvas are passed on to the controller, and a
 * poller fetches the game while it is being watched.
 */
#include "game_screen.h"

#include "chat_panel.h"
#include "client/app/canvas_widget.h"
#include "client/services/endpoints.h"
#include "client/services/game_state.h"
#include "client/services/network_client.h"
#include "protocol/names.h"
#include "score_table.h"
#include "set_end_overlay.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPainter>

namespace vorta::game {
namespace {

// Counts from the first call, not from process start: that call starts the static timer and
// returns about 0. Later screens share the timer, so the value does not restart with a new screen.
qint64 program_ms() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

GameScreen::GameScreen(ScreenHost& host, services::GameState& state, services::NetworkClient& net,
                       std::function<qint64()> clock)
    : _host(host), _state(state), _net(net), _context(std::make_unique<QObject>()) {
    // An empty `clock` tests false, so program_ms takes its place. The link's callbacks pass
    // `_context` to requests, which is why it is created before the controller.
    _controller =
        std::make_unique<GameController>(make_link(clock ? std::move(clock) : program_ms));
    // Must run before the chat signal is connected, since that handler uses `_chat`, which is null
    // until then.
    install_overlays();
    _controller->set_redraw([this] { redraw(); });
    QObject::connect(&_state, &services::GameState::state_changed, _context.get(),
                     [this] { _controller->state_changed(); });
    QObject::connect(&_state, &services::GameState::chat_received, _context.get(),
                     [this](const QJsonObject& line) { _chat->receive(line); });
    QObject::connect(&_net, &services::NetworkClient::connection_down_changed, _context.get(),
                     [this] { _controller->changed(); });
    // Every way into this screen has joined the game's room ("game:join", answered with a
    // "game:state" push), and the channel joins it again after every reconnect, asking the
    // store for the current game id; leaving by surrender clears that id.
}

GameScreen::~GameScreen() {
    _context.reset();
    // The controller is freed only after this body, together with its overlays, so it first drops
    // the callback that captures this screen.
    _controller->set_redraw(nullptr);
}

void GameScreen::install_overlays() {
    GameController& c = *_controller;
    _popups = install_popups(c);
    // Made after the controller has read the documents: their set result counts as seen.
    auto set_end = std::make_unique<SetEndOverlay>(c);
    // Taken before the move below, which leaves `set_end` null.
    _set_end = set_end.get();
    c.add_overlay(press_rank::SET_END, paint_layer::SET_END, std::move(set_end));
    c.add_overlay(press_rank::SCORES, paint_layer::SCORES, std::make_unique<ScoreTable>(c));
    auto chat = std::make_unique<ChatOverlay>(c, [this](const QString& text) {
        _net.emit_event(QLatin1String(protocol::event::game_chat),
                        {{QLatin1String(protocol::event_key::game_id), _state.current_game_id},
                         {QLatin1String(protocol::event_key::text), text}});
    });
    _chat = chat.get();
    c.add_overlay(press_rank::CHAT, paint_layer::CHAT, std::move(chat));

    WatchLink w;
    w.has_game_id = [this] { return !_state.current_game_id.isEmpty(); };
    // When both watch flags are set, the administrator's address wins. The id is read at each
    // fetch, so a changed game is followed.
    w.fetch = [this](WatchLink::Done done) {
        const QString& id = _state.current_game_id;
        _net.get_(_state.admin_watch ? services::endpoints::admin_game(id)
                                     : services::endpoints::game_watch(id),
                  _context.get(), std::move(done));
    };
    // The store is filled first, because the controller's `read_doc` takes the game from there.
    w.apply = [this](const QJsonObject& game) {
        _state.set_game(game);
        _controller->state_changed();
    };
    _watch = std::make_unique<WatchPoller>(std::move(w));
}

void GameScreen::attach_chat(CanvasWidget* host) {
    // The mapping asks for the geometry on each call, so a rectangle converted after a resize uses
    // the new scale and offset.
    _chat->attach(host, [host](const QRectF& r) {
        const CanvasGeometry& g = host->geometry_now();
        return QRectF(g.to_window(r.topLeft()), g.to_window(r.bottomRight()));
    });
}

// The callbacks capture this screen and look at the store when called, so no game id or flag is
// frozen here.
GameLink GameScreen::make_link(std::function<qint64()> clock) {
    GameLink l;
    l.read_doc = [this] {
        GameSnapshot doc = read_game(_state.game(), _state.my_seat());
        doc.shuffle_checks = _state.shuffle_checks();
        return doc;
    };
    l.apply_game = [this](const QJsonObject& game) { _state.set_game(game); };
    l.send_move = [this](const MoveRequest& m, GameLink::Done done) {
        _state.send_move(m.action, m.payload, _context.get(), std::move(done));
    };
    l.fetch_game = [this](GameLink::Done done) {
        _net.get_(services::endpoints::game(_state.current_game_id), _context.get(),
                  std::move(done));
    };
    l.has_game_id = [this] { return !_state.current_game_id.isEmpty(); };
    l.surrender = [this](GameLink::Done done) {
        _net.post(services::endpoints::game_surrender(_state.current_game_id), _context.get(),
                  std::move(done));
    };
    // The exchange clears `watching` and yields its old value, so a second call sends no second
    // unwatch. The message needs the game id, so it is built before leave_game().
    l.leave_to_lobby = [this] {
        _state.admin_watch = false;
        if (std::exchange(_state.watching, false))
            _net.emit_event(
                QLatin1String(protocol::event::game_unwatch),
                {{QLatin1String(protocol::event_key::game_id), _state.current_game_id}});
        _state.leave_game();
        _host.go(ScreenId::TableList, SwitchWhen::AfterFrame);
    };
    // Differs from `leave_to_lobby` in not calling leave_game().
    l.quit_to_lobby = [this] {
        _state.admin_watch = false;
        if (std::exchange(_state.watching, false))
            _net.emit_event(
                QLatin1String(protocol::event::game_unwatch),
                {{QLatin1String(protocol::event_key::game_id), _state.current_game_id}});
        _host.go(ScreenId::TableList, SwitchWhen::AfterFrame);
    };
    // A person's watch shows the same plain view, with the counts where the hands would be.
    l.admin_watch = [this] { return _state.admin_watch || _state.watching; };
    l.connection_down = [this] { return _net.connection_down(); };
    l.watchers = [this] { return _state.watchers; };
    // Tells the two watches apart, as `admin_watch` above is true for either: with both flags set
    // this gives false, with `watching` alone true.
    l.watching_in_public = [this] { return _state.watching && !_state.admin_watch; };
    l.log_error = [](const QString& line) { qWarning("%s", qPrintable(line)); };
    l.now_ms = std::move(clock);
    // Wall-clock time, which can jump when the system clock is set; `now_ms` is elapsed time and
    // suits animation.
    l.unix_ms = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return l;
}

void GameScreen::paint(QPainter& painter, QSizeF canvas) {
    // Painters write their tap zones and card hits into the controller's record; `_layer` is kept
    // by the screen from frame to frame.
    paint_game(painter, canvas, *_controller, _controller->record(), views, &_layer);
}

void GameScreen::update(double elapsed_seconds, bool primary_held) {
    _controller->update(elapsed_seconds, primary_held);
    if (_state.admin_watch || _state.watching) _watch->update(elapsed_seconds);
}

void GameScreen::pointer(const CanvasPointer& e) {
    switch (e.kind) {
    case CanvasPointer::Kind::Press:
        _controller->press(e.pos);
        break;
    case CanvasPointer::Kind::Move:
        _controller->motion(e.pos);
        break;
    case CanvasPointer::Kind::Release:
        _controller->release(e.pos);
        break;
    }
}

void GameScreen::resized(QSizeF canvas) {
    // The chat has real widgets, which a repaint of the canvas would not move.
    _chat->resized(canvas);
    redraw();
}

// A drag is tested first, since the card must keep up with the pointer. A loaded game still needs
// slow frames for its turn timer and moving borders; an empty one has neither.
FrameNeed GameScreen::frame_need() const {
    if (_controller->dragging()) return FrameNeed::Smooth;
    return _controller->doc().engine.empty ? FrameNeed::Idle : FrameNeed::Slow;
}

QWidget* make_game_screen(ScreenHost& host, services::GameState& state,
                          services::NetworkClient& net) {
    auto screen = std::make_unique<GameScreen>(host, state, net);
    // Kept because the move hands the screen to the widget, yet the chat can be attached only once
    // that widget exists. The widget is returned without a parent, so the caller must take
    // ownership.
    GameScreen* game = screen.get();
    auto* widget = new CanvasWidget(std::move(screen));
    game->attach_chat(widget);
    return widget;
}

} // namespace vorta::game
