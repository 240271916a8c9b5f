// The drawing helpers, the card pictures and the screen dispatch.
#include "client/app/font_chain.h"
#include "client/common/captions.h"
#include "client/offline/offline_game.h"
#include "paint_texts.h"
#include "painter.h"
#include "palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

namespace vorta {

namespace T = paint_texts;
namespace P = palette;

namespace {

// Fonts are asked for at a few hundred sizes a frame; building them once keeps painting fast.
const QFont& cached_font(int px, bool bold) {
    static std::map<int, QFont> fonts;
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
    const QString key = QString::number(px * 2 + (bold ? 1 : 0)) + QLatin1Char(':') + text;
    auto it = widths.find(key);
    if (it != widths.end()) return it->second;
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

// Text centred on x with its baseline at y, kept within `max_w` when wider: its glyphs are
// narrowed first, to 80 % at most, so that a "10" keeps the height of the other ranks; only
// a text still too wide is set smaller.
void text_at_baseline(QPainter& p, double x, double baseline, const QString& text, int px,
                      bool bold, const QColor& color, double max_w = 0) {
    const int asked = px;
    double wide = measured_width(text, px, bold);
    double narrow = 1.0;
    if (max_w > 0 && wide > max_w) {
        narrow = std::max(0.8, max_w / wide);
        if (wide * narrow > max_w) {
            px = std::max(1, int(px * max_w / (wide * narrow)));
            wide = measured_width(text, px, bold);
        }
    }
    const double drawn = wide * narrow;
    if (Painter::text_observer) {
        const double room = max_w > 0 ? max_w : drawn;
        Painter::text_observer(text, asked, px, QRectF(x - room / 2, baseline - px, room, px),
                               drawn);
    }
    p.setFont(cached_font(px, bold));
    p.setPen(color);
    if (narrow < 1.0) {
        p.save();
        p.translate(x, baseline);
        p.scale(narrow, 1.0);
        p.drawText(QPointF(-wide / 2, 0), text);
        p.restore();
    } else {
        p.drawText(QPointF(x - wide / 2, baseline), text);
    }
}

constexpr double RANK_ROOM = 0.74;

void draw_card_face(QPainter& p, const QRectF& r, const CardData* card) {
    const double rad = 0.13 * r.width();
    Painter::round_rect(p, r, rad, P::CARD_FACE, QColor(120, 120, 120),
                        std::max(1.0, r.width() * 0.02));
    if (!card) return;
    const double h = r.height();
    if (card->is_joker()) {
        Painter::txt(p, r, QString::fromUtf8(T::JOKER_STAR), 0.55 * h, P::PURPLE, Qt::AlignCenter);
        return;
    }
    const QColor ink = card->is_red() ? P::CARD_RED : P::CARD_BLACK;
    // The rank stands on 47 % of the height and the suit on 93 %, as on the hand's cards,
    // so that the two never touch. Cards in a row overlap by some 6 % of their width: a
    // rank kept within 74 % of the width leaves a clear fifth of a card to the next one's,
    // so that "10" beside "10" never reads as "1010".
    const double x = r.center().x();
    text_at_baseline(p, x, r.top() + 0.47 * h, QString::fromStdString(card->rank_text()),
                     int(std::lround(0.44 * h)), true, ink, RANK_ROOM * r.width());
    text_at_baseline(p, x, r.top() + 0.93 * h, QString::fromUtf8(card->suit_symbol()),
                     int(std::lround(0.42 * h)), false, ink, 0.92 * r.width());
}

void draw_card_back(QPainter& p, const QRectF& r) {
    const double rad = 0.13 * r.width();
    Painter::round_rect(p, r, rad, P::CARD_BACK, P::CARD_BACK_LIGHT,
                        std::max(1.0, r.width() * 0.04));
    const double in = 0.16 * r.width();
    Painter::round_outline(p, r.adjusted(in, in, -in, -in), rad * 0.6, QColor(120, 160, 230, 150),
                           std::max(1.0, r.width() * 0.025));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 185, 240, 200));
    const double dot = 0.13 * r.width();
    p.drawEllipse(r.center(), dot, dot);
}

QString card_key(const CardData* card) {
    if (!card) return QStringLiteral("-");
    return QString::number(card->suit) + ':' + QString::number(card->rank);
}

} // namespace

