#pragma once
// The game screen in the shell: a painted screen that shows the game stored in GameState,
// follows its pushes, and sends moves through Net. The controller holds the screen's
// state and decisions; the painter draws it; this class only wires them to the services.

#include "admin_watch.h"
#include "client/app/canvas_screen.h"
#include "client/app/screen_host.h"
#include "game_controller.h"
#include "game_paint.h"
#include "popups.h"

#include <QObject>
#include <memory>

class QWidget;

namespace vorta {
class CanvasWidget;
}

namespace vorta::services {
class GameState;
class NetworkClient;
} // namespace vorta::services

namespace vorta::game {

class ChatOverlay;
class SetEndOverlay;

class GameScreen : public CanvasScreen {
public:
    // `clock`: milliseconds since the program started (tests pass their own).
    GameScreen(ScreenHost& host, services::GameState& state, services::NetworkClient& net,
               std::function<qint64()> clock = {});
    ~GameScreen() override;

    GameController& controller() { return *_controller; }
    ChatOverlay& chat() { return *_chat; }
    const Popups& popups() const { return _popups; }
    const SetEndOverlay& set_end() const { return *_set_end; }
    WatchPoller& watch() { return *_watch; }
    // The chat panel's widgets live in the widget that shows this screen.
    void attach_chat(CanvasWidget* host);
    // The game-end and administrator views; plain stand-ins until set.
    ViewPainters views;

    void paint(QPainter& painter, QSizeF canvas) override;
    void update(double elapsed_seconds, bool primary_held) override;
    void pointer(const CanvasPointer& event) override;
    void resized(QSizeF canvas) override;
    FrameNeed frame_need() const override;
    // Every view of the game has a landscape arrangement.
    bool landscape_ready() const override { return true; }

private:
    GameLink make_link(std::function<qint64()> clock);
    void install_overlays();

    ScreenHost& _host;
    services::GameState& _state;
    services::NetworkClient& _net;
    std::unique_ptr<GameController> _controller;
    ChatOverlay* _chat = nullptr; // owned by the controller, as the next two
    Popups _popups;
    SetEndOverlay* _set_end = nullptr;
    std::unique_ptr<WatchPoller> _watch;
    TableLayer _layer;
    // Replies are delivered on this object; it goes first, so no reply reaches a screen
    // that is being taken down.
    std::unique_ptr<QObject> _context;
};

QWidget* make_game_screen(ScreenHost& host, services::GameState& state,
                          services::NetworkClient& net);

} // namespace vorta::game
