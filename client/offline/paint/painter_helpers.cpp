// The drawing helpers, the card pictures and the screen dispatch.
#include "painter.h"

#include "app/font_chain.h"
#include "offline/offline_game.h"
#include "paint_texts.h"
#include "palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <map>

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

} // namespace

double Painter::ih_of(double width) { return width * CardView::H / CardView::W; }

void Painter::round_rect(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                         const QColor& border, double border_w) {
    if (border_w > 0 && border.alpha() > 0)
        p.setPen(QPen(border, border_w));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

void Painter::round_outline(QPainter& p, const QRectF& r, double radius, const QColor& color,
                            double width) {
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radius, radius);
}

void Painter::txt(QPainter& p, const QRectF& box, const QString& text, double size,
                  const QColor& color, int align, bool bold, bool shadow) {
    if (text.isEmpty()) return;
    int px = std::max(1, int(std::lround(size)));
    p.setFont(cached_font(px, bold));
    const double avail = box.width();
    if (avail > 0) {
        const double wide = QFontMetricsF(p.font()).horizontalAdvance(text);
        if (wide > avail) {
            px = std::max(1, int(px * avail / wide));
            p.setFont(cached_font(px, bold));
        }
    }
    const int flags = align | Qt::TextSingleLine;
    if (shadow) {
        p.setPen(QColor(0, 0, 0, 115));
        p.drawText(box.translated(1.5, 1.5), flags, text);
    }
    p.setPen(color);
    p.drawText(box, flags, text);
}

void Painter::felt(QPainter& p, double w, double h) {
    // The cloth does not change between frames; it is drawn once per size and reused.
    static QImage cache;
    static QSizeF cache_size;
    static double cache_scale = 0;
    const double scale = std::max(0.25, std::abs(p.transform().m11()) *
                                            (p.device() ? p.device()->devicePixelRatioF() : 1.0));
    if (cache.isNull() || cache_size != QSizeF(w, h) || std::abs(cache_scale - scale) > 1e-6) {
        cache = QImage(QSize(int(std::ceil(w * scale)), int(std::ceil(h * scale))),
                       QImage::Format_ARGB32_Premultiplied);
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
    }
    p.drawImage(QRectF(0, 0, w, h), cache);
}

void Painter::mini_card(QPainter& p, const QRectF& r, const CardData* card, bool face_up) {
    const double rad = 0.13 * r.width();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(r.translated(r.width() * 0.04 + 1, r.width() * 0.05 + 1), rad, rad);
    if (!face_up) {
        round_rect(p, r, rad, P::CARD_BACK, P::CARD_BACK_LIGHT, std::max(1.0, r.width() * 0.04));
        const double in = 0.16 * r.width();
        round_outline(p, r.adjusted(in, in, -in, -in), rad * 0.6, QColor(120, 160, 230, 150),
                      std::max(1.0, r.width() * 0.025));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 185, 240, 200));
        const double dot = 0.13 * r.width();
        p.drawEllipse(r.center(), dot, dot);
        return;
    }
    round_rect(p, r, rad, P::CARD_FACE, QColor(120, 120, 120), std::max(1.0, r.width() * 0.02));
    if (!card) return;
    const double h = r.height();
    if (card->is_joker()) {
        txt(p, r, QString::fromUtf8(T::JOKER_STAR), 0.55 * h, P::PURPLE, Qt::AlignCenter);
        return;
    }
    const QColor ink = card->is_red() ? P::CARD_RED : P::CARD_BLACK;
    const QString rank = QString::fromStdString(card->rank_text());
    // Boxes centred on 47 % and 93 % of the height; the suit box stays inside the card.
    const double rank_px = 0.44 * h, suit_px = 0.42 * h;
    txt(p, QRectF(r.left(), r.top() + 0.47 * h - rank_px * 0.6, r.width(), rank_px * 1.2), rank,
        rank_px, ink, Qt::AlignCenter, true);
    txt(p, QRectF(r.left(), r.top() + 0.93 * h - suit_px * 0.7, r.width(), suit_px * 0.8),
        QString::fromUtf8(card->suit_symbol()), suit_px, ink, Qt::AlignHCenter | Qt::AlignBottom);
}

void Painter::card_view(QPainter& p, const CardView& v) {
    p.save();
    p.translate(v.pos);
    p.scale(v.scale, v.scale);
    const QRectF r(0, 0, CardView::W, CardView::H);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 89));
    p.drawRoundedRect(r.translated(4, 6), 14, 14);
    round_rect(p, r.adjusted(1.5, 1.5, -1.5, -1.5), 14, P::CARD_FACE, QColor(40, 40, 40), 3);
    if (const CardData* c = v.data.get()) {
        if (c->is_joker()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(168, 92, 230, 40));
            p.drawRoundedRect(r.adjusted(6, 6, -6, -6), 10, 10);
            // Baseline at 60 % of the height.
            txt(p, QRectF(0, 0.60 * CardView::H - 110 * 0.8, CardView::W, 110), QString::fromUtf8(T::JOKER_STAR), 110, P::PURPLE,
                Qt::AlignHCenter | Qt::AlignTop);
        } else {
            const QColor ink = c->is_red() ? P::CARD_RED : P::CARD_BLACK;
            // Baselines at 46 % and 92 % of the height.
            txt(p, QRectF(0, 0, CardView::W, 0.46 * CardView::H),
                QString::fromStdString(c->rank_text()), 96, ink, Qt::AlignHCenter | Qt::AlignBottom,
                true);
            txt(p, QRectF(0, 0.46 * CardView::H, CardView::W, 0.46 * CardView::H),
                QString::fromUtf8(c->suit_symbol()), 88, ink, Qt::AlignHCenter | Qt::AlignBottom);
        }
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

void Painter::paint(QPainter& p, OfflineGame& m) {
    if (m.admin_open)
        admin(p, m);
    else if (m.in_setup)
        setup(p, m);
    else
        table(p, m);
    // The hand's card views lie above everything the painter draws.
    if (!m.admin_open && !m.in_setup && !m.show_final) card_views(p, m);
    logout_button(p, m);
}

void Painter::logout_button(QPainter& p, OfflineGame& m) {
    const double s = 44;
    const QRectF sound(m.screen_w - s - 12, TOP_ROW_Y, s, s);
    m.logout_btn = QRectF(sound.left() - 10 - 108, TOP_ROW_Y, 108, s);
    round_rect(p, m.logout_btn, 10, QColor(120, 30, 30, 230), QColor(255, 140, 140, 160), 2);
    txt(p, m.logout_btn.adjusted(6, 0, -6, 0), QString::fromUtf8(T::LOGOUT), 22, P::TEXT,
        Qt::AlignCenter, true);
}

} // namespace vorta
