#pragma once
// The screen that replaces the table once the game is over: the final table of every set,
// the winner, the chart of the game's course, and "LOBİYE DÖN" (`QUIT_END`).

#include "game_doc.h"

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace vorta::game {

class GameController;

// Where the parts of the game-end screen lie for this many set results, with or without the
// line that says the game ended early and the line of the player's check of the shuffles.
struct GameEndLayout {
    double table_top = 0;
    double row_h = 0;
    double text_size = 0;
    QRectF chart; // empty when there is no room for it
    QRectF quit;
};
GameEndLayout game_end_layout(QSizeF canvas, int set_results, bool ended_early,
                              bool shuffle_note = false);

// Draws the screen from its dimmed felt up and records `QUIT_END`.
struct PaintRecord;
void paint_game_end(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& record);
void paint_game_end_screen(QPainter& p, QSizeF canvas, const GameSnapshot& doc,
                           PaintRecord& record);

} // namespace vorta::game
