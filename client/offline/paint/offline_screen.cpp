#include "offline_screen.h"

#include "client/app/canvas_widget.h"
#include "client/offline/platform_sfx.h"
#include "painter.h"

#include <QPainter>

namespace vorta {

OfflineScreen::OfflineScreen(ScreenHost* host, OfflineGame::Options options, bool sound,
                             SetupChoices* remembered)
    : _host(host) {
    if (sound) {
        _sfx = make_platform_sfx_backend();
        options.sfx = _sfx.get();
    }
    if (remembered) options.setup = *remembered;
    _game = std::make_unique<OfflineGame>(options);
    _game->on_redraw = [this] { redraw(); };
    if (remembered)
        _game->on_setup_chosen = [remembered](const SetupChoices& c) { *remembered = c; };
    _game->on_logout = [this] {
        // The game ends here; the login screen replaces this one at once, and this
        // screen is deleted after the current event.
        if (_host) _host->go(ScreenId::Login, SwitchWhen::AtOnce);
    };
}

OfflineScreen::~OfflineScreen() {
    _game->on_redraw = nullptr;
    _game->on_logout = nullptr;
    _game->on_setup_chosen = nullptr;
    _game.reset();
}

void OfflineScreen::paint(QPainter& painter, QSizeF) {
    // The shell tells every size change through resized() before it paints at that size.
    const OfflineGame& game = *_game;
    Painter::paint(painter, game, _game->hits);
}

void OfflineScreen::update(double elapsed_seconds, bool primary_held) {
    _game->update(elapsed_seconds, primary_held);
}

void OfflineScreen::pointer(const CanvasPointer& e) {
    PointerEvent ev;
    ev.type = e.kind == CanvasPointer::Kind::Press  ? PointerEvent::Type::Press
              : e.kind == CanvasPointer::Kind::Move ? PointerEvent::Type::Move
                                                    : PointerEvent::Type::Release;
    ev.pos = e.pos;
    ev.touch = e.touch;
    ev.primary = true; // the shell forwards only the primary button
    ev.primary_held = e.primary_held;
    _game->pointer(ev);
}

void OfflineScreen::resized(QSizeF canvas) {
    _game->set_screen_size(canvas);
}

bool OfflineScreen::landscape_ready() const {
    return !_game->in_setup && !_game->admin_open;
}

FrameNeed OfflineScreen::frame_need() const {
    const OfflineGame& m = *_game;
    if (m.dragging || m.zoom_card) return FrameNeed::Smooth;
    const bool timer_runs = !m.in_setup && !m.admin_open && m.timer_active && !m.show_result &&
                            !m.show_confirm && !m.show_meld_pick && !m.set_over && !m.show_final &&
                            m.current == 0;
    // A bot's pause is counted on the ticks too; ticks that paint nothing cost next to nothing.
    return timer_runs || m.ai_timer.active ? FrameNeed::Slow : FrameNeed::Idle;
}

QWidget* make_offline_screen(ScreenHost& host, SetupChoices& remembered) {
    return new CanvasWidget(
        std::make_unique<OfflineScreen>(&host, OfflineGame::Options{}, true, &remembered));
}

} // namespace vorta
