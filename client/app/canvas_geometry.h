#pragma once
// The logical canvas: screens draw in units of a portrait canvas 1080 units wide whose
// height follows the window's aspect, kept between 1.5 and 2.4 times the width. The
// canvas is scaled to fit the window and centred; whatever the clamp leaves over shows
// the felt.

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace vorta {

struct CanvasGeometry {
    static constexpr double WIDTH = 1080.0;
    static constexpr double MIN_ASPECT = 1.5;
    static constexpr double MAX_ASPECT = 2.4;

    double height = WIDTH * 16.0 / 9.0; // canvas height in units
    double scale = 1.0;                 // window pixels per unit
    double offset_x = 0.0;              // window position of the canvas origin
    double offset_y = 0.0;

    static CanvasGeometry for_window(QSizeF window);
    static CanvasGeometry for_window(QSize window) { return for_window(QSizeF(window)); }

    QSizeF size() const { return {WIDTH, height}; }
    // The canvas as it lies in the window, in window pixels.
    QRectF window_rect() const { return {offset_x, offset_y, WIDTH * scale, height * scale}; }
    QPointF to_canvas(QPointF window_pos) const;
    QPointF to_window(QPointF canvas_pos) const;
};

} // namespace vorta
