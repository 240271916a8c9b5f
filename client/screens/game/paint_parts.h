#pragma once
// The parts of the table view, in the order the table view draws them.

#include "game_rules.h"

#include <QSizeF>

class QPainter;

namespace vorta::game {
class GameController;
}

namespace vorta::game::parts {

void double_tint(QPainter& p, QSizeF canvas);
void header(QPainter& p, QSizeF canvas, const GameSnapshot& doc);
void turn_timer(QPainter& p, QSizeF canvas, const EngineDoc& e, qint64 unix_ms, qint64 now_ms);
// The indicator, deck and discard zones; returns where the table melds may begin.
double zones(QPainter& p, QSizeF canvas, const GameController& c, const TurnFacts& f,
             PaintRecord& rec);
void other_players(QPainter& p, QSizeF canvas, const GameSnapshot& doc, PaintRecord& rec);
// Returns the lower edge of the table melds area.
double table_melds(QPainter& p, QSizeF canvas, const GameController& c, double top,
                   PaintRecord& rec);
// The hand's frame on the own turn, 6 px outside the slots.
QRectF hand_frame(const HandLayout& h);
// How far the glow round the selected card of the hand reaches beyond the card: three rings.
inline constexpr double SELECTED_GLOW = 9;
// What moves between paints without a change of state: the turn timer and the moving
// borders round the deck and the hand, where this paint's still part placed them.
void moving_marks(QPainter& p, QSizeF canvas, const GameController& c, const TurnFacts& f,
                  const PaintRecord& placed);
// The marks of seats whose person is away, on the panels the still part placed: their
// countdown moves between paints.
void seat_marks(QPainter& p, const GameSnapshot& doc, qint64 unix_ms, const PaintRecord& placed);
void hand(QPainter& p, QSizeF canvas, const GameController& c, const TurnFacts& f, int buttons,
          double melds_bottom, PaintRecord& rec);
void lock_hint(QPainter& p, QSizeF canvas, const std::vector<ActionButton>& buttons);
void action_buttons(QPainter& p, QSizeF canvas, const std::vector<ActionButton>& buttons,
                    PaintRecord& rec);
void top_bar(QPainter& p, QSizeF canvas, const GameController& c, const TurnFacts& f,
             PaintRecord& rec);
void status_line(QPainter& p, QSizeF canvas, const GameController& c);

} // namespace vorta::game::parts
