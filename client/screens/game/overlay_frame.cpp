#include "overlay_frame.h"

#include "game_controller.h"
#include "game_paint.h"
#include "offline/paint/palette.h"

#include <QPainter>

namespace vorta::game::frame {

void dim(QPainter& p, QSizeF canvas, double opacity) {
    p.fillRect(QRectF(QPointF(0, 0), canvas), QColor(0, 0, 0, int(opacity * 255 + 0.5)));
}

QRectF centred_box(QPainter& p, QSizeF canvas, double width, double height, const QColor& border) {
    const QRectF r(canvas.width() / 2 - width / 2, canvas.height() / 2 - height / 2, width, height);
    draw::round(p, r, 20, QColor(10, 30, 20, 245), border, 3);
    return r;
}

QString zone_at(const PaintRecord& rec, QPointF pos) {
    for (auto it = rec.zones.rbegin(); it != rec.zones.rend(); ++it)
        if (it->rect.contains(pos)) return it->id;
    return {};
}

bool table_view_shown(const GameController& c) {
    const EngineDoc& e = c.doc().engine;
    return !e.empty && e.phase != QLatin1String("gameEnd") && !c.admin_watch();
}

} // namespace vorta::game::frame
