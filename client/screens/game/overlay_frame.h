#pragma once
// What every box over the table shares: the dimming behind it, the centred box, and the
// lookup of an overlay's own zone under a point (its zones lie above the table's, so the
// last recorded zone that holds the point is the one on top).

#include "paint_record.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <functional>

class QPainter;

namespace vorta::game {
class GameController;
}

namespace vorta::game::frame {

// Black over the whole canvas at the given opacity (0–1).
void dim(QPainter& p, QSizeF canvas, double opacity);
// A dark box of this size centred on the canvas, framed in `border`; returns it.
QRectF centred_box(QPainter& p, QSizeF canvas, double width, double height, const QColor& border);
QString zone_at(const PaintRecord& rec, QPointF pos);
// The table view is what the screen shows: overlays over it take presses only then, so a box
// left open when the game ends or a watch begins never eats a press on the view shown.
bool table_view_shown(const GameController& c);

// A backdrop kept as a picture at the painter's device size: `render` draws it in canvas units
// the first time and again whenever the key, the canvas or the painter's scale changes; it
// is then laid as an opaque copy, the cheapest way to cover the whole canvas.
class Backdrop {
public:
    void draw(QPainter& p, QSizeF canvas, quint64 key,
              const std::function<void(QPainter&)>& render);
    // Pictures made since the start, for tests.
    int renders() const { return _renders; }

private:
    QImage _image;
    quint64 _key = 0;
    QSizeF _canvas;
    QTransform _transform;
    int _renders = 0;
};

} // namespace vorta::game::frame

namespace vorta::game {
// When a shown overlay covers the table: lays the table under it from a backdrop, then that
// overlay and those above it, and returns true. False when none covers the table.
bool paint_covered_table(QPainter& p, QSizeF canvas, GameController& c);

} // namespace vorta::game
