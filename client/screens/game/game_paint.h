#pragma once
// Drawing of the game screen. Painting only paints: it reads the controller and writes
// the tap zones, meld frames, hand hit areas and hand geometry of this paint into the
// controller's record, which input then uses until the next paint.

#include "paint_record.h"
#include "rules/online/card_id.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>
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

// The table view without its moving marks, as last painted: while nothing shown changes
// (the controller's revision stays) a timed redraw copies it and draws only the turn timer
// and the moving borders over it. The zones it recorded come back with it.
struct TableLayer {
    QImage image;
    const GameController* owner = nullptr;
    quint64 revision = 0;
    QTransform transform;
    QSizeF canvas;
    PaintRecord record;
};

// The whole screen: the felt, then the view the state calls for. With a layer, the table
// view is kept between paints.
void paint_game(QPainter& p, QSizeF canvas, GameController& c, const ViewPainters& views = {},
                TableLayer* layer = nullptr);

// --- the parts, in drawing order (each records what it places)
// Everything of the table view that stays while the state does.
void paint_table_still(QPainter& p, QSizeF canvas, GameController& c);
// What moves and what lies above it: the moving marks, the status line and the overlays,
// these up to, not including, `stop_at` (all of them when null).
void paint_table_live(QPainter& p, QSizeF canvas, GameController& c,
                      const class GameOverlay* stop_at = nullptr);
void paint_loading(QPainter& p, QSizeF canvas);
// The offline table's felt with the double gold frame round it.
void paint_felt(QPainter& p, QSizeF canvas);

// --- drawing means shared by the game screen's parts and its overlays
namespace draw {
QColor seat_color(int seat);
double card_width(QSizeF canvas);
double card_height(double card_width);
// A card from its id: face up, or a back when face down or the id is empty.
void card(QPainter& p, const QRectF& r, const online_rules::CardId& id, bool face_up = true);
// Text with a shadow at the given size plus 4, shrunk into its box when wider.
void text(QPainter& p, const QRectF& box, const QString& s, double size, const QColor& color,
          int align = 0x0084 /* Qt::AlignCenter */, bool bold = false);
void round(QPainter& p, const QRectF& r, double radius, const QColor& fill,
           const QColor& border = Qt::transparent, double border_w = 0);
void outline(QPainter& p, const QRectF& r, double radius, const QColor& color, double width);
// Dashes running clockwise round the rectangle; `speed` is in perimeters per second.
void marching_border(QPainter& p, const QRectF& r, const QColor& color, double line_w, double speed,
                     qint64 now_ms, double dash = 34, double gap = 22);
// The text broken at spaces into lines that each fit `width` at the size `text` draws it.
QStringList wrap(const QString& s, double size, double width, bool bold = false);
// A button: green with bright text when enabled, grey with faint text when not.
void button(QPainter& p, const QRectF& r, const QString& label, bool enabled, double size = 30,
            const QColor& face = QColor());
} // namespace draw

} // namespace vorta::game
