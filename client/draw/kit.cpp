// The kit's text, shapes, pictures and the felt.
#include "kit.h"

#include "client/app/font_chain.h"
#include "client/draw/palette.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <map>
#include <unordered_map>

namespace vorta::kit {

namespace P = palette;

namespace {

// Fonts are asked for at a few hundred sizes a frame; building them once keeps painting fast.
const QFont& cached_font(int px, bool bold) {
    // A std::map never moves its entries, so the returned reference stays good while later sizes
    // are added; callers hold on to it during a draw.
    static std::map<int, QFont> fonts;
    // Size and weight share one number: 20 px gives 40 when regular and 41 when bold, so no two
    // pairs meet.
    const int key = px * 2 + (bold ? 1 : 0);
    auto it = fonts.find(key);
    if (it == fonts.end()) it = fonts.emplace(key, fonts::font(px, bold)).first;
    return it->second;
}

const QFontMetricsF& font_metrics(int px, bool bold) {
    static std::map<int, QFontMetricsF> metrics;
    const int key = px * 2 + (bold ? 1 : 0);
    auto it = metrics.find(key);
    if (it == metrics.end()) it = metrics.emplace(key, QFontMetricsF(cached_font(px, bold))).first;
    return it->second;
}

// Widths of texts by size: every text is measured to see whether it fits its box.
double measured_width(const QString& text, int px, bool bold) {
    static std::unordered_map<QString, double> widths;
    // The number ends at the first colon, so digits or colons in the text itself cannot make two
    // keys equal.
    const QString key = QString::number(px * 2 + (bold ? 1 : 0)) + QLatin1Char(':') + text;
    auto it = widths.find(key);
    if (it != widths.end()) return it->second;
    // Texts that keep changing, such as a countdown, would grow the table without end. It is
    // emptied whole, so it holds at most 8193 entries; widths are returned by value, so no caller
    // is left with a dangling one.
    if (widths.size() > 8192) widths.clear();
    const double w = font_metrics(px, bold).horizontalAdvance(text);
    widths.emplace(key, w);
    return w;
}

// Set while a picture is being rendered: shapes inside it are drawn directly.
bool rendering_picture = false;

// Rendered pictures by key and device size. A frame draws some sixty card pictures, slot
// frames and buttons that look the same from frame to frame; rasterising their rounded
// outlines and large glyphs every time would cost most of the frame.
struct PictureCache {
    static constexpr qsizetype MAX_BYTES = 48LL * 1024 * 1024;
    std::unordered_map<QString, QImage> images;
    qsizetype bytes = 0;

