// The choice of view and the table view's drawing order.
#include "admin_watch.h"
#include "client/common/utf8.h"
#include "client/draw/kit.h"
#include "client/draw/palette.h"
#include "game_controller.h"
#include "game_end_view.h"
#include "game_paint.h"
#include "game_palette.h"
#include "game_texts.h"
#include "overlay_frame.h"
#include "paint_parts.h"
#include "protocol/names.h"

#include <QPainter>
#include <cmath>

namespace vorta::game {
namespace {

// A frame line `inset` inside the canvas edge, of axis-aligned strips.
void frame_line(QPainter& p, QSizeF canvas, double inset, double width, const QColor& colour) {
    // The side strips start below the top strip and stop above the bottom one, so no corner is
    // covered twice; a translucent colour would come out stronger there. With inset 7, width 2 and
    // a canvas 1000 high, the sides run from 9 to 991, where the bottom strip begins.
    const double w = canvas.width(), h = canvas.height();
    p.fillRect(QRectF(inset, inset, w - 2 * inset, width), colour);
    p.fillRect(QRectF(inset, h - inset - width, w - 2 * inset, width), colour);
    p.fillRect(QRectF(inset, inset + width, width, h - 2 * inset - 2 * width), colour);
    p.fillRect(QRectF(w - inset - width, inset + width, width, h - 2 * inset - 2 * width), colour);
}

} // namespace

// Composed once per size: tall translucent strips cost a millisecond a frame in the raster
// engine.
void paint_felt(QPainter& p, QSizeF canvas) {
    // One picture is kept for all callers, so two sizes painted in turn compose it again each
    // time. Nothing locks these statics: the calls must stay on one thread.
    static QImage cache;
    static QTransform cache_transform;
    static QSizeF cache_canvas;
    static double cache_dpr = 0;
    const QTransform t = p.transform();
    // Up to TxScale the transform only moves and scales, which an upright picture can follow. A
    // rotation or shear is drawn directly and leaves the cache as it was.
    if (t.type() > QTransform::TxScale) {
        kit::felt(p, canvas.width(), canvas.height());
        frame_line(p, canvas, 7, 2, QColor(242, 200, 75, 150));
        frame_line(p, canvas, 12.5, 1.5, QColor(242, 200, 75, 90));
        return;
    }
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The canvas in device units before the pixel ratio. A 1000 x 500 canvas at scale 0.5 gives
    // 500 x 250, and with a ratio of 2 the picture has 1000 x 500 real pixels.
    const QRectF dev = t.mapRect(QRectF(QPointF(0, 0), canvas));
    // Opaque and in the target's own pixel format, so that drawing it is a plain copy.
    const auto* target = dynamic_cast<const QImage*>(p.device());
    const QImage::Format format = target && target->format() == QImage::Format_ARGB32_Premultiplied
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_RGB32;
    // The translation is left out of the comparison: it decides only where the picture is put, not
    // what is in it.
    if (cache.isNull() || cache.format() != format || cache_transform.m11() != t.m11() ||
        cache_transform.m22() != t.m22() || cache_canvas != canvas || cache_dpr != dpr) {
        cache = QImage(QSize(int(std::ceil(dev.width() * dpr)), int(std::ceil(dev.height() * dpr))),
                       format);
        // Set before the painter is opened on the picture, so that `cp` works in the same units as
        // `p` and needs only the scale of `t`.
        cache.setDevicePixelRatio(dpr);
        QPainter cp(&cache);
        cp.setRenderHint(QPainter::Antialiasing);
        cp.scale(t.m11(), t.m22());
        kit::felt(cp, canvas.width(), canvas.height());
        frame_line(cp, canvas, 7, 2, QColor(242, 200, 75, 150));
        frame_line(cp, canvas, 12.5, 1.5, QColor(242, 200, 75, 90));
        cp.end();
        cache_transform = t;
        cache_canvas = canvas;
        cache_dpr = dpr;
    }
    p.save();
    // The picture already holds the scale; under the old transform it would be scaled a second
    // time. The position is therefore given in device units.
    p.resetTransform();
    // The felt is opaque and lies under everything: copied, not blended.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(std::round(dev.left()), std::round(dev.top())), cache);
    p.restore();
}

void paint_loading(QPainter& p, QSizeF canvas) {
    draw::text(p, QRectF(0, canvas.height() / 2 - 40, canvas.width(), 80), u8(texts::LOADING), 36,
               palette::TEXT, Qt::AlignCenter, true);
}

// Each part hands its lower edge to the next: the zones say where the melds start, and the melds
// say where the hand may start. What is drawn here may depend only on state that c.revision()
// covers, because table_from_layer shows the result again until that number changes; what moves
// with the clock belongs in paint_table_live.
void paint_table_still(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& rec) {
    const TurnFacts f = c.facts();
    const GameSnapshot& doc = c.doc();
    if (doc.me().went_double) parts::double_tint(p, canvas);
    parts::header(p, canvas, doc);
    const double melds_top = parts::zones(p, canvas, c, f, rec);
    parts::other_players(p, canvas, doc, rec);
    // The lines over the hand (its title, and the total until opening) belong to the melds
    // area, so that the hand's 34 px below that area keep them off the last melds.
    const double melds_bottom =
        parts::table_melds(p, canvas, c, melds_top, rec) + (f.opened() ? 6 : 40);
    // Fetched before the hand is drawn, because the hand needs the number of buttons; the hint and
    // the buttons then use the same list.
    const std::vector<ActionButton> buttons = action_buttons(f);
    const int n = int(buttons.size());
    parts::hand(p, canvas, c, f, n, melds_bottom, rec);
    if (lock_hint_shown(f)) parts::lock_hint(p, canvas, buttons);
    parts::action_buttons(p, canvas, buttons, rec);
    parts::top_bar(p, canvas, c, f, rec);
}

// Runs on every table frame that is not covered, over the still part, and adds its zones after
// those already in `rec`. Overlays are painted in the controller's order up to `stop_at`, which is
// itself left out.
void paint_table_live(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& rec,
                      const GameOverlay* stop_at) {
    parts::moving_marks(p, canvas, c, c.facts(), rec);
    parts::seat_marks(p, c.doc(), c.unix_ms(), rec);
    parts::status_line(p, canvas, c);
    for (const GameOverlay* o : c.overlays_to_paint()) {
        if (o == stop_at) break;
        if (o->shown()) o->paint(p, canvas, c, rec);
    }
}

namespace {

// The still part from the layer, painted into it first when the state changed since.
// False when the layer cannot serve this painter (a rotation, or texts being watched).
bool table_from_layer(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& rec,
                      TableLayer& layer) {
    const QTransform t = p.transform();
    if (t.type() > QTransform::TxScale || kit::text_observer) return false;
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // A revision counts only for the controller it came from, hence the owner check. Unlike the
    // felt's cache, the whole transform is compared, translation included.
    const bool fresh = layer.owner == &c && layer.revision == c.revision() &&
                       layer.transform == t && layer.canvas == canvas && !layer.image.isNull() &&
                       layer.image.devicePixelRatio() == dpr;
    const QRectF dev = t.mapRect(QRectF(QPointF(0, 0), canvas));
    if (!fresh) {
        const auto* target = dynamic_cast<const QImage*>(p.device());
        const QImage::Format format =
            target && target->format() == QImage::Format_ARGB32_Premultiplied
                ? QImage::Format_ARGB32_Premultiplied
                : QImage::Format_RGB32;
        const QSize size(int(std::ceil(dev.width() * dpr)), int(std::ceil(dev.height() * dpr)));
        // The old picture is reused when size and format still fit; the opaque felt overwrites all
        // of it.
        if (layer.image.size() != size || layer.image.format() != format)
            layer.image = QImage(size, format);
        layer.image.setDevicePixelRatio(dpr);
        QPainter lp(&layer.image);
        lp.setRenderHints(p.renderHints());
        lp.scale(t.m11(), t.m22());
        paint_felt(lp, canvas);
        paint_table_still(lp, canvas, c, rec);
        lp.end();
        layer.owner = &c;
        layer.revision = c.revision();
        layer.transform = t;
        layer.canvas = canvas;
        // Stored before the live part adds its zones, so a later frame starts from the still zones
        // alone.
        layer.record = rec;
    } else {
        rec = layer.record;
    }
    p.save();
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_Source); // opaque, like the felt in it
    p.drawImage(QPointF(std::round(dev.left()), std::round(dev.top())), layer.image);
    p.restore();
    return true;
}

} // namespace

void paint_game(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& rec,
                const ViewPainters& views, TableLayer* layer) {
    rec.clear();
    const EngineDoc& e = c.doc().engine;
    // The end of the game goes before the admin's view, and an empty document before both.
    const bool game_end = !e.empty && e.phase == QLatin1String(protocol::phase::game_end);
    const bool table = !e.empty && !game_end && !c.admin_watch();
    if (table) {
        if (!paint_covered_table(p, canvas, c, rec)) {
            // On false the layer has touched neither `p` nor `rec`, so the direct way starts from
            // a clean record.
            if (!layer || !table_from_layer(p, canvas, c, rec, *layer)) {
                paint_felt(p, canvas);
                paint_table_still(p, canvas, c, rec);
            }
            paint_table_live(p, canvas, c, rec);
        }
    } else if (game_end && !views.game_end) {
        paint_game_end(p, canvas, c, rec); // lays its own dimmed felt
    } else {
        paint_felt(p, canvas);
        if (e.empty)
            paint_loading(p, canvas);
        else if (game_end)
            views.game_end(p, canvas, c, rec);
        else
            (views.admin ? views.admin : paint_admin_watch)(p, canvas, c, rec);
    }
}

} // namespace vorta::game
