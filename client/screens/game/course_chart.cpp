/*
 * Draws the running totals of all seats as lines on one shared scale. The entry function turns
 * away empty or too small charts, builds a key from all the data shown and lets the painter keep
 * the finished picture under it. The drawing itself first goes through every line to find the
 * range and the longest course, because both axes must be fixed before anything is placed on them.
 */
#include "course_chart.h"

#include "client/offline/paint/painter.h"
#include "client/offline/paint/palette.h"
#include "game_paint.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vorta::game {

namespace {

void draw_chart(QPainter& p, const QRectF& area, const std::vector<CourseLine>& lines,
                const QStringList& names) {
    draw::round(p, area, 14, QColor(0, 0, 0, 90), QColor(255, 255, 255, 40), 1.5);

    // The legend: a swatch and the name of every seat, side by side.
    const double legend_h = 34;
    // Needs at least one line; the entry function has returned already when there is none. Four
    // seats in an area 424 wide get 100 each.
    const double slot = (area.width() - 24) / double(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const QRectF cell(area.left() + 12 + slot * double(i), area.top() + 6, slot, legend_h);
        const QColor c = draw::seat_color(lines[i].seat);
        p.fillRect(QRectF(cell.left() + 4, cell.center().y() - 3, 26, 6), c);
        draw::text(p, cell.adjusted(36, 0, -4, 0),
                   i < size_t(names.size()) ? names[qsizetype(i)] : QString(), 14, c,
                   Qt::AlignLeft | Qt::AlignVCenter, true);
    }

    // Starting both at 0 keeps the zero line inside the plot even when all totals lie on one side
    // of it.
    int lo = 0, hi = 0;
    size_t points = 0;
    for (const CourseLine& l : lines) {
        // The longest course sets the width; a shorter line simply ends earlier.
        points = std::max(points, l.totals.size());
        for (int v : l.totals) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Only happens when every total is 0; the range of 1 keeps y_of from dividing by zero.
    if (hi == lo) hi = lo + 1;
    const double label_w = 70;
    const QRectF plot(area.left() + label_w, area.top() + legend_h + 18,
                      area.width() - label_w - 24, area.height() - legend_h - 36);
    const auto y_of = [&](int v) {
        // With lo −100, hi 300 and a plot 200 high, a total of 0 lies 100 / 400 × 200 = 50 below
        // the top.
        return plot.top() + plot.height() * double(v - lo) / double(hi - lo);
    };
    const auto x_of = [&](size_t k) {
        // A single point goes to the left edge, as points − 1 would be 0 in the division. Five
        // points on a width of 400 stand 100 apart.
        return points <= 1 ? plot.left()
                           : plot.left() + plot.width() * double(k) / double(points - 1);
    };

    // The axis: the lowest total at the top, the highest at the bottom, and the zero line.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 50), 1.5, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), y_of(0)), QPointF(plot.right(), y_of(0)));
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
    p.drawLine(plot.topLeft(), plot.bottomLeft());
    p.restore();
    const auto axis_label = [&](int v) {
        draw::text(p, QRectF(area.left() + 4, y_of(v) - 14, label_w - 12, 28), QString::number(v),
                   12, palette::TEXT_DIM, Qt::AlignRight | Qt::AlignVCenter);
    };
    axis_label(lo);
    axis_label(hi);
    // The zero line is named too, unless its label would crowd one of the others.
    if (lo < 0 && hi > 0 && y_of(0) - y_of(lo) > 30 && y_of(hi) - y_of(0) > 30) axis_label(0);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (const CourseLine& l : lines) {
        const QColor c = draw::seat_color(l.seat);
        QPainterPath path;
        for (size_t k = 0; k < l.totals.size(); ++k) {
            const QPointF at(x_of(k), y_of(l.totals[k]));
            if (k == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        p.setPen(QPen(c, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The brush of the previous seat's dots is still set here, and drawPath would fill the
        // area under the line with it.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Dots begin with the second total; the first is just where the line starts.
        for (size_t k = 1; k < l.totals.size(); ++k)
            p.drawEllipse(QPointF(x_of(k), y_of(l.totals[k])), 5, 5);
    }
    p.restore();
}

} // namespace

void paint_course_chart(QPainter& p, const QRectF& area, const std::vector<CourseLine>& lines,
                        const QStringList& names) {
    if (lines.empty() || area.height() < COURSE_CHART_MIN_H) return;
    // The chart changes only with a set's result: it is drawn once into a picture per course.
    QString key = QStringLiteral("course:") + names.join(u'|');
    // Everything that is drawn from the data must be in the key, or an old picture would be shown
    // for new values. Seat 2 with totals 0 and −100 adds ";2:0,-100,"; the separators keep 1,12
    // apart from 11,2.
    for (const CourseLine& l : lines) {
        key += u';' + QString::number(l.seat) + u':';
        for (int v : l.totals)
            key += QString::number(v) + u',';
    }
    // The drawing uses the painter and rectangle handed to it, not those of the screen.
    Painter::picture(p, area, 2, key,
                     [&](QPainter& ip, const QRectF& r) { draw_chart(ip, r, lines, names); });
}

} // namespace vorta::game
