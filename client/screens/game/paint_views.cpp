// The choice of view and the table view's drawing order.
#include "admin_watch.h"
#include "game_controller.h"
#include "game_end_view.h"
#include "overlay_frame.h"
#include "game_paint.h"
#include "game_palette.h"
#include "game_texts.h"
#include "paint_parts.h"

#include "offline/paint/painter.h"
#include "offline/paint/palette.h"

#include <QPainter>

namespace vorta::game {
namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

} // namespace

void paint_felt(QPainter& p, QSizeF canvas) {
    Painter::felt(p, canvas.width(), canvas.height());
    // The double gold frame round the table.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(242, 200, 75, 150), 2));
    p.drawRect(QRectF(8, 8, canvas.width() - 16, canvas.height() - 16));
    p.setPen(QPen(QColor(242, 200, 75, 90), 1.5));
    p.drawRect(QRectF(13, 13, canvas.width() - 26, canvas.height() - 26));
}

void paint_loading(QPainter& p, QSizeF canvas) {
    draw::text(p, QRectF(0, canvas.height() / 2 - 40, canvas.width(), 80), u8(texts::LOADING), 36, palette::TEXT,
               Qt::AlignCenter, true);
}

void paint_table_view(QPainter& p, QSizeF canvas, GameController& c, const GameOverlay* stop_at) {
    const TurnFacts f = c.facts();
    const GameDoc& doc = c.doc();
    if (doc.me().went_double) parts::double_tint(p, canvas);
    parts::header(p, canvas, doc);
    parts::turn_timer(p, canvas, doc.engine, c.unix_ms(), c.now_ms());
    const double melds_top = parts::zones(p, canvas, c, f);
    parts::other_players(p, canvas, doc);
    const double melds_bottom = parts::table_melds(p, canvas, c, melds_top);
    const std::vector<ActionButton> buttons = action_buttons(f);
    const int n = int(buttons.size());
    parts::hand(p, canvas, c, f, n, melds_bottom);
    if (lock_hint_shown(f)) parts::lock_hint(p, canvas, n);
    parts::action_buttons(p, canvas, c, buttons);
    parts::top_bar(p, canvas, c, f);
    parts::status_line(p, canvas, c);
    for (GameOverlay* o : c.overlays_to_paint()) {
        if (o == stop_at) break;
        if (o->shown()) o->paint(p, canvas, c.record());
    }
}

void paint_game(QPainter& p, QSizeF canvas, GameController& c, const ViewPainters& views) {
    c.record().clear();
    const EngineDoc& e = c.doc().engine;
    const bool game_end = !e.empty && e.phase == QLatin1String("gameEnd");
    if (game_end && !views.game_end) {
        paint_game_end(p, canvas, c); // lays its own dimmed felt
    } else if (game_end || e.empty || c.admin_watch() || !paint_covered_table(p, canvas, c)) {
        paint_felt(p, canvas);
        if (e.empty)
            paint_loading(p, canvas);
        else if (game_end)
            views.game_end(p, canvas, c);
        else if (c.admin_watch())
            (views.admin ? views.admin : paint_admin_watch)(p, canvas, c);
        else
            paint_table_view(p, canvas, c);
    }
    c.painted();
}

} // namespace vorta::game
