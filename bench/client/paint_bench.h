#pragma once
// What the painting benchmarks share: a full-size portrait raster image and one paint into
// it set up as the window paints (antialiased shapes and text). Their main() is
// paint_bench_main.cpp, in the same library.

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace vorta::bench {

// The canvas of a phone held upright, in logical units.
inline QImage full_size_image() {
    return QImage(1080, 1920, QImage::Format_ARGB32_Premultiplied);
}

// Runs `draw` with a painter over `image`, then keeps what it painted from being optimised away.
template <class Draw> void paint_into(QImage& image, Draw&& draw) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
}

} // namespace vorta::bench