void Painter::picture(QPainter& p, const QRectF& r, double margin, const QString& key,
                      const std::function<void(QPainter&, const QRectF&)>& draw) {
    const QTransform t = p.transform();
    // A listener to the texts must hear those inside pictures too, on every paint.
    if (t.type() > QTransform::TxScale || text_observer) {
        draw(p, r);
        return;
    }
    const QRectF outer = r.adjusted(-margin, -margin, margin, margin);
    const QRectF dev = t.mapRect(outer);
    const QSize size(std::max(1, int(std::lround(dev.width()))),
                     std::max(1, int(std::lround(dev.height()))));
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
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
        ip.scale(size.width() / outer.width(), size.height() / outer.height());
        const bool outer_render = rendering_picture;
        rendering_picture = true;
        draw(ip, QRectF(margin, margin, r.width(), r.height()));
        rendering_picture = outer_render;
        ip.end();
        image = &cache.add(full, std::move(img));
    }
    p.save();
    p.resetTransform();
    p.drawImage(QPointF(std::round(dev.left()), std::round(dev.top())), *image);
    p.restore();
}

double Painter::text_width(const QString& text, double size, bool bold) {
    return measured_width(text, std::max(1, int(std::lround(size))), bold);
}

double Painter::ih_of(double width) {
    return width * CardView::H / CardView::W;
}

