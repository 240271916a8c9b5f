#pragma once
// The replay of a finished game: the game screen's own painting of each step (the table, the
// set-end pop-up with its result, the score table, the game-end screen) under a bar of its
// own that steps through the game, plays it at a chosen speed and shows every hand or only
// the player's own.

#include "client/app/canvas_screen.h"
#include "client/app/screen_host.h"
#include "client/screens/game/game_controller.h"
#include "client/screens/game/game_paint.h"
#include "online_context.h"
#include "replay_model.h"

#include <QObject>
#include <QRectF>
#include <memory>
#include <vector>

class QWidget;

namespace vorta::history {

class ReplayScreen : public CanvasScreen {
public:
    enum class Control { PrevSet, Prev, Play, Next, NextSet, Speed, Hands, Quit };
    static constexpr double BAR_HEIGHT = 190;
    static constexpr double LINE_HEIGHT = 44; // the step line over the bar's buttons

    ReplayScreen(ScreenHost& host, OnlineContext& ctx);
    ~ReplayScreen() override;

    const ReplayModel& model() const { return _model; }
    // Takes a reply to the game's request; the screen asks for it itself when it opens.
    void take_reply(const QJsonObject& result);
    void press_control(Control c);
    // Where each control was drawn last (canvas units).
    const std::vector<std::pair<Control, QRectF>>& controls() const { return _controls; }
    const game::GameController* controller() const { return _controller.get(); }

    void paint(QPainter& painter, QSizeF canvas) override;
    void update(double elapsed_seconds, bool primary_held) override;
    void pointer(const CanvasPointer& event) override;
    void resized(QSizeF canvas) override;
    FrameNeed frame_need() const override;

private:
    // A new controller for the step shown: its set-end pop-up then shows the result of a set
    // that ends at this step, whichever way the replay came to it.
    void rebuild();
    void shown_changed(bool backwards);

public:
    // "Adım 12/201 · 1. el · Bot 3 kağıt attı".
    QString step_line() const;

private:
    ScreenHost& _host;
    OnlineContext& _ctx;
    ReplayModel _model;
    std::unique_ptr<game::GameController> _controller;
    QString _message; // while loading or after a failure
    std::vector<std::pair<Control, QRectF>> _controls;
    std::unique_ptr<QObject> _context;
};

QWidget* make_replay_screen(ScreenHost& host, OnlineContext& ctx);

} // namespace vorta::history
