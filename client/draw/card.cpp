// The kit's card pictures, drawn from a card's face.
#include "client/draw/palette.h"
#include "kit.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vorta::kit {
namespace {

namespace P = palette;
using rules_core::CardFace;

QString text_of(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The rank stands on 47 % of the height and the suit on 93 %, as on the hand's cards, so that
// the two never touch. Cards in a row overlap by some 6 % of their width: a rank kept within
// 74 % of the width leaves a clear fifth of a card to the next one's, so that "10" beside "10"
// never reads as "1010".
constexpr double RANK_ROOM = 0.74;

// The white face; the star of a joker, or rank and suit of a real card, or nothing.
void draw_face(QPainter& p, const QRectF& r, const CardFace& face, bool star) {
    const double rad = 0.13 * r.width();
    round_rect(p, r, rad, P::CARD_FACE, QColor(120, 120, 120), std::max(1.0, r.width() * 0.02));
    const double h = r.height();
    if (star) {
        txt(p, r, QString::fromUtf8(JOKER_STAR), 0.55 * h, P::PURPLE, Qt::AlignCenter);
        return;
    }
    if (!face.is_real()) return;
    const QColor ink = rules_core::is_red_suit(face.suit) ? P::CARD_RED : P::CARD_BLACK;
    const double x = r.center().x();
    text_at_baseline(p, x, r.top() + 0.47 * h, text_of(rules_core::ORDER_TEXTS[size_t(face.ord)]),
                     int(std::lround(0.44 * h)), true, ink, RANK_ROOM * r.width());
    text_at_baseline(p, x, r.top() + 0.93 * h, text_of(rules_core::SUIT_SYMBOLS[size_t(face.suit)]),
                     int(std::lround(0.42 * h)), false, ink, 0.92 * r.width());
}

void draw_back(QPainter& p, const QRectF& r) {
    const double rad = 0.13 * r.width();
    round_rect(p, r, rad, P::CARD_BACK, P::CARD_BACK_LIGHT, std::max(1.0, r.width() * 0.04));
    const double in = 0.16 * r.width();
    round_outline(p, r.adjusted(in, in, -in, -in), rad * 0.6, QColor(120, 160, 230, 150),
                  std::max(1.0, r.width() * 0.025));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 185, 240, 200));
    const double dot = 0.13 * r.width();
    p.drawEllipse(r.center(), dot, dot);
}

// One picture of a face, a blank face or the back, with the shadow down and right.
void card_picture(QPainter& p, const QRectF& r, const CardFace& face, bool face_up, bool star) {
    const double w = r.width();
    QString key = QStringLiteral("back");
    if (face_up && star)
        key = QStringLiteral("mini:*");
    else if (face_up && face.is_real())
        key = QStringLiteral("mini:%1:%2").arg(face.suit).arg(face.ord);
    else if (face_up)
        key = QStringLiteral("mini:-");
    picture(p, r, 0.06 * w + 2, key, [=](QPainter& ip, const QRectF& cr) {
        ip.setPen(Qt::NoPen);
        ip.setBrush(QColor(0, 0, 0, 70));
        ip.drawRoundedRect(cr.translated(w * 0.04 + 1, w * 0.05 + 1), 0.13 * w, 0.13 * w);
        if (face_up)
            draw_face(ip, cr, face, star);
        else
            draw_back(ip, cr);
    });
}

} // namespace

void card(QPainter& p, const QRectF& r, const CardFace& face, CardLook look) {
    if (!look.face_up) {
        card_picture(p, r, face, false, false);
        return;
    }
    if (!face.is_joker() || look.joker == JokerLook::Star) {
        card_picture(p, r, face, true, face.is_joker());
        return;
    }
    // The rank text on a blank face, in violet capitals inside a tenth of the width each side.
    card_picture(p, r, CardFace{}, true, false);
    const QRectF inner = r.adjusted(0.1 * r.width(), 0, -0.1 * r.width(), 0);
    txt(p, inner, text_of(rules_core::JOKER_RANK_TEXT), 0.3 * r.height(), P::PURPLE,
        Qt::AlignCenter, true, false);
}

} // namespace vorta::kit