namespace {

// Small shapes come from pictures; a large one would cost as much to copy as to draw.
bool worth_a_picture(const QRectF& r) {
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

void Painter::round_rect(QPainter& p, const QRectF& r, double radius, const QColor& fill,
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
    picture(p, r, border_w / 2 + 1, key, [&](QPainter& ip, const QRectF& pr) {
        fill_round(ip, pr, radius, fill, border, border_w);
    });
}

void Painter::round_outline(QPainter& p, const QRectF& r, double radius, const QColor& color,
                            double width) {
    round_rect(p, r, radius, Qt::transparent, color, width);
}

void Painter::txt(QPainter& p, const QRectF& box, const QString& text, double size,
                  const QColor& color, int align, bool bold, bool shadow) {
    if (text.isEmpty()) return;
    int px = std::max(1, int(std::lround(size)));
    double wide = measured_width(text, px, bold);
    const double avail = box.width();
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
    // Glyphs may reach a little past their advance; the picture leaves room for that.
    const double pad = 0.25 * px + 2;
    const QRectF area(x - pad, top, wide + 2 * pad + (shadow ? 1.5 : 0),
                      line_h + (shadow ? 1.5 : 0));
    const QString key =
        QStringLiteral("text:%1:%2:%3:%4:").arg(px).arg(bold).arg(shadow).arg(color.rgba()) + text;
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

void Painter::felt(QPainter& p, double w, double h) {
    // The cloth does not change between frames; it is drawn once per size and reused.
    static QImage cache;
    static QSizeF cache_size;
    static double cache_scale = 0, cache_dpr = 0;
    const bool plain = p.transform().type() <= QTransform::TxScale;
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
        for (double d = -h; d < w + h; d += step) {
            c.drawLine(QPointF(d, 0), QPointF(d + h, h));
            c.drawLine(QPointF(d, h), QPointF(d + h, 0));
        }
        c.setBrush(Qt::NoBrush);
        for (int i = 0; i < 14; ++i) {
            c.setPen(QPen(QColor(0, 0, 0, 14), 3));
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
        p.drawImage(QRectF(0, 0, w, h), cache);
    }
}

void Painter::mini_card(QPainter& p, const QRectF& r, const CardData* card, bool face_up) {
    const double w = r.width();
    const QString key = face_up ? QStringLiteral("mini:") + card_key(card) : QStringLiteral("back");
    picture(p, r, 0.06 * w + 2, key, [=](QPainter& ip, const QRectF& cr) {
        // A soft shadow down and right.
        ip.setPen(Qt::NoPen);
        ip.setBrush(QColor(0, 0, 0, 70));
        ip.drawRoundedRect(cr.translated(w * 0.04 + 1, w * 0.05 + 1), 0.13 * w, 0.13 * w);
        if (face_up)
            draw_card_face(ip, cr, card);
        else
            draw_card_back(ip, cr);
    });
}

void Painter::card_view(QPainter& p, const CardView& v) {
    p.save();
    p.translate(v.pos);
    p.scale(v.scale, v.scale);
    const CardData* c = v.data.get();
    picture(p, QRectF(0, 0, CardView::W, CardView::H), 8, QStringLiteral("view:") + card_key(c),
            [c](QPainter& ip, const QRectF& r) { card_view_face(ip, r, c); });
    p.restore();
}

void Painter::card_view_face(QPainter& p, const QRectF& r, const CardData* c) {
    const double W = CardView::W, H = CardView::H;
    p.save();
    p.translate(r.topLeft());
    // Shadow 4 right and 6 down, black at 35 %; a white face with a 3-unit dark border.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 89));
    p.drawRoundedRect(QRectF(4, 6, W, H), 14, 14);
    round_rect(p, QRectF(1.5, 1.5, W - 3, H - 3), 14, P::CARD_FACE, QColor(40, 40, 40), 3);
    if (c && c->is_joker()) {
        p.setBrush(QColor(168, 92, 230, 40));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(6, 6, W - 12, H - 12), 10, 10);
        text_at_baseline(p, W / 2, 0.60 * H, QString::fromUtf8(T::JOKER_STAR), 110, false,
                         P::PURPLE);
    } else if (c) {
        const QColor ink = c->is_red() ? P::CARD_RED : P::CARD_BLACK;
        const QString rank = QString::fromStdString(c->rank_text());
        // "10" is the one rank text wider than the others; it keeps inside the face.
        text_at_baseline(p, W / 2, 0.46 * H, rank, 96, true, ink, W - 12);
        text_at_baseline(p, W / 2, 0.92 * H, QString::fromUtf8(c->suit_symbol()), 88, false, ink);
    }
    p.restore();
}

void Painter::card_views(QPainter& p, const OfflineGame& m) {
    const CardView* top = nullptr;
    for (const auto& row : m.grid)
        for (const auto& cell : row) {
            if (!cell || !cell->visible) continue;
            if (cell->on_top) {
                top = cell.get();
                continue;
            }
            card_view(p, *cell);
        }
    if (top) card_view(p, *top);
}

void Painter::paint(QPainter& p, const OfflineGame& m, HitRects& hits) {
    if (m.admin_open)
        admin(p, m);
    else if (m.in_setup)
        setup(p, m, hits);
    else
        table(p, m, hits);
    // The hand's card views lie above everything the painter draws.
    if (!m.admin_open && !m.in_setup && !m.show_final) card_views(p, m);
    logout_button(p, m, hits);
}

void Painter::logout_button(QPainter& p, const OfflineGame& m, HitRects& hits) {
    const double s = 44;
    const QRectF sound(m.screen_w - s - 12, TOP_ROW_Y, s, s);
    hits.logout_btn = QRectF(sound.left() - 10 - 108, TOP_ROW_Y, 108, s);
    round_rect(p, hits.logout_btn, 10, QColor(120, 30, 30, 230), QColor(255, 140, 140, 160), 2);
    txt(p, hits.logout_btn.adjusted(6, 0, -6, 0), QString::fromUtf8(captions::EXIT), 22, P::TEXT,
        Qt::AlignCenter, true);
}

} // namespace vorta
