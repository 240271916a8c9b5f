#pragma once
// The offline game as a painted screen of the shell: it forwards the frame tick, pointer
// events and size changes to the controller and paints it with the Painter. A size change
// recomputes the game's layout at once; the paint only draws what the game holds.

#include "client/app/canvas_screen.h"
#include "client/app/screen_host.h"
#include "client/offline/offline_game.h"

#include <memory>

class QWidget;

namespace vorta {

class SfxBackend;

class OfflineScreen : public CanvasScreen {
public:
    // `sound`: play through the platform's audio (the program); tests stay silent.
    // `remembered`: the setup choices of this program run, offered first and kept up to date
    // with every choice made; null keeps them nowhere.
    OfflineScreen(ScreenHost* host, OfflineGame::Options options, bool sound,
                  SetupChoices* remembered = nullptr);
    ~OfflineScreen() override;

    OfflineGame& game() { return *_game; }

    void paint(QPainter& painter, QSizeF canvas) override;
    void update(double elapsed_seconds, bool primary_held) override;
    void pointer(const CanvasPointer& event) override;
    void resized(QSizeF canvas) override;
    FrameNeed frame_need() const override;
    // The table has a landscape arrangement; the setup screen and the test-hand picker keep
    // their portrait column.
    bool landscape_ready() const override;

private:
    ScreenHost* _host;
    std::unique_ptr<SfxBackend> _sfx; // outlives the game, which plays through it
    std::unique_ptr<OfflineGame> _game;
};

// The shell widget showing a fresh offline game that offers, and keeps, the choices in
// `remembered`, which outlives the screen.
QWidget* make_offline_screen(ScreenHost& host, SetupChoices& remembered);

} // namespace vorta
