#pragma once
// Where the parts of the table view lie on a canvas: fixed bands from the top, the zones'
// middle row, the action buttons from the bottom, and the hand between them.

#include "paint_record.h"

#include <QRectF>
#include <QSizeF>

namespace vorta::game::layout {

inline constexpr double TOP_BAR_Y = 16;
inline constexpr double TOP_BAR_H = 54;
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

// The top of the middle row of zones: the larger of 20 % of the height and 400.
double zones_y(QSizeF canvas);
int button_rows(int buttons);
// The band the action buttons take at the bottom, with its margin.
double button_band(int buttons);
QRectF button_rect(QSizeF canvas, int buttons, int index);
// The hand's slot grid below the table melds area that ends at `melds_bottom`.
HandLayout hand_layout(QSizeF canvas, int buttons, double melds_bottom);

} // namespace vorta::game::layout
