#pragma once
// Where the parts of the table view lie on a canvas: fixed bands from the top, the zones'
// middle row, the action buttons from the bottom, and the hand between them.

#include "paint_record.h"

#include <QRectF>
#include <QSizeF>

namespace vorta::game::layout {

// The top bar lies just inside the gold frame, whose inner line ends 14 units from the edge.
inline constexpr double TOP_BAR_Y = 16;
inline constexpr double TOP_BAR_H = 54;
// Its buttons: from the left the chat, the refresh and the score table; from the right the
// surrender and, when shown, the indicator's.
inline constexpr double TOP_BAR_CHAT_W = 170;
inline constexpr double TOP_BAR_REFRESH_W = 64;
inline constexpr double TOP_BAR_SCORES_W = 170;
inline constexpr double TOP_BAR_SURRENDER_W = 170;
inline constexpr double TOP_BAR_INDICATOR_W = 250;
inline constexpr double TOP_BAR_GAP = 10;
inline constexpr double HEADER_Y = 80;
inline constexpr double TIMER_W = 250;
inline constexpr double TIMER_H = 100;
inline constexpr double PANELS_Y = 268;
inline constexpr double PANEL_H = 112;
inline constexpr double PANEL_MAX_W = 360;
inline constexpr double BUTTON_H = 100;
inline constexpr double BUTTON_GAP = 10;
inline constexpr double BUTTON_ROW = 110;
inline constexpr double SORT_W = 210;
inline constexpr double SORT_H = 54;
inline constexpr double EDGE_MARGIN = 20;

// The places of the top bar's buttons and, in the middle between them, of the build mark.
struct TopBar {
    QRectF chat, refresh, scores, surrender, indicator, build_mark;
};
TopBar top_bar(QSizeF canvas);
// Where the words of the going-double strip stand: at the right end of the header's first
// line, clear of the turn's name in its middle.
QRectF going_double_tab(QSizeF canvas);

// The top of the middle row of zones: the larger of 20 % of the height and 400.
double zones_y(QSizeF canvas);
int button_rows(int buttons);
// The band the action buttons take at the bottom, with its margin.
double button_band(int buttons);
QRectF button_rect(QSizeF canvas, int buttons, int index);
// The hand's slot grid below the table melds area that ends at `melds_bottom`.
HandLayout hand_layout(QSizeF canvas, int buttons, double melds_bottom);

} // namespace vorta::game::layout
