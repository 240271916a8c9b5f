/*
 * Computes where the parts of the table view stand, purely from the canvas size, the buttons and
 * the lower edge of the melds. The split between portrait and landscape is decided in one place,
 * and the main regions come from one function, which the button and landscape hand calculations
 * read again. Buttons are stacked upwards from the bottom edge, so their number moves their top
 * row. In portrait that also shrinks the room for the hand; in landscape the hand has its own
 * room.
 */
#include "table_layout.h"

#include "client/draw/kit.h"
#include "rules/online/hand_groups.h"

#include <algorithm>

namespace vorta::game::layout {

// A square canvas counts as portrait.
bool landscape(QSizeF canvas) {
    return canvas.width() > canvas.height();
}

double card_width(QSizeF canvas) {
    return 0.088 * std::min(canvas.width(), canvas.height());
}

// In portrait some boxes carry only part of a place: the piles have a top but no height, and the
// melds span the full height, so their top and bottom set no limit there.
Regions regions(QSizeF canvas) {
    const double w = canvas.width(), h = canvas.height();
    Regions r;
    r.landscape = landscape(canvas);
    if (!r.landscape) {
        r.timer = QRectF(w / 2 - TIMER_W / 2, HEADER_Y + 74, TIMER_W, TIMER_H);
        r.players = QRectF(14, PANELS_Y, w - 28, PANEL_H);
        r.piles = QRectF(0, zones_y(canvas), w, 0);
        r.melds = QRectF(20, 0, w - 20 - EDGE_MARGIN, h);
        r.hand = QRectF(HandLayout::MARGIN_X, h / 2, w - 2 * HandLayout::MARGIN_X, h / 2);
        r.buttons = QRectF(12, 0, w - 24, h - 16);
        r.button_cols = 3;
        return r;
    }
    const QRectF right(w - EDGE_MARGIN - SIDE_RIGHT_W, WIDE_TOP, SIDE_RIGHT_W, h - 16 - WIDE_TOP);
    // Three panels and the two gaps between them: 3 * 112 + 2 * 10 = 356 units, so the column ends
    // at 516, above the hand's rows at 600.
    const double players_h = 3 * PANEL_H + 2 * WIDE_PANEL_GAP;
    r.players = QRectF(EDGE_MARGIN, WIDE_TOP, SIDE_LEFT_W, players_h);
    const double card_h = 1.42 * card_width(canvas);
    // Cards are 1.42 times as high as they are wide. With a shorter side of 1080 the card is about
    // 95 by 135, the band is about 289 high and ends near 449, and the timer follows 10 units
    // lower.
    r.piles = QRectF(right.left(), WIDE_TOP, right.width(),
                     PILES_LABEL_H + card_h + PILES_LOCK_H + PILES_LINES_GAP + PILES_LINES_H);
    // Below the piles and the lines under them, in the right column.
    r.timer = QRectF(r.piles.center().x() - TIMER_W / 2, r.piles.bottom() + 10, TIMER_W, TIMER_H);
    // The melds take what the two side columns leave. On a canvas 1920 wide they run from 320 to
    // 1420, and their floor is at 520, 80 above the hand's rows.
    const double melds_left = r.players.right() + EDGE_MARGIN;
    // The lines over the hand (its title and progress) take 74 units above its rows.
    r.melds = QRectF(melds_left, WIDE_TOP, right.left() - EDGE_MARGIN - melds_left,
                     WIDE_HAND_Y - 80 - WIDE_TOP);
    r.hand = QRectF(HandLayout::MARGIN_X, WIDE_HAND_Y,
                    right.left() - EDGE_MARGIN - HandLayout::MARGIN_X, h - 20 - WIDE_HAND_Y);
    // This is the whole right column, piles and timer included; the buttons fill it from the
    // bottom, so more rows bring them closer to the timer.
    r.buttons = right;
    r.button_cols = 2;
    return r;
}

TopBar top_bar(QSizeF canvas) {
    const double w = canvas.width(), y = TOP_BAR_Y, h = TOP_BAR_H, gap = TOP_BAR_GAP;
    TopBar b;
    b.chat = QRectF(EDGE_MARGIN, y, TOP_BAR_CHAT_W, h);
    b.refresh = QRectF(b.chat.right() + gap, y, TOP_BAR_REFRESH_W, h);
    b.scores = QRectF(b.refresh.right() + gap, y, TOP_BAR_SCORES_W, h);
    b.surrender = QRectF(w - EDGE_MARGIN - TOP_BAR_SURRENDER_W, y, TOP_BAR_SURRENDER_W, h);
    b.indicator = QRectF(b.surrender.left() - gap - TOP_BAR_INDICATOR_W, y, TOP_BAR_INDICATOR_W, h);
    // Centred on the canvas, as wide as the room on the narrower side allows: the mark stays in
    // place whether the indicator's button is shown or not.
    const double half =
        std::max(0.0, std::min(w / 2 - b.scores.right(), b.indicator.left() - w / 2) - gap);
    // On a canvas 1080 wide the score button ends at 444 and the indicator's starts at 630. The
    // narrower side leaves 90, less the gap 80, so the mark runs from 460 to 620. On a canvas too
    // narrow for it the width becomes 0, not negative.
    b.build_mark = QRectF(w / 2 - half, y, 2 * half, h);
    return b;
}

QRectF going_double_tab(QSizeF canvas) {
    const double w = 250, h = 36;
    return {canvas.width() - EDGE_MARGIN - w, HEADER_Y + 2, w, h};
}

// The two limits meet at a height of 2000; on a lower canvas the zones stay at 400.
double zones_y(QSizeF canvas) {
    return std::max(0.2 * canvas.height(), 400.0);
}

// Rounds up, so 4 buttons in 3 columns take 2 rows, and no buttons take none.
int button_rows(int buttons, int cols) {
    return (buttons + cols - 1) / cols;
}

double button_band(int buttons, int cols) {
    return button_rows(buttons, cols) * BUTTON_ROW + 20;
}

QRectF button_rect(QSizeF canvas, int buttons, int index) {
    const Regions r = regions(canvas);
    const int cols = r.button_cols;
    const double w = (r.buttons.width() - (cols - 1) * BUTTON_GAP) / cols;
    // Counted up from the bottom edge, so the last row stays in place when rows are added above
    // it. A last row that isn't full is filled from the left.
    const double top = r.buttons.bottom() - button_rows(buttons, cols) * BUTTON_ROW;
    const int row = index / cols, col = index % cols;
    return {r.buttons.left() + col * (w + BUTTON_GAP), top + row * BUTTON_ROW, w, BUTTON_H};
}

double button_text_size(QSizeF canvas) {
    return landscape(canvas) ? 22 : 26;
}

std::vector<QRectF> button_rects(QSizeF canvas, const QStringList& labels) {
    const int n = int(labels.size());
    std::vector<QRectF> out;
    if (!landscape(canvas)) {
        for (int i = 0; i < n; ++i)
            out.push_back(button_rect(canvas, n, i));
        return out;
    }
    const Regions r = regions(canvas);
    const double half = (r.buttons.width() - BUTTON_GAP) / 2;
    // The label is drawn 4 units larger, inside 16 units of padding on each side.
    const double size = button_text_size(canvas) + 4;
    // Cells are assigned first and turned into rectangles afterwards, because the top edge depends
    // on the total number of rows. The results keep the order of the labels, one for each.
    std::vector<std::pair<int, int>> cells; // row and column, -1 for a whole row
    int row = 0, col = 0;
    for (const QString& label : labels) {
        if (kit::text_width(label, size, true) > half - 32) {
            // A wide label closes a half-filled row, whose right half stays empty, so the order is
            // kept. Narrow, wide, narrow gives row 0 left, row 1 whole and row 2 left.
            if (col > 0) ++row;
            cells.push_back({row++, -1});
            col = 0;
        } else {
            cells.push_back({row, col});
            if (++col == 2) {
                ++row;
                col = 0;
            }
        }
    }
    // The counter holds the finished rows; a row with only its left half taken adds one more.
    const int rows = row + (col > 0 ? 1 : 0);
    const double top = r.buttons.bottom() - rows * BUTTON_ROW;
    for (const auto& [cell_row, cell_col] : cells) {
        const double y = top + cell_row * BUTTON_ROW;
        out.push_back(cell_col < 0 ? QRectF(r.buttons.left(), y, r.buttons.width(), BUTTON_H)
                                   : QRectF(r.buttons.left() + cell_col * (half + BUTTON_GAP), y,
                                            half, BUTTON_H));
    }
    return out;
}

HandLayout hand_layout(QSizeF canvas, int buttons, double melds_bottom) {
    const double g = HandLayout::GAP, mx = HandLayout::MARGIN_X;
    const int cols = online_rules::HAND_COLS, rows = online_rules::HAND_ROWS;
    if (landscape(canvas)) {
        // The room below the melds' floor: as large as its height allows, its width bounding.
        const QRectF room = regions(canvas).hand;
        HandLayout h;
        h.valid = true;
        h.cols = cols;
        // The tighter of width and height sets the card width, with the height converted by the
        // 150 to 215 card ratio so that all rows fit the room.
        h.cw = std::min((room.width() - (cols - 1) * g) / cols,
                        ((room.height() - (rows - 1) * g) / rows) * 150.0 / 215.0);
        h.ch = h.cw * 215.0 / 150.0;
        h.x = room.left() + (room.width() - (cols * h.cw + (cols - 1) * g)) / 2;
        h.y = room.top();
        (void)melds_bottom;
        (void)buttons;
        return h;
    }
    const double band = button_band(buttons);
    // The hand starts no higher than the middle of the canvas, and lower when the melds reach past
    // it, 34 units below them.
    const double top = std::max(canvas.height() / 2, melds_bottom + 34);
    const double avail = std::max(canvas.height() - band - top, 130.0);
    HandLayout h;
    h.valid = true;
    h.cols = cols;
    // The floors of 130 for the room and 24 for the width taken from it keep the cards from
    // vanishing or turning negative when melds and buttons leave little height. The canvas width
    // can still make them narrower.
    h.cw = std::min((canvas.width() - 2 * mx - (cols - 1) * g) / cols,
                    std::max(((avail - (rows - 1) * g) / rows) * 150.0 / 215.0, 24.0));
    h.ch = h.cw * 215.0 / 150.0;
    const double height = rows * h.ch + (rows - 1) * g;
    // When the width limits the cards, the spare height goes above the hand, which then sits 30
    // units over the button band. When the height limits them, the hand starts at the top limit.
    h.y = std::max(top, canvas.height() - band - height - 30);
    return h;
}

} // namespace vorta::game::layout
