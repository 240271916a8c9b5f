#pragma once
// The drawing kit of the card tables: the felt, text fitted into its box, rounded boxes, the
// card pictures drawn from a card's face, and the cache of rendered pictures that keeps all
// of them cheap from frame to frame. The offline table and the game screen draw with it; it
// knows neither of them.

#include "rules/core/card_face.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;

namespace vorta::kit {

// --- pictures
// Draws what `draw` paints into `r` (and `margin` around it, for shadows) from a picture
// rendered once per key and device size. `draw` gets the rectangle to paint into.
void picture(QPainter& p, const QRectF& r, double margin, const QString& key,
             const std::function<void(QPainter&, const QRectF&)>& draw);

// --- shapes
void round_rect(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                const QColor& border = Qt::transparent, double border_w = 0);
void round_outline(QPainter& p, const QRectF& r, double radius, const QColor& color, double width);
// The table's cloth over (0, 0, w, h): green with a soft glow, a fine diagonal weave and a
// darker edge. Drawn once per size and reused.
void felt(QPainter& p, double w, double h);

// --- text
// Text in a box; the box is where alignment applies. Text too wide for the box is shrunk to
// fit, so nothing spills out of its box. `shadow` lays a soft dark copy down and right.
void txt(QPainter& p, const QRectF& box, const QString& text, double size, const QColor& color,
         int align = 0x0084 /* Qt::AlignCenter */, bool bold = false, bool shadow = false);
// Text centred on x with its baseline at y, kept within `max_w` when wider (0: no limit): its
// glyphs are narrowed first, to 80 % at most, so that a "10" keeps the height of the other
// ranks; only a text still too wide is set smaller.
void text_at_baseline(QPainter& p, double x, double baseline, const QString& text, int px,
                      bool bold, const QColor& color, double max_w = 0);
// The width a text takes at a pixel size.
double text_width(const QString& text, double size, bool bold);
// Told about every text drawn: the size asked for, the pixel size used after shrinking it
// into its box, the box and the width drawn. Lets tests check that texts stay legible; while
// it is set, pictures are drawn afresh so that it hears the texts inside them too.
inline std::function<void(const QString& text, double asked, int used, const QRectF& box,
                          double width)>
    text_observer;
// Told where every text is drawn: the rectangle of its line as laid out, in the pixels of
// the paint device (whatever card or picture transform the painter holds is applied). Set
// `text_observer` too to hear the texts inside pictures.
inline std::function<void(const QString& text, const QRectF& drawn)> drawn_text_observer;

// --- cards
// How a joker's face reads: the offline table's violet star, or the game screen's rank text
// ("JKR") in violet capitals.
enum class JokerLook { Star, RankText };

struct CardLook {
    bool face_up = true;
    JokerLook joker = JokerLook::Star;
};

// One card picture with its soft shadow: its back when face down; face up, the face's rank
// and suit, the joker's mark, or a blank face for what is no card.
void card(QPainter& p, const QRectF& r, const rules_core::CardFace& face, CardLook look = {});
// The joker's star: the offline table's joker mark, wherever a joker is drawn.
inline constexpr char JOKER_STAR[] = "★";

} // namespace vorta::kit
