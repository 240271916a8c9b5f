#pragma once
// Drawing of the game screen. Painting only paints: it reads the controller and writes
// the tap zones, meld frames, hand hit areas and hand geometry of this paint into the
// controller's record, which input then uses until the next paint.

#include "online/card_id.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;

namespace vorta::game {

class GameController;
struct TurnFacts;

// The two views that replace the whole table, when a caller wants others than the game-end
// screen and the administrator's view; each records its own zones.
struct ViewPainters {
    using Paint = std::function<void(QPainter&, QSizeF, GameController&)>;
    Paint game_end; // when the engine state's phase is "gameEnd"
    Paint admin;    // while an administrator watches
};

// The whole screen: the felt, then the view the state calls for.
void paint_game(QPainter& p, QSizeF canvas, GameController& c, const ViewPainters& views = {});

// --- the parts, in drawing order (each records what it places)
void paint_felt(QPainter& p, QSizeF canvas);
// The overlays are painted up to, not including, `stop_at` (all of them when null).
void paint_table_view(QPainter& p, QSizeF canvas, GameController& c, const class GameOverlay* stop_at = nullptr);
void paint_loading(QPainter& p, QSizeF canvas);

// --- drawing means shared by the game screen's parts and its overlays
namespace draw {
QColor seat_color(int seat);
double card_width(QSizeF canvas);
double card_height(double card_width);
// A card from its id: face up, or a back when face down or the id is empty.
void card(QPainter& p, const QRectF& r, const online::CardId& id, bool face_up = true);
// Text with a shadow at the given size plus 4, shrunk into its box when wider.
void text(QPainter& p, const QRectF& box, const QString& s, double size, const QColor& color,
          int align = 0x0084 /* Qt::AlignCenter */, bool bold = false);
void round(QPainter& p, const QRectF& r, double radius, const QColor& fill,
           const QColor& border = Qt::transparent, double border_w = 0);
void outline(QPainter& p, const QRectF& r, double radius, const QColor& color, double width);
// Dashes running clockwise round the rectangle; `speed` is in perimeters per second.
void marching_border(QPainter& p, const QRectF& r, const QColor& color, double line_w, double speed,
                     qint64 now_ms, double dash = 34, double gap = 22);
// A button: green with bright text when enabled, grey with faint text when not.
void button(QPainter& p, const QRectF& r, const QString& label, bool enabled, double size = 30,
            const QColor& face = QColor());
} // namespace draw

} // namespace vorta::game
