/*
 * Fits a logical canvas into a window: for_window() picks its size, one scale for both axes and
 * the centring offsets, which to_canvas() and to_window() apply in opposite directions.
 */
#include "canvas_geometry.h"

#include <algorithm>

namespace vorta {

CanvasGeometry CanvasGeometry::for_window(QSizeF window, bool landscape_ok) {
    CanvasGeometry g;
    // Sizes below 1 count as 1, which keeps the ratios finite and the scale above zero, as the
    // division in to_canvas() needs.
    const double w = std::max(1.0, window.width());
    const double h = std::max(1.0, window.height());
    if (landscape_ok && w > h) {
        g.height = WIDE_HEIGHT;
        g.width = WIDE_HEIGHT * std::clamp(w / h, MIN_WIDE_ASPECT, MAX_WIDE_ASPECT);
    } else {
        g.width = WIDTH;
        g.height = WIDTH * std::clamp(h / w, MIN_ASPECT, MAX_ASPECT);
    }
    g.scale = std::min(w / g.width, h / g.height);
    g.offset_x = (w - g.width * g.scale) / 2.0;
    g.offset_y = (h - g.height * g.scale) / 2.0;
    return g;
}

QPointF CanvasGeometry::to_canvas(QPointF p) const {
    return {(p.x() - offset_x) / scale, (p.y() - offset_y) / scale};
}

QPointF CanvasGeometry::to_window(QPointF p) const {
    return {p.x() * scale + offset_x, p.y() * scale + offset_y};
}

} // namespace vorta
