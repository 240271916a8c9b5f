#include "overlay_frame.h"

#include "client/draw/kit.h"
#include "client/draw/palette.h"
#include "game_controller.h"
#include "game_paint.h"
#include "protocol/names.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vorta::game::frame {

void dim(QPainter& p, QSizeF canvas, double opacity) {
    p.fillRect(QRectF(QPointF(0, 0), canvas), QColor(0, 0, 0, int(opacity * 255 + 0.5)));
}

QRectF centred_box(QPainter& p, QSizeF canvas, double width, double height, const QColor& border) {
    const QRectF r(canvas.width() / 2 - width / 2, canvas.height() / 2 - height / 2, width, height);
    draw::round(p, r, 20, QColor(10, 30, 20, 245), border, 3);
    return r;
}

bool table_view_shown(const GameController& c) {
    const EngineDoc& e = c.doc().engine;
    return !e.empty && e.phase != QLatin1String(protocol::phase::game_end) && !c.admin_watch();
}

void Backdrop::draw(QPainter& p, QSizeF canvas, quint64 key,
                    const std::function<void(QPainter&)>& render) {
    const QTransform t = p.transform();
    const QRectF dev = t.mapRect(QRectF(QPointF(0, 0), canvas));
    const QSize size(std::max(1, int(std::lround(dev.width()))),
                     std::max(1, int(std::lround(dev.height()))));
    if (t.type() > QTransform::TxScale || size.width() * size.height() > 40'000'000 ||
        kit::text_observer) {
        // Rotated or absurdly large, or a test listens to the texts: paint it as it is.
        render(p);
        return;
    }
    if (_image.isNull() || key != _key || canvas != _canvas || t != _transform ||
        _image.size() != size) {
        _image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        _image.fill(Qt::black);
        QPainter ip(&_image);
        ip.setRenderHints(p.renderHints());
        ip.scale(size.width() / canvas.width(), size.height() / canvas.height());
        render(ip);
        ip.end();
        _key = key;
        _canvas = canvas;
        _transform = t;
        ++_renders;
    }
    p.save();
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(std::round(dev.left()), std::round(dev.top())), _image);
    p.restore();
}

} // namespace vorta::game::frame

namespace vorta::game {

bool paint_covered_table(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord& rec) {
    const std::vector<const GameOverlay*> overlays = c.overlays_to_paint();
    size_t cover = overlays.size();
    for (size_t i = 0; i < overlays.size(); ++i)
        if (overlays[i]->shown() && overlays[i]->cover_dim() > 0) cover = i;
    if (cover == overlays.size()) return false;
    const GameOverlay* top = overlays[cover];
    // One backdrop for the screen shown; its key tells apart the screen, the overlay and the
    // overlay's generation.
    static frame::Backdrop backdrop;
    const quint64 key = (quint64(reinterpret_cast<quintptr>(top)) << 20) ^ top->cover_generation();
    backdrop.draw(p, canvas, key, [&](QPainter& bp) {
        paint_felt(bp, canvas);
        paint_table_still(bp, canvas, c, rec);
        paint_table_live(bp, canvas, c, rec, top);
        frame::dim(bp, canvas, top->cover_dim());
        top->paint(bp, canvas, c, rec);
    });
    // Only what lies above the cover takes presses besides it; the table's zones under it are
    // not recorded on frames that reuse the picture, so none are kept on the frame that made it.
    rec.clear();
    top->paint_cover_live(p, canvas, c);
    for (size_t i = cover + 1; i < overlays.size(); ++i)
        if (overlays[i]->shown()) overlays[i]->paint(p, canvas, c, rec);
    return true;
}

} // namespace vorta::game
