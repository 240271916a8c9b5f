#pragma once
// The logical canvas. Screens draw in units of a portrait canvas 1080 units wide whose
// height follows the window's aspect, kept between 1.5 and 2.4 times the width. A screen
// that has a landscape arrangement gets, in a window wider than tall, a canvas 1080 units
// high whose width follows the aspect, kept between 4/3 and 2.4 times the height. The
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
    // The landscape canvas: its fixed height and the bounds of width over height.
    static constexpr double WIDE_HEIGHT = 1080.0;
    static constexpr double MIN_WIDE_ASPECT = 4.0 / 3.0;
    static constexpr double MAX_WIDE_ASPECT = 2.4;

    double width = WIDTH;               // canvas width in units
    double height = WIDTH * 16.0 / 9.0; // canvas height in units
    double scale = 1.0;                 // window pixels per unit
    double offset_x = 0.0;              // window position of the canvas origin
    double offset_y = 0.0;

    // `landscape_ok`: the screen can be laid out on a landscape canvas; without it every
    // window gets the portrait one.
    static CanvasGeometry for_window(QSizeF window, bool landscape_ok = false);
    static CanvasGeometry for_window(QSize window, bool landscape_ok = false) {
        return for_window(QSizeF(window), landscape_ok);
    }

    bool landscape() const { return width > height; }
    QSizeF size() const { return {width, height}; }
    // The canvas as it lies in the window, in window pixels.
    QRectF window_rect() const { return {offset_x, offset_y, width * scale, height * scale}; }
    QPointF to_canvas(QPointF window_pos) const;
    QPointF to_window(QPointF canvas_pos) const;
};

} // namespace vorta
