// The hand's card views and the screen dispatch.
#include "client/common/captions.h"
#include "client/draw/kit.h"
#include "client/draw/palette.h"
#include "client/offline/offline_game.h"
#include "paint_texts.h"
#include "painter.h"

#include <QPainter>

namespace vorta {

namespace T = paint_texts;
namespace P = palette;
using kit::picture;
using kit::round_rect;
using kit::text_at_baseline;
using kit::txt;

namespace {

QString card_key(const CardData* card) {
    if (!card) return QStringLiteral("-");
    // Suit and rank joined by a colon, so two cards that look the same share a key, while the null
    // card's "-" can't equal any such pair.
    return QString::number(card->suit) + ':' + QString::number(card->rank);
}

} // namespace

double Painter::ih_of(double width) {
    return width * CardView::H / CardView::W;
}

void Painter::card_view(QPainter& p, const CardView& v) {
    p.save();
    // Moving before scaling keeps the view's corner at `pos`. With pos (200, 900) and scale 0.5
    // the corner stays at (200, 900); in the other order it would land at (100, 450).
    p.translate(v.pos);
    p.scale(v.scale, v.scale);
    const CardData* c = v.data.get();
    // The key names the card, which is what the drawing varies with. The shadow reaches 4 units
    // past the right edge of this rectangle and 6 past its bottom.
    picture(p, QRectF(0, 0, CardView::W, CardView::H), 8, QStringLiteral("view:") + card_key(c),
            [c](QPainter& ip, const QRectF& r) { card_view_face(ip, r, c); });
    p.restore();
}

// Takes just the corner from `r`; the size is fixed at W x H, so any scaling must already be set
// on the painter.
void Painter::card_view_face(QPainter& p, const QRectF& r, const CardData* c) {
    const double W = CardView::W, H = CardView::H;
    p.save();
    p.translate(r.topLeft());
    // Shadow 4 right and 6 down, black at 35 %; a white face with a 3-unit dark border.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 89));
    p.drawRoundedRect(QRectF(4, 6, W, H), 14, 14);
    // The inset of 1.5 is half the border's width, which keeps the whole 3-unit stroke inside W x
    // H.
    round_rect(p, QRectF(1.5, 1.5, W - 3, H - 3), 14, P::CARD_FACE, QColor(40, 40, 40), 3);
    if (c && c->is_joker()) {
        p.setBrush(QColor(168, 92, 230, 40));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(6, 6, W - 12, H - 12), 10, 10);
        text_at_baseline(p, W / 2, 0.60 * H, QString::fromUtf8(kit::JOKER_STAR), 110, false,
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

// Draws in grid order and holds back the view marked `on_top`, so that it covers its neighbours.
// There is one slot for it, so at most one visible view may carry the mark.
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

// The picker wins over the setup screen when both flags are set. The hand is left out under the
// final table but still drawn over the set result, which is why dialogs keep clear of it.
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
    // Repeats the sound button's place to measure from its left edge. On a canvas 1000 wide it
    // starts at 944, so the logout button runs from 826 to 934.
    const QRectF sound(m.screen_w - s - 12, TOP_ROW_Y, s, s);
    hits.logout_btn = QRectF(sound.left() - 10 - 108, TOP_ROW_Y, 108, s);
    round_rect(p, hits.logout_btn, 10, QColor(120, 30, 30, 230), QColor(255, 140, 140, 160), 2);
    txt(p, hits.logout_btn.adjusted(6, 0, -6, 0), QString::fromUtf8(captions::EXIT), 22, P::TEXT,
        Qt::AlignCenter, true);
}

} // namespace vorta