    const QImage* find(const QString& key) const {
        auto it = images.find(key);
        return it == images.end() ? nullptr : &it->second;
    }
    // Call this only after `find` has missed: the size of a replaced image would not be taken off
    // `bytes`. The returned reference lasts until a later call empties the cache, and a single
    // image above the limit is still stored.
    const QImage& add(const QString& key, QImage image) {
        if (bytes + image.sizeInBytes() > MAX_BYTES) {
            images.clear();
            bytes = 0;
        }
        bytes += image.sizeInBytes();
        return images.insert_or_assign(key, std::move(image)).first->second;
    }
};

PictureCache& picture_cache() {
    static PictureCache cache;
    return cache;
}

} // namespace

void text_at_baseline(QPainter& p, double x, double baseline, const QString& text, int px,
                      bool bold, const QColor& color, double max_w) {
    const int asked = px;
    double wide = measured_width(text, px, bold);
    double narrow = 1.0;
    // With 72 of room, a text 80 wide is narrowed to 0.9 and keeps its size. One 100 wide at 40 px
    // stops at 0.8, still takes 80, and so drops to 36 px; it is then measured again, with the
    // narrowing left at 0.8.
    if (max_w > 0 && wide > max_w) {
        narrow = std::max(0.8, max_w / wide);
        if (wide * narrow > max_w) {
            px = std::max(1, int(px * max_w / (wide * narrow)));
            wide = measured_width(text, px, bold);
        }
    }
    const double drawn = wide * narrow;
    if (drawn_text_observer) {
        const QFontMetricsF& fm = font_metrics(px, bold);
        drawn_text_observer(text, p.transform().mapRect(QRectF(
                                      x - drawn / 2, baseline - fm.ascent(), drawn, fm.height())));
    }
    if (text_observer) {
        // The box reported is the room allowed, not the ink: it is centred on x, as high as the
        // final pixel size, and stands on the baseline. Without a limit it is as wide as the text.
        const double room = max_w > 0 ? max_w : drawn;
        text_observer(text, asked, px, QRectF(x - room / 2, baseline - px, room, px), drawn);
    }
    p.setFont(cached_font(px, bold));
    p.setPen(color);
    if (narrow < 1.0) {
        p.save();
        // Moving the origin to the anchor first makes the text narrow around x. The offset below
        // is half the unscaled width because the scale applies to it as well.
        p.translate(x, baseline);
        p.scale(narrow, 1.0);
        p.drawText(QPointF(-wide / 2, 0), text);
        p.restore();
    } else {
        p.drawText(QPointF(x - wide / 2, baseline), text);
    }
}

void picture(QPainter& p, const QRectF& r, double margin, const QString& key,
             const std::function<void(QPainter&, const QRectF&)>& draw) {
    // A cached image is upright in device space, so a painter that rotates or shears has to draw
    // the shape itself.
    const QTransform t = p.transform();
    // A listener to the texts must hear those inside pictures too, on every paint.
    if (t.type() > QTransform::TxScale || text_observer) {
        draw(p, r);
        return;
    }
    const QRectF outer = r.adjusted(-margin, -margin, margin, margin);
    const QRectF dev = t.mapRect(outer);
    // The size is taken after the painter's transform and is at least 1 by 1, so a tiny rectangle
    // still gives a valid image.
    const QSize size(std::max(1, int(std::lround(dev.width()))),
                     std::max(1, int(std::lround(dev.height()))));
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // `key` must name everything that changes the look except size, such as colours, text and
    // margin. Position is left out, so equal shapes in different places share one image.
    const QString full = key + QLatin1Char('@') + QString::number(size.width()) + 'x' +
                         QString::number(size.height()) + 'x' + QString::number(dpr);
    PictureCache& cache = picture_cache();
    const QImage* image = cache.find(full);
    if (!image) {
        QImage img(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                   QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setRenderHint(QPainter::TextAntialiasing);
        // Stretches the outer rectangle to the rounded size, so that `draw` can go on working in
        // the caller's units. The pixel ratio is already handled by the image.
        ip.scale(size.width() / outer.width(), size.height() / outer.height());
        // The old value is put back rather than false, because pictures nest: after an inner one,
        // the rest of the outer one must still draw its shapes directly.
        const bool outer_render = rendering_picture;
        rendering_picture = true;
        // The rectangle starts at the margin, not at the place of `r`, so `draw` must paint
        // relative to what it is given.
        draw(ip, QRectF(margin, margin, r.width(), r.height()));
        rendering_picture = outer_render;
        // The painter has to let go of the image before it is moved into the cache. Adding comes
        // after `draw`, so nested pictures that empty the cache cannot invalidate the pointer used
        // below.
        ip.end();
        image = &cache.add(full, std::move(img));
    }
    p.save();
    // The image already has its final size; under the painter's transform it would be scaled a
    // second time.
    p.resetTransform();
    p.drawImage(QPointF(std::round(dev.left()), std::round(dev.top())), *image);
    p.restore();
}

double text_width(const QString& text, double size, bool bold) {
    // Rounds the size just as `txt` does, so the result is the width that `txt` starts from before
    // any shrinking.
    return measured_width(text, std::max(1, int(std::lround(size))), bold);
}

namespace {

// Small shapes come from pictures; a large one would cost as much to copy as to draw.
bool worth_a_picture(const QRectF& r) {
    // The limit is an area in the painter's own units: 500 by 499 is cached, 500 by 500 is drawn
    // directly.
    return !rendering_picture && r.width() * r.height() < 250000;
}

void fill_round(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                const QColor& border, double border_w) {
    if (border_w > 0 && border.alpha() > 0)
        p.setPen(QPen(border, border_w));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

} // namespace

void round_rect(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                const QColor& border, double border_w) {
    if (!worth_a_picture(r)) {
        fill_round(p, r, radius, fill, border, border_w);
        return;
    }
    const QString key = QStringLiteral("round:%1:%2:%3:%4")
                            .arg(radius)
                            .arg(fill.rgba())
                            .arg(border.rgba())
                            .arg(border_w);
    // The pen straddles the edge, so half the border lies outside `r`; a 4 px border gets a margin
    // of 3, one of it for smoothing.
    picture(p, r, border_w / 2 + 1, key, [&](QPainter& ip, const QRectF& pr) {
        fill_round(ip, pr, radius, fill, border, border_w);
    });
}

void round_outline(QPainter& p, const QRectF& r, double radius, const QColor& color, double width) {
    round_rect(p, r, radius, Qt::transparent, color, width);
}

void txt(QPainter& p, const QRectF& box, const QString& text, double size, const QColor& color,
         int align, bool bold, bool shadow) {
    if (text.isEmpty()) return;
    int px = std::max(1, int(std::lround(size)));
    double wide = measured_width(text, px, bold);
    const double avail = box.width();
    // A text 150 wide at 20 px in a box of 100 becomes 13 px, rounded down, and is measured again
    // so that alignment uses its real width. A box without width sets no limit.
    if (avail > 0 && wide > avail) {
        px = std::max(1, int(px * avail / wide));
        wide = measured_width(text, px, bold);
    }
    if (text_observer) text_observer(text, size, px, box, wide);
    // Laid out as drawText(box, align) would: the line box aligned in `box`.
    const QFontMetricsF& fm = font_metrics(px, bold);
    const double line_h = fm.height();
    double x = box.left();
    if (align & Qt::AlignHCenter)
        x = box.left() + (box.width() - wide) / 2;
    else if (align & Qt::AlignRight)
        x = box.right() - wide;
    double top = box.top();
    if (align & Qt::AlignVCenter)
        top = box.top() + (box.height() - line_h) / 2;
    else if (align & Qt::AlignBottom)
        top = box.bottom() - line_h;
    if (drawn_text_observer)
        drawn_text_observer(text, p.transform().mapRect(QRectF(x, top, wide, line_h)));
    // Glyphs may reach a little past their advance; the picture leaves room for that.
    const double pad = 0.25 * px + 2;
    const QRectF area(x - pad, top, wide + 2 * pad + (shadow ? 1.5 : 0),
                      line_h + (shadow ? 1.5 : 0));
    // The text is appended after the last arg() call, since a "%1" inside it would otherwise be
    // taken for a placeholder.
    const QString key =
        QStringLiteral("text:%1:%2:%3:%4:").arg(px).arg(bold).arg(shadow).arg(color.rgba()) + text;
    // The margin is 0 because `area` already includes the padding and the shadow's offset.
    picture(p, area, 0, key, [&](QPainter& ip, const QRectF& r) {
        ip.setFont(cached_font(px, bold));
        const QPointF base(r.left() + pad, r.top() + fm.ascent());
        if (shadow) {
            ip.setPen(QColor(0, 0, 0, 115));
            ip.drawText(base + QPointF(1.5, 1.5), text);
        }
        ip.setPen(color);
        ip.drawText(base, text);
    });
}

void felt(QPainter& p, double w, double h) {
    // The cloth does not change between frames; it is drawn once per size and reused.
    static QImage cache;
    // Only one cloth is kept, so painting two sizes in turn would redraw it each time.
    static QSizeF cache_size;
    static double cache_scale = 0, cache_dpr = 0;
    const bool plain = p.transform().type() <= QTransform::TxScale;
    // The horizontal scale stands for both axes, so the painter is expected to scale them alike.
    // The lower bound keeps the image from shrinking to nothing.
    const double scale = plain ? std::max(0.05, std::abs(p.transform().m11())) : 1.0;
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    if (cache.isNull() || cache_size != QSizeF(w, h) || cache_scale != scale || cache_dpr != dpr) {
        // Opaque and in the target's own pixel format, so that drawing it is a plain copy.
        const auto* target = dynamic_cast<const QImage*>(p.device());
        const QImage::Format format =
            target && target->format() == QImage::Format_ARGB32_Premultiplied
                ? QImage::Format_ARGB32_Premultiplied
                : QImage::Format_RGB32;
        cache =
            QImage(QSize(int(std::ceil(w * scale * dpr)), int(std::ceil(h * scale * dpr))), format);
        cache.setDevicePixelRatio(dpr);
        cache.fill(P::FELT);
        QPainter c(&cache);
        c.setRenderHint(QPainter::Antialiasing);
        c.scale(scale, scale);
        QRadialGradient glow(QPointF(w / 2, h * 0.45), std::max(w, h) * 0.7);
        glow.setColorAt(0, QColor(40, 140, 80, 110));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        c.fillRect(QRectF(0, 0, w, h), glow);
        c.setPen(QPen(QColor(255, 255, 255, 10), 1));
        const double step = 16;
        // Starts at -h because a diagonal moves h sideways on its way down; starting at 0 would
        // leave a corner without weave.
        for (double d = -h; d < w + h; d += step) {
            c.drawLine(QPointF(d, 0), QPointF(d + h, h));
            c.drawLine(QPointF(d, h), QPointF(d + h, 0));
        }
        c.setBrush(Qt::NoBrush);
        for (int i = 0; i < 14; ++i) {
            c.setPen(QPen(QColor(0, 0, 0, 14), 3));
            // Each 3 px outline is centred 3 px further in than the last, so the 14 rings touch
            // without overlapping and darken a band 42 px wide.
            const double in = 1.5 + 3 * i;
            c.drawRect(QRectF(in, in, w - 2 * in, h - 2 * in));
        }
        cache_size = QSizeF(w, h);
        cache_scale = scale;
        cache_dpr = dpr;
    }
    if (plain) {
        // Pixel for pixel, without resampling.
        const QPointF at = p.transform().map(QPointF(0, 0));
        p.save();
        p.resetTransform();
        p.drawImage(QPointF(std::round(at.x()), std::round(at.y())), cache);
        p.restore();
    } else {
        // Under rotation or shear the cloth was made at scale 1, and the painter's transform
        // places it, with resampling.
        p.drawImage(QRectF(0, 0, w, h), cache);
    }
}

} // namespace vorta::kit
