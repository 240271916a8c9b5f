// The lower part of the table view: the hand in its slots, the lock hint, the action
// buttons, the top bar and the status line.
#include "client/common/utf8.h"
#include "client/draw/kit.h"
#include "client/draw/palette.h"
#include "client/screens/screen_texts.h"
#include "game_controller.h"
#include "game_paint.h"
#include "game_palette.h"
#include "game_texts.h"
#include "paint_parts.h"
#include "popups.h"
#include "table_layout.h"

#include <QPainter>
#include <algorithm>

namespace vorta::game::parts {
namespace {

namespace P = palette;

// The line above the hand before opening: the total against the barrier, or the pairs and
// pers of a player going double; green once enough.
void progress_line(QPainter& p, const QRectF& box, const TurnFacts& f) {
    if (f.opened()) return;
    QString s;
    bool reached = false;
    if (f.dbl()) {
        const online_rules::PairsPers pp = online_rules::_count_pairs_pers(f.analysis.groups);
        s = u8(texts::HAND_DOUBLE).arg(pp.pairs).arg(pp.pers);
        reached = online_rules::_double_ok(f.analysis.groups,
                                           online_rules::double_need(f.e().double_level));
    } else {
        s = u8(texts::HAND_TOTAL).arg(f.analysis.total).arg(f.e().check_barrier());
        reached = f.analysis.total >= f.e().check_barrier();
    }
    draw::text(p, box, s, 20, reached ? colors::VALID : colors::NOT_REACHED,
               Qt::AlignLeft | Qt::AlignVCenter, true);
}

QStringList labels(const std::vector<ActionButton>& buttons) {
    QStringList out;
    for (const ActionButton& b : buttons)
        out << u8(b.label);
    return out;
}

} // namespace

QRectF hand_frame(const HandLayout& h) {
    const double w = h.cols * h.cw + (h.cols - 1) * HandLayout::GAP;
    const double height =
        online_rules::HAND_ROWS * h.ch + (online_rules::HAND_ROWS - 1) * HandLayout::GAP;
    return QRectF(h.x, h.y, w, height).adjusted(-6, -6, 6, 6);
}

void moving_marks(QPainter& p, QSizeF canvas, const GameController& c, const TurnFacts& f,
                  const PaintRecord& rec) {
    turn_timer(p, canvas, f.e(), c.unix_ms(), c.now_ms());
    if (!f.my_turn()) return;
    if (!f.drawn())
        if (const TapZone* deck = rec.zone(ZoneId::DECK_TAP))
            draw::marching_border(p, deck->rect.adjusted(3, 3, -3, -3), colors::AMBER, 4, 0.011,
                                  c.now_ms(), 20, 14);
    if (rec.hand.valid)
        draw::marching_border(p, hand_frame(rec.hand), colors::AMBER, 3, 0.011, c.now_ms(), 34, 22);
}

void hand(QPainter& p, QSizeF canvas, const GameController& c, const TurnFacts& f, int buttons,
          double melds_bottom, PaintRecord& rec) {
    const HandLayout h = layout::hand_layout(canvas, buttons, melds_bottom);
    rec.hand = h;
    // Portrait: the lines and the sort buttons span the canvas; landscape: the hand's frame.
    const QRectF frame = hand_frame(h);
    const bool wide = layout::landscape(canvas);
    const double left = wide ? frame.left() + 2 : 20;
    const double right = wide ? frame.right() : canvas.width() - 12;

    const QRectF title(left, h.y - 40, right - left - 2 * layout::SORT_W - 28, 34);
    draw::text(p, title, u8(texts::HAND_TITLE).arg(f.slot_count()), 18, P::TEXT,
               Qt::AlignLeft | Qt::AlignVCenter);
    progress_line(p, QRectF(left, h.y - 74, title.width(), 32), f);
    const QRectF duz(right - 2 * layout::SORT_W - 10, h.y - layout::SORT_H - 8, layout::SORT_W,
                     layout::SORT_H);
    const QRectF cift(right - layout::SORT_W, duz.top(), layout::SORT_W, layout::SORT_H);
    draw::button(p, duz, u8(texts::BTN_SORT_DUZ), true, 20, P::PURPLE_FACE);
    draw::button(p, cift, u8(texts::BTN_SORT_CIFT), true, 20, P::PURPLE_FACE);
    rec.add_zone(ZoneId::SORT_DUZ, duz);
    rec.add_zone(ZoneId::SORT_CIFT, cift);

    // The 40 faint slot outlines are one picture; the green ones of valid groups lie over it.
    const QRectF grid = hand_frame(h).adjusted(6, 6, -6, -6);
    kit::picture(p, grid, 2, QStringLiteral("game-slots:%1:%2").arg(h.cw).arg(h.ch),
                 [&](QPainter& ip, const QRectF& r) {
                     HandLayout at = h;
                     at.y = r.top();
                     for (int s = 0; s < online_rules::HAND_SLOT_COUNT; ++s) {
                         const QRectF slot = at.slot_rect(s).translated(r.left() - h.x, 0);
                         draw::outline(ip, slot, 10, QColor(255, 255, 255, 40), 2);
                     }
                 });
    const auto& valid = f.analysis.valid_slots;
    int selected_slot = -1;
    for (int s = 0; s < online_rules::HAND_SLOT_COUNT; ++s) {
        const QRectF r = h.slot_rect(s);
        const CardId& card = f.hand_slots[size_t(s)];
        if (card.empty() || (c.dragging() && s == c.drag_slot())) continue;
        if (card == f.selected) {
            selected_slot = s;
            continue;
        }
        draw::card(p, r, card);
        rec.hand_hits.push_back({r.adjusted(0, -12, 0, 0), card, s});
    }
    // The green outlines of valid groups lie round the cards, so that the cards do not hide them.
    for (int s = 0; s < online_rules::HAND_SLOT_COUNT; ++s)
        if (valid.test(size_t(s)))
            draw::outline(p, h.slot_rect(s).adjusted(-2, -2, 2, 2), 10, colors::VALID, 4);
    if (selected_slot >= 0) {
        // Drawn last so that it lies above its neighbours.
        const double grow = 0.16 * h.cw;
        QRectF big = h.slot_rect(selected_slot).adjusted(-grow, -grow - 18, grow, grow - 18);
        // In an outer column or the top row it moves inwards, glow and all, rather than hang
        // over the frame and the hand's title above it.
        const QRectF room = hand_frame(h).adjusted(SELECTED_GLOW, SELECTED_GLOW, -SELECTED_GLOW, 0);
        big.translate(std::max(0.0, room.left() - big.left()) -
                          std::max(0.0, big.right() - room.right()),
                      std::max(0.0, room.top() - big.top()));
        for (int k = 3; k >= 1; --k) {
            QColor glow = colors::SELECTED;
            glow.setAlpha(40 + 25 * (3 - k));
            const double reach = SELECTED_GLOW * k / 3;
            draw::outline(p, big.adjusted(-reach, -reach, reach, reach), 14, glow, 3);
        }
        draw::card(p, big, f.selected);
        draw::outline(p, big, 12, colors::SELECTED, 4);
        rec.hand_hits.push_back({big, f.selected, selected_slot});
    }
    if (c.dragging()) {
        const QRectF r(c.drag_pos().x() - h.cw / 2, c.drag_pos().y() - h.ch / 2, h.cw, h.ch);
        draw::card(p, r, c.drag_card());
        draw::outline(p, r, 12, colors::DROP, 4);
    }
}

void lock_hint(QPainter& p, QSizeF canvas, const std::vector<ActionButton>& buttons) {
    const layout::Regions regions = layout::regions(canvas);
    const double first_top = buttons.empty()
                                 ? regions.buttons.bottom()
                                 : layout::button_rects(canvas, labels(buttons))[0].top();
    // Landscape: above the buttons in the side column. Portrait: in the gap between the hand
    // and the buttons, slimmer, so that it covers none of the hand's bottom row.
    const QRectF banner =
        regions.landscape
            ? QRectF(regions.buttons.left(), first_top - 58, regions.buttons.width(), 48)
            : QRectF(regions.buttons.left(), first_top - 27, regions.buttons.width(), 26);
    draw::round(p, banner, regions.landscape ? 12 : 8, QColor(90, 60, 10, 230), colors::AMBER, 2);
    draw::text(p, banner.adjusted(10, 0, -10, 0), u8(texts::LOCK_HINT), regions.landscape ? 18 : 16,
               colors::AMBER, Qt::AlignCenter, true);
}

void action_buttons(QPainter& p, QSizeF canvas, const std::vector<ActionButton>& buttons,
                    PaintRecord& rec) {
    const int n = int(buttons.size());
    const double size = layout::button_text_size(canvas);
    const std::vector<QRectF> rects = layout::button_rects(canvas, labels(buttons));
    for (int i = 0; i < n; ++i) {
        const QRectF& r = rects[size_t(i)];
        draw::button(p, r, u8(buttons[size_t(i)].label), buttons[size_t(i)].enabled, size);
        rec.add_zone(buttons[size_t(i)].id, r, buttons[size_t(i)].enabled);
    }
}

void top_bar(QPainter& p, QSizeF canvas, const GameController& c, const TurnFacts& f,
             PaintRecord& rec) {
    const layout::TopBar bar = layout::top_bar(canvas);
    if (const int watchers = c.watchers(); watchers > 0) {
        const QRectF m = bar.build_mark;
        draw::text(p, QRectF(m.left(), m.top(), m.width(), m.height() / 2),
                   u8(screen_texts::BUILD_MARK), 15, P::TEXT_DIM, Qt::AlignCenter);
        draw::text(p, QRectF(m.left(), m.center().y(), m.width(), m.height() / 2),
                   u8(texts::WATCHERS).arg(watchers), 15, P::TEXT_DIM, Qt::AlignCenter);
    } else {
        draw::text(p, bar.build_mark, u8(screen_texts::BUILD_MARK), 15, P::TEXT_DIM,
                   Qt::AlignCenter);
    }

    draw::button(p, bar.surrender, u8(texts::BTN_SURRENDER), true, 20, P::RED_FACE);
    rec.add_zone(ZoneId::SURRENDER, bar.surrender);
    if (const auto ind = indicator_button(f)) {
        const bool gold = ind->id == ZoneId::GOSTAL;
        draw::button(p, bar.indicator, u8(ind->label), ind->enabled, 20,
                     gold ? QColor(170, 130, 30) : QColor());
        rec.add_zone(ind->id, bar.indicator, ind->enabled);
    }
    QString chat = u8(texts::BTN_CHAT);
    if (const int unread = c.chat_unread(); unread > 0)
        chat += u8(texts::BTN_CHAT_UNREAD).arg(unread);
    draw::button(p, bar.chat, chat, true, 20, P::BUTTON_DARK);
    draw::button(p, bar.refresh, u8(texts::BTN_REFRESH), true, 24, P::BUTTON_DARK);
    draw::button(p, bar.scores, u8(texts::BTN_SCORES), true, 20, P::BUTTON_DARK);
    rec.add_zone(ZoneId::CHAT, bar.chat);
    rec.add_zone(ZoneId::REFRESH, bar.refresh);
    rec.add_zone(ZoneId::SCORES, bar.scores);
}

void status_line(QPainter& p, QSizeF canvas, const GameController& c) {
    const QString& s = c.status();
    // The lost channel waits in the status's box while there is no status to show: it is no
    // status of its own, so it neither expires nor goes with a press.
    paint_warning_box(p, canvas,
                      s.isEmpty() && c.connection_down() ? u8(screen_texts::CONNECTION_LOST) : s);
}

} // namespace vorta::game::parts
