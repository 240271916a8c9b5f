#pragma once
// Where the parts of the table view lie on a canvas. Portrait: fixed bands from the top, the
// zones' middle row, the action buttons from the bottom, and the hand between them.
// Landscape (a canvas wider than tall): the top bar and header across the top, the other
// players down the left side, the piles, the turn timer and the action buttons down the
// right side, the table melds in the middle and the hand across the bottom left of the
// buttons. Painting reads these places and records what it drew there for input.

#include "paint_record.h"

#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <vector>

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

// The landscape arrangement's side columns and the top of its hand's rows.
inline constexpr double SIDE_LEFT_W = 280;
inline constexpr double SIDE_RIGHT_W = 460;
inline constexpr double WIDE_TOP = 160;
inline constexpr double WIDE_PANEL_GAP = 10;
inline constexpr double WIDE_HAND_Y = 600;
// The zones' band from the top: the labels above the cards, then in landscape the room of
// the discard pile's lock frame and label, then the barrier lines.
inline constexpr double PILES_LABEL_H = 36;
inline constexpr double PILES_LOCK_H = 48;
inline constexpr double PILES_LINES_GAP = 14;
inline constexpr double PILES_LINES_H = 56;

bool landscape(QSizeF canvas);
// The width of the zones' cards, of the shorter side; the table melds' cards are a share.
double card_width(QSizeF canvas);

// The named regions of the table view for a canvas. `players` is where the other players'
// panels stand (a row in portrait, a column in landscape), `piles` the band of the
// indicator, deck and discard zones (its top is their labels'), `melds` the box the table
// melds flow in (its bottom is a floor only in landscape), `hand` the room of the hand's
// slots (left and right edges; its top is a floor) and `buttons` that of the action buttons.
struct Regions {
    bool landscape = false;
    QRectF players, piles, melds, hand, buttons;
    QRectF timer; // the turn timer's box
    int button_cols = 3;
};
Regions regions(QSizeF canvas);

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
int button_rows(int buttons, int cols = 3);
// The band the action buttons take at the bottom, with its margin.
double button_band(int buttons, int cols = 3);
QRectF button_rect(QSizeF canvas, int buttons, int index);
// The text size of the action buttons' labels.
double button_text_size(QSizeF canvas);
// The action buttons' places for these labels. In landscape's two columns a label too wide
// for half the column at that size takes a row of its own.
std::vector<QRectF> button_rects(QSizeF canvas, const QStringList& labels);
// The hand's slot grid below the table melds area that ends at `melds_bottom`.
HandLayout hand_layout(QSizeF canvas, int buttons, double melds_bottom);

} // namespace vorta::game::layout
