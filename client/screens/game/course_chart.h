#pragma once
// A small chart of the game's course: each seat's running total after every set, one line
// per seat in its seat colour. Lower totals are better, so the axis runs with the lowest
// total at the top: the seat that leads is the line on top.

#include "set_end_rules.h"

#include <QRectF>
#include <QStringList>

class QPainter;

namespace vorta::game {

// The lines' names go into a legend row, in the lines' order.
void paint_course_chart(QPainter& p, const QRectF& area, const std::vector<CourseLine>& lines,
                        const QStringList& names);

// The chart needs at least this much height to be worth drawing.
inline constexpr double COURSE_CHART_MIN_H = 160;

} // namespace vorta::game
