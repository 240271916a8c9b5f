#pragma once
// A layer over the table that can take presses: the pop-ups, confirmations, the score
// table, the set-end result and the chat panel are each one. The controller asks the
// overlays in their press order before anything else on the table; the painter draws them
// in their paint order on top of the table view.

#include "paint_record.h"

#include <QPointF>
#include <QSizeF>
#include <QtGlobal>

class QPainter;

namespace vorta::game {

class GameController;

class GameOverlay {
public:
    virtual ~GameOverlay() = default;
    virtual bool shown() const = 0;
    // A press while shown. True ends the press here (a modal overlay takes every press);
    // false lets it go on to the next overlay and then to the table.
    virtual bool press(QPointF pos, const PaintRecord& last_paint) = 0;
    // Draws on top of the table view from the controller as it stands and records the
    // overlay's tap zones; it changes nothing.
    virtual void paint(QPainter& p, QSizeF canvas, const GameController& c,
                       PaintRecord& record) const = 0;
    // After every game document the screen takes (pushes, replies, refreshes).
    virtual void on_state() {}
    // An overlay that dims the whole table nearly black gives the opacity of its dimming (0:
    // it covers nothing). The table under it, dimmed, and the overlay itself are painted once
    // into a backdrop and reused until `cover_generation` changes, so that a pop-up that
    // stays up for seconds does not repaint the whole table every frame. Its own paint()
    // draws only its box, and it records no zones (it takes every press itself).
    virtual double cover_dim() const { return 0; }
    virtual quint64 cover_generation() const { return 0; }
    // What of a covering overlay changes without a new generation (a countdown): drawn over
    // the backdrop at every paint.
    virtual void paint_cover_live(QPainter&, QSizeF, const GameController&) const {}
};

// Where an overlay stands: lower ranks are asked first, lower layers are drawn first.
namespace press_rank {
inline constexpr int LAY_OFF = 10;
inline constexpr int SET_END = 20;
inline constexpr int SCORES = 30;
inline constexpr int SURRENDER = 40;
inline constexpr int OPEN = 50;
inline constexpr int CHAT = 60;
} // namespace press_rank
namespace paint_layer {
inline constexpr int SURRENDER = 10;
inline constexpr int OPEN = 20;
inline constexpr int SCORES = 30;
inline constexpr int SET_END = 40;
inline constexpr int LAY_OFF = 50;
inline constexpr int CHAT = 60;
} // namespace paint_layer

} // namespace vorta::game
