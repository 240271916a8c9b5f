// Drawing means of the game screen, on top of the drawing kit.
#include "client/draw/kit.h"
#include "client/draw/palette.h"
#include "game_paint.h"
#include "game_palette.h"
#include "table_layout.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vorta::game::draw {

// Seats outside 0 to 3 share one colour; table_melds relies on this when it passes -1 for melds
// without an owner.
QColor seat_color(int seat) {
    switch (seat) {
    case 0:
        return colors::SEAT_0;
    case 1:
        return colors::SEAT_1;
    case 2:
        return colors::SEAT_2;
    case 3:
        return colors::SEAT_3;
    default:
        return colors::SEAT_OTHER;
    }
}

double card_width(QSizeF canvas) {
    return layout::card_width(canvas);
}
// Callers that shrink a card scale its width first and take the height from here, so the
// proportions hold: a width of 100 gives 142.
double card_height(double card_width) {
    return 1.42 * card_width;
}

// An empty id shows the back even when face_up is true.
void card(QPainter& p, const QRectF& r, const online_rules::CardId& id, bool face_up) {
    // The online joker has a face of its own: its rank text, "JKR", in violet on a blank face.
    kit::card(p, r, online_rules::parse_card(id),
              {face_up && !id.empty(), kit::JokerLook::RankText});
}

void text(QPainter& p, const QRectF& box, const QString& s, double size, const QColor& color,
          int align, bool bold) {
    // The font is 4 larger than the size asked for. Code that measures text drawn here must add
    // the same 4, as wrap and table_melds do, or its widths will not match.
    kit::txt(p, box, s, size + 4, color, align, bold, true);
}

void round(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& border,
           double border_w) {
    kit::round_rect(p, r, radius, fill, border, border_w);
}

void outline(QPainter& p, const QRectF& r, double radius, const QColor& color, double width) {
    kit::round_outline(p, r, radius, color, width);
}

namespace {

// The point at distance d along the perimeter, walked clockwise from the top-left corner.
QPointF along(const QRectF& r, double d) {
    // Each side passed takes its length off d: on a 100 by 50 rectangle, 120 leaves 20 down the
    // right side. The caller keeps d from 0 to below the perimeter.
    const double w = r.width(), h = r.height();
    if (d < w) return {r.left() + d, r.top()};
    d -= w;
    if (d < h) return {r.right(), r.top() + d};
    d -= h;
    if (d < w) return {r.right() - d, r.bottom()};
    d -= w;
    return {r.left(), r.bottom() - d};
}

} // namespace

void marching_border(QPainter& p, const QRectF& r, const QColor& color, double line_w, double speed,
                     qint64 now_ms, double dash, double gap) {
    const double perimeter = 2 * (r.width() + r.height());
    // An empty rectangle would otherwise lead to a division by zero below.
    if (perimeter <= 1) return;
    const double turns = double(now_ms) / 1000.0 * speed;
    // Speed is in rounds per second and only the fraction of a round counts: 2500 ms at 0.5 is
    // 1.25 rounds, so the first dash starts a quarter of the way round.
    const double phase = turns - std::floor(turns);
    const int count = int(std::ceil(perimeter / (dash + gap))) + 1;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Flat caps keep a dash at its own length; square or round ones would reach into the gaps.
    p.setPen(QPen(color, line_w, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Each dash is four segments through five points; all go to the engine in one call.
    std::vector<QLineF> segments;
    segments.reserve(size_t(count) * 4);
    for (int k = 0; k < count; ++k) {
        const double start = (phase + k * (dash + gap) / perimeter) * perimeter;
        QPointF prev = along(r, std::fmod(start, perimeter));
        for (int i = 1; i < 5; ++i) {
            // Quarter points let a dash bend round a corner, and fmod carries one that passes the
            // end of the perimeter back to the top-left corner.
            const QPointF next = along(r, std::fmod(start + dash * i / 4.0, perimeter));
            segments.emplace_back(prev, next);
            prev = next;
        }
    }
    p.drawLines(segments.data(), int(segments.size()));
    p.restore();
}

// Fills each line with as many words as fit. Runs of spaces count as one, and a text without words
// gives an empty list.
QStringList wrap(const QString& s, double size, double width, bool bold) {
    QStringList lines;
    QString line;
    for (const QString& word : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The check for an empty line lets a word wider than the width stand whole on a line of
        // its own, and keeps empty lines out of the result.
        if (!line.isEmpty() && kit::text_width(longer, size + 4, bold) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

// A valid face colour replaces the usual fill even on a disabled button; the border and text
// colour still follow enabled.
void button(QPainter& p, const QRectF& r, const QString& label, bool enabled, double size,
            const QColor& face) {
    const QColor fill = face.isValid() ? face : enabled ? colors::BUTTON_ON : colors::BUTTON_OFF;
    // Face and label are one picture.
    const QString key = QStringLiteral("game-button:%1:%2:%3:%4:%5:")
                            .arg(r.width())
                            .arg(r.height())
                            .arg(fill.rgba())
                            .arg(enabled)
                            .arg(size) +
                        label;
    // Whatever the drawing below depends on must be part of the key, or buttons that look
    // different would share one picture.
    kit::picture(p, r, 4, key, [&](QPainter& ip, const QRectF& pr) {
        round(ip, pr, 14, fill, enabled ? QColor(255, 255, 255, 90) : QColor(255, 255, 255, 30), 2);
        text(ip, pr.adjusted(16, 0, -16, 0), label, size,
             enabled ? colors::TEXT_ON : colors::TEXT_OFF, Qt::AlignCenter, true);
    });
}

} // namespace vorta::game::draw
