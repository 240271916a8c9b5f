#include "table_layout.h"

#include "rules/online/hand_groups.h"

#include <algorithm>

namespace vorta::game::layout {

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
    b.build_mark = QRectF(w / 2 - half, y, 2 * half, h);
    return b;
}

QRectF going_double_tab(QSizeF canvas) {
    const double w = 250, h = 36;
    return {canvas.width() - EDGE_MARGIN - w, HEADER_Y + 2, w, h};
}

double zones_y(QSizeF canvas) {
    return std::max(0.2 * canvas.height(), 400.0);
}

int button_rows(int buttons) {
    return (buttons + 2) / 3;
}

double button_band(int buttons) {
    return button_rows(buttons) * BUTTON_ROW + 20;
}

QRectF button_rect(QSizeF canvas, int buttons, int index) {
    const double w = (canvas.width() - 24 - 20) / 3;
    const double top = canvas.height() - button_rows(buttons) * BUTTON_ROW - 16;
    const int row = index / 3, col = index % 3;
    return {12 + col * (w + BUTTON_GAP), top + row * BUTTON_ROW, w, BUTTON_H};
}

HandLayout hand_layout(QSizeF canvas, int buttons, double melds_bottom) {
    const double g = HandLayout::GAP, mx = HandLayout::MARGIN_X;
    const int cols = online_rules::HAND_COLS, rows = online_rules::HAND_ROWS;
    const double band = button_band(buttons);
    const double top = std::max(canvas.height() / 2, melds_bottom + 34);
    const double avail = std::max(canvas.height() - band - top, 130.0);
    HandLayout h;
    h.valid = true;
    h.cols = cols;
    h.cw = std::min((canvas.width() - 2 * mx - (cols - 1) * g) / cols,
                    std::max(((avail - (rows - 1) * g) / rows) * 150.0 / 215.0, 24.0));
    h.ch = h.cw * 215.0 / 150.0;
    const double height = rows * h.ch + (rows - 1) * g;
    h.y = std::max(top, canvas.height() - band - height - 30);
    return h;
}

} // namespace vorta::game::layout
