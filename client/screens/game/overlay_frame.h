#pragma once
// What every box over the table shares: the dimming behind it, the centred box, and the
// lookup of an overlay's own zone under a point (its zones lie above the table's, so the
// last recorded zone that holds the point is the one on top).

#include "paint_record.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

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

} // namespace vorta::game::frame
