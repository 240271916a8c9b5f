/*
 * Turns the final document of a game into a full-screen result table. The layout is worked out
 * first from the canvas height, the number of sets and the note lines shown; the painter then
 * places the table, chart and button by it, and the button's rectangle also becomes the tap zone,
 * so what is seen and what takes a press agree. The drawing goes through a cached backdrop keyed
 * by a hash of the shown data, while the layout and the tap zone are made anew at every paint.
 */
#include "game_end_view.h"

#include "client/common/utf8.h"
#include "client/draw/palette.h"
#include "client/screens/screen_texts.h"
#include "course_chart.h"
#include "game_controller.h"
#include "game_paint.h"
#include "game_palette.h"
#include "game_texts.h"
#include "overlay_frame.h"
#include "set_end_overlay.h"
#include "set_end_rules.h"

#include <QPainter>
#include <algorithm>

namespace vorta::game {
namespace {

// The titles in `paint_screen` stand at fixed heights, the last ending at 232, and the first note
// begins at 240. Moving this value or those titles means checking the other.
constexpr double TABLE_TOP = 260;
// The line that says the game ended early, when it did, pushes the table down by this much.
constexpr double NOTE_H = 44;
constexpr double SIDE = 20;
constexpr double FIRST_COLUMN = 180;
// At its lowest the button still leaves 24 free beneath it: 120 - 96.
constexpr double QUIT_W = 420, QUIT_H = 96;
// The button's top lies at most this far above the bottom edge.
constexpr double QUIT_LOWEST = 120;
constexpr double GAP = 20;

} // namespace

GameEndLayout game_end_layout(QSizeF canvas, int set_results, bool ended_early, bool shuffle_note) {
    GameEndLayout l;
    const double h = canvas.height();
    // Besides one row per set there are the header and the totals, so `rows` is at least 2 and the
    // division below is never by zero.
    const int rows = set_results + 2;
    const double note = (ended_early ? NOTE_H : 0) + (shuffle_note ? NOTE_H : 0);
    l.table_top = TABLE_TOP + note;
    // The rows share the screen's height less the titles above and the button below.
    l.row_h = std::clamp((h - 420 - note) / rows, 44.0, 72.0);
    // With a height of 1080 and no notes, 5 sets make 7 rows: 660 / 7 = 94.3 is held to 72, and
    // the text, 41.8, to 40. With 13 sets there are 15 rows of 44, and the text is raised from
    // 25.5 to 28.
    l.text_size = std::clamp(l.row_h * 0.58, 28.0, 40.0);
    const double table_bottom = l.table_top + rows * l.row_h;
    // The chart of the game's course takes the height the table leaves, down to the button at
    // its lowest; without room for it the button stands right below the table.
    const double lowest = h - QUIT_LOWEST;
    // For that 5-set case the table ends at 764, so the chart runs from 784 to 940. A long table
    // makes this height zero or negative.
    const QRectF chart(SIDE, table_bottom + GAP, canvas.width() - 2 * SIDE,
                       lowest - GAP - (table_bottom + GAP));
    if (chart.height() >= COURSE_CHART_MIN_H) l.chart = chart;
    // A default `QRectF` is empty, so a chart left unset above selects the place right below the
    // table.
    const double top = l.chart.isEmpty() ? std::min(table_bottom + 30, lowest) : lowest;
    l.quit = QRectF(canvas.width() / 2 - QUIT_W / 2, top, QUIT_W, QUIT_H);
    return l;
}

void paint_game_end(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& record) {
    paint_game_end_screen(p, canvas, c.doc(), record);
}

namespace {

// What the screen shows, as one text: the screen is painted again only when it changes.
quint64 screen_key(const GameSnapshot& doc) {
    // Whatever `paint_screen` draws from the document has to change this text, or the backdrop
    // keeps showing the old picture. The separators keep neighbouring values apart: scores 1 and
    // 23 do not read like 12 and 3.
    const EngineDoc& e = doc.engine;
    QString s = QString::number(doc.my_seat) + u'/' + QString::number(e.match_winner_seat) + u'/' +
                game_shuffle_line(doc).text;
    for (int seat : end_seats(doc))
        s += u'|' + end_seat_name(doc, seat) + (gave_up(doc, seat) ? u'!' : u'=') +
             QString::number(total_of(e, seat));
    for (const SetResultDoc& r : e.set_results) {
        s += u';' + end_set_label(r) + u'/' + r.reason;
        for (int seat : end_seats(doc))
            s += u',' + QString::number(set_score_of(r, seat));
        for (int v : r.cumulative)
            s += u':' + QString::number(v);
    }
    return qHash(s) + 1;
}

// Declared ahead because the painting function below calls it; the definition further down is in
// the same unnamed namespace.
void paint_screen(QPainter& p, QSizeF canvas, const GameSnapshot& doc, const GameEndLayout& l);

} // namespace

void paint_game_end_screen(QPainter& p, QSizeF canvas, const GameSnapshot& doc,
                           PaintRecord& record) {
    const GameEndLayout l =
        game_end_layout(canvas, int(doc.engine.set_results.size()), ended_early(doc.engine),
                        game_shuffle_line(doc).kind != ShuffleLine::Kind::None);
    // Nothing on this screen moves: it is drawn once into a backdrop while the game stays over.
    static frame::Backdrop backdrop;
    // The lambda holds references to this call's arguments and layout, so it must not be kept
    // beyond the call.
    backdrop.draw(p, canvas, screen_key(doc),
                  [&](QPainter& bp) { paint_screen(bp, canvas, doc, l); });
    // Recorded outside the lambda, since a paint that reuses the backdrop would otherwise leave
    // the button without its tap zone.
    record.add_zone(ZoneId::QUIT_END, l.quit);
}

namespace {

void paint_screen(QPainter& p, QSizeF canvas, const GameSnapshot& doc, const GameEndLayout& l) {
    const EngineDoc& e = doc.engine;
    const double w = canvas.width();
    paint_felt(p, canvas);
    frame::dim(p, canvas, 0.82);
    const int winner = e.match_winner_seat;
    draw::text(p, QRectF(0, 50, w, 80), u8(texts::GAME_OVER), 60, palette::GOLD, Qt::AlignCenter,
               true);
    // A negative winner seat means there is no winner to name, and the line is left out.
    if (winner >= 0)
        draw::text(p, QRectF(0, 140, w, 50), u8(texts::WINNER).arg(end_seat_name(doc, winner)), 32,
                   colors::VALID, Qt::AlignCenter, true);
    draw::text(p, QRectF(0, 196, w, 36), u8(texts::LOW_WINS), 20, palette::TEXT_DIM,
               Qt::AlignCenter);
    if (ended_early(e))
        draw::text(p, QRectF(SIDE, 240, w - 2 * SIDE, 40), u8(texts::ENDED_EARLY), 24,
                   palette::GOLD_BRIGHT, Qt::AlignCenter, true);
    // The shuffle note takes the first note's place at 240 when alone and moves to 284 under the
    // early-end note. This matches the layout, which lowers the table by one `NOTE_H` for each.
    if (const ShuffleLine shuffle = game_shuffle_line(doc); shuffle.kind != ShuffleLine::Kind::None)
        draw::text(p, QRectF(SIDE, ended_early(e) ? 240 + NOTE_H : 240, w - 2 * SIDE, 40),
                   shuffle.text, 20, shuffle_colour(shuffle), Qt::AlignCenter, true);

    const std::vector<int> seats = end_seats(doc);
    const double table_w = w - 2 * SIDE;
    // Without seats the width is 0 rather than a division by zero, and the loops over seats draw
    // nothing.
    const double col_w = seats.empty() ? 0 : (table_w - FIRST_COLUMN) / double(seats.size());
    const double ts = l.text_size;
    // The first column is narrow: its labels ("TOPLAM", "Set 13") stand a little smaller.
    const double first_ts = 0.8 * ts;
    // On a canvas 1280 wide with four seats a column is (1240 - 180) / 4 = 265 wide, so the third
    // begins at 20 + 180 + 530 = 730.
    const auto cell = [&](size_t i, double y) {
        return QRectF(SIDE + FIRST_COLUMN + col_w * double(i), y, col_w, l.row_h);
    };
    const auto first = [&](double y) { return QRectF(SIDE + 14, y, FIRST_COLUMN - 20, l.row_h); };
    const int me = doc.my_seat;

    double y = l.table_top;
    draw::round(p, QRectF(SIDE, y, table_w, l.row_h), 10, QColor(255, 255, 255, 30));
    draw::text(p, first(y), u8(texts::END_SET_COLUMN), first_ts, palette::GOLD,
               Qt::AlignLeft | Qt::AlignVCenter, true);
    // Filled in the order of `seats`, which is also handed to `course_lines`, so that the names
    // and the chart's lines go by the same order.
    QStringList names;
    for (size_t i = 0; i < seats.size(); ++i) {
        const int s = seats[i];
        names << end_seat_name(doc, s);
        // The winner's colour goes before the viewer's own. The test for `me >= 0` keeps a viewer
        // without a seat from being marked.
        const QColor c = s == winner          ? colors::VALID
                         : s == me && me >= 0 ? palette::YELLOW
                                              : palette::TEXT;
        const QRectF head = cell(i, y).adjusted(4, 0, -4, 0);
        if (gave_up(doc, s)) {
            // The name over a small mark: the seat's results are those of the person who left.
            const QRectF name(head.left(), head.top(), head.width(), 0.62 * head.height());
            draw::text(p, name.translated(0, 2), names.back(), 0.78 * ts, c, Qt::AlignCenter, true);
            draw::text(
                p,
                QRectF(head.left(), name.bottom() - 2, head.width(), head.bottom() - name.bottom()),
                u8(texts::SURRENDERED_MARK), 0.45 * ts, palette::RED, Qt::AlignCenter, true);
        } else {
            draw::text(p, head, names.back(), ts, c, Qt::AlignCenter, true);
        }
    }
    y += l.row_h;
    int k = 0;
    for (const SetResultDoc& r : e.set_results) {
        // Tints the second, fourth and further even set rows.
        if (k++ % 2 == 1) p.fillRect(QRectF(SIDE, y, table_w, l.row_h), QColor(255, 255, 255, 16));
        draw::text(p, first(y), end_set_label(r), first_ts, palette::TEXT,
                   Qt::AlignLeft | Qt::AlignVCenter);
        for (size_t i = 0; i < seats.size(); ++i) {
            // The sign is always printed, so zero reads "+0". Scores below zero get the winner's
            // colour, as the lowest total wins.
            const int score = set_score_of(r, seats[i]);
            draw::text(p, cell(i, y), QString::asprintf("%+d", score), ts,
                       score < 0 ? colors::VALID : palette::TEXT, Qt::AlignCenter);
        }
        y += l.row_h;
    }
    // Here `y` has passed the last set row and is the top of the totals row.
    p.fillRect(QRectF(SIDE, y, table_w, 2), palette::GOLD_DIM);
    draw::text(p, first(y), u8(texts::TOTAL_ROW), first_ts, palette::GOLD,
               Qt::AlignLeft | Qt::AlignVCenter, true);
    for (size_t i = 0; i < seats.size(); ++i)
        draw::text(p, cell(i, y), QString::number(total_of(e, seats[i])), ts,
                   seats[i] == winner ? colors::VALID : palette::GOLD_BRIGHT, Qt::AlignCenter,
                   true);

    // A game that ended before any set was finished leaves room for the chart but has no course to
    // draw.
    if (!l.chart.isEmpty() && !e.set_results.empty())
        paint_course_chart(p, l.chart, course_lines(e.set_results, seats), names);

    draw::button(p, l.quit, u8(screen_texts::BACK_TO_LOBBY), true, 30);
}

} // namespace

} // namespace vorta::game
