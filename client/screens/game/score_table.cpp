/*
 * Shows the results of the sets played as a table with one column per seat, the totals under it
 * and a chart of the course below them. The controller's hook opens the overlay and any press
 * closes it. The drawing is a free function that reads only the game document and works downwards
 * with a running `y`, so each block starts where the one above ended. The chart comes last and
 * takes the height that is left.
 */
#include "score_table.h"

#include "client/common/utf8.h"
#include "client/draw/palette.h"
#include "course_chart.h"
#include "game_controller.h"
#include "game_paint.h"
#include "game_texts.h"
#include "overlay_frame.h"
#include "set_end_rules.h"

#include <QPainter>
#include <algorithm>

namespace vorta::game {
namespace {

constexpr double ROW = 46;
constexpr double FIRST_COLUMN = 130;
constexpr double CHART_H = 280;

} // namespace

ScoreTable::ScoreTable(GameController& c) : _c(c) {
    // The hook keeps `this`: the overlay must outlive the controller's use of it and must not be
    // moved.
    _c.hooks().show_scores = [this] { show(); };
}

bool ScoreTable::shown() const {
    return _shown && frame::table_view_shown(_c);
}

// The position does not matter, and the press goes no further, so closing the table cannot also
// play a card under it.
bool ScoreTable::press(QPointF, const PaintRecord&) {
    _shown = false;
    return true;
}

void ScoreTable::paint(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord&) const {
    paint_score_table(p, canvas, c.doc());
}

void paint_score_table(QPainter& p, QSizeF canvas, const GameSnapshot& doc) {
    const EngineDoc& e = doc.engine;
    const int sets = int(e.set_results.size());
    const int columns = score_table_columns(e);
    // Five sets ask for 320 + 230 + 280 = 830. The chart's height is counted even before the first
    // set has ended, when no chart is drawn.
    const double bw = std::min(canvas.width() - 50, 1000.0);
    // The chart adds its own height under the totals, within the same limit.
    const double bh = std::min(320 + sets * ROW + CHART_H, canvas.height() - 120);
    const QRectF box = frame::centred_box(p, canvas, bw, bh, palette::GOLD);
    const QRectF inner = box.adjusted(20, 0, -20, 0);
    draw::text(p, QRectF(inner.left(), box.top() + 18, inner.width(), 50),
               u8(texts::SCORES_TITLE).arg(e.current_set).arg(e.set_count), 30, palette::GOLD,
               Qt::AlignCenter, true);
    draw::text(p, QRectF(inner.left(), box.top() + 70, inner.width(), 30),
               u8(texts::SCORES_LOW_GOOD), 16, palette::TEXT_DIM, Qt::AlignCenter);

    // A box 1000 wide with 4 columns gives 217.5 for each. The shift of 10 to the left makes the
    // last column end 10 inside the box's edge.
    const double col_w = (bw - FIRST_COLUMN) / columns;
    const auto column = [&](int i, double y) {
        return QRectF(box.left() + FIRST_COLUMN + col_w * i - 10, y, col_w, ROW);
    };
    double y = box.top() + 110;
    draw::text(p, QRectF(inner.left(), y, FIRST_COLUMN - 30, ROW), u8(texts::SCORES_SET_COLUMN), 20,
               palette::GOLD, Qt::AlignLeft | Qt::AlignVCenter, true);
    for (int i = 0; i < columns; ++i)
        draw::text(p, column(i, y), doc.seat_name(i), 18, draw::seat_color(i), Qt::AlignCenter,
                   true);
    y += ROW;
    for (const SetResultDoc& r : e.set_results) {
        draw::text(p, QRectF(inner.left(), y, FIRST_COLUMN - 30, ROW), QString::number(r.set_no),
                   20, palette::TEXT, Qt::AlignLeft | Qt::AlignVCenter);
        // Scores are placed by their seat, not by their order in the list; a seat outside the
        // columns is skipped.
        for (const ScoreRow& row : r.scores)
            if (row.seat >= 0 && row.seat < columns)
                draw::text(p, column(row.seat, y), QString::number(row.score), 20, palette::TEXT,
                           Qt::AlignCenter);
        y += ROW;
    }
    p.fillRect(QRectF(inner.left(), y + 4, inner.width(), 2), palette::GOLD_DIM);
    y += 10;
    draw::text(p, QRectF(inner.left(), y, FIRST_COLUMN - 10, ROW), u8(texts::TOTAL_ROW), 20,
               palette::GOLD, Qt::AlignLeft | Qt::AlignVCenter, true);
    for (size_t i = 0; i < e.scores.size(); ++i)
        draw::text(p, column(int(i), y), QString::number(e.scores[i]), 22, palette::GOLD_BRIGHT,
                   Qt::AlignCenter, true);
    y += ROW + 10;

    const double hint_top = box.bottom() - 50;
    // At most 260 high, less when the box was cut short, so that the chart ends 10 above the
    // closing hint.
    const QRectF chart(inner.left(), y, inner.width(), std::min(CHART_H - 20, hint_top - 10 - y));
    // Seats and names are filled in the same loop, so the name at a position belongs to the seat
    // at that position.
    std::vector<int> seats;
    QStringList names;
    for (int i = 0; i < columns; ++i) {
        seats.push_back(i);
        names << doc.seat_name(i);
    }
    if (sets > 0) paint_course_chart(p, chart, course_lines(e.set_results, seats), names);
    draw::text(p, QRectF(inner.left(), hint_top, inner.width(), 36), u8(texts::SCORES_CLOSE), 16,
               palette::TEXT_DIM, Qt::AlignCenter);
}

} // namespace vorta::game
