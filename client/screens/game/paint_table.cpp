// The upper part of the table view: the double tint, the header, the turn timer, the
// indicator, deck and discard zones, the other players' panels and the table melds.
#include "client/common/captions.h"
#include "client/common/utf8.h"
#include "client/draw/kit.h"
#include "client/draw/palette.h"
#include "game_controller.h"
#include "game_paint.h"
#include "game_palette.h"
#include "game_texts.h"
#include "paint_parts.h"
#include "table_layout.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vorta::game::parts {
namespace {

namespace P = palette;

// Two packs and two jokers.
constexpr int CARDS_IN_GAME = 106;

// A label centred above a zone's card.
void zone_label(QPainter& p, double cx, double y, const QString& s) {
    draw::text(p, QRectF(cx - 150, y, 300, 30), s, 20, P::TEXT, Qt::AlignCenter, true);
}

} // namespace

void double_tint(QPainter& p, QSizeF canvas) {
    p.fillRect(QRectF(QPointF(0, 0), canvas), colors::DOUBLE_TINT);
    // The strip is too narrow for words above the top bar; they stand in a violet tab of
    // the strip's at the right end of the header, where nothing else is.
    p.fillRect(QRectF(0, 0, canvas.width(), 14), colors::DOUBLE);
    const QRectF tab = layout::going_double_tab(canvas);
    draw::round(p, tab, 12, colors::DOUBLE, QColor(255, 255, 255, 90), 2);
    draw::text(p, tab.adjusted(8, 0, -8, 0), u8(texts::GOING_DOUBLE), 16, P::TEXT, Qt::AlignCenter,
               true);
}

void header(QPainter& p, QSizeF canvas, const GameSnapshot& doc) {
    const EngineDoc& e = doc.engine;
    const double w = canvas.width(), y = layout::HEADER_Y;
    draw::text(p, QRectF(24, y, 240, 40), u8(texts::SET_OF).arg(e.current_set).arg(e.set_count), 24,
               P::GOLD, Qt::AlignLeft | Qt::AlignVCenter, true);
    // Between sets no seat is on turn; there is nobody to name then.
    const bool mine = doc.my_turn();
    if (mine || e.current_turn_seat >= 0) {
        // The own turn that a bot ends for the person, back from being away, is the bot's.
        const bool bot_for_me = e.current_turn_seat == doc.my_seat && doc.bot_plays_my_seat();
        const QString who = mine         ? u8(captions::SEAT_ME)
                            : bot_for_me ? u8(texts::SEAT_STAND_IN)
                                         : doc.seat_name(e.current_turn_seat);
        draw::text(p, QRectF(w / 2 - 270, y, 540, 40), u8(texts::TURN) + who, 26,
                   mine ? colors::VALID : colors::TURN_YELLOW, Qt::AlignCenter, true);
    } else if (e.current_set == 0) {
        // Before the first deal, which waits for the players' contributions to its shuffle.
        draw::text(p, QRectF(w / 2 - 270, y, 540, 40), u8(texts::SHUFFLING), 26,
                   colors::TURN_YELLOW, Qt::AlignCenter, true);
    }
    QString totals;
    for (size_t i = 0; i < e.scores.size(); ++i)
        totals += u8(texts::SCORE_ENTRY).arg(i).arg(e.scores[i]);
    draw::text(p, QRectF(24, y + 40, w - 48, 30), totals.trimmed(), 18, P::TEXT, Qt::AlignCenter);
}

void turn_timer(QPainter& p, QSizeF canvas, const EngineDoc& e, qint64 unix_ms, qint64 now_ms) {
    if (e.turn_deadline <= 0) return;
    const int remaining = int(std::max(0.0, e.turn_deadline / 1000.0 - double(unix_ms / 1000)));
    const bool urgent = remaining <= 5;
    const QRectF box = layout::regions(canvas).timer;
    draw::round(p, box, 16, urgent ? colors::URGENT_FILL : colors::TIMER_FILL,
                urgent ? colors::URGENT_FRAME : colors::AMBER, 3);
    draw::marching_border(p, box.adjusted(-4, -4, 4, 4),
                          urgent ? colors::URGENT_FRAME : colors::AMBER, 3, urgent ? 0.04 : 0.011,
                          now_ms, 26, 18);
    draw::text(p, QRectF(box.left(), box.top() + 6, box.width(), 28), u8(texts::TIMER_TITLE), 14,
               P::TEXT, Qt::AlignCenter, true);
    draw::text(p, QRectF(box.left(), box.top() + 36, box.width(), 56),
               u8(captions::TURN_SECONDS).arg(remaining), 28, urgent ? colors::AMBER : P::TEXT,
               Qt::AlignCenter, true);
}

double zones(QPainter& p, QSizeF canvas, const GameController& c, const TurnFacts& f,
             PaintRecord& rec) {
    const EngineDoc& e = f.e();
    const layout::Regions regions = layout::regions(canvas);
    const double cw = draw::card_width(canvas), ch = draw::card_height(cw);
    const double y = regions.piles.top();
    const double card_y = y + layout::PILES_LABEL_H;
    // Portrait: the indicator at 12 % of the width, the deck at 44 %, the discard pile at 74 %;
    // landscape: the three side by side in the right column.
    const double left = regions.piles.left(), w = regions.piles.width();
    const double at_ind = regions.landscape ? 1.0 / 6 : 0.12;
    const double at_deck = regions.landscape ? 0.5 : 0.44;
    const double at_discard = regions.landscape ? 5.0 / 6 : 0.74;

    const QRectF ind(left + at_ind * w - cw / 2, card_y, cw, ch);
    zone_label(p, ind.center().x(), y, u8(texts::INDICATOR));
    draw::card(p, ind, e.gosterge, !e.gosterge.empty());
    rec.add_zone(ZoneId::GOSTERGE_Z, ind, false);

    const QRectF deck(left + at_deck * w - cw / 2, card_y, cw, ch);
    zone_label(p, deck.center().x(), y, u8(texts::DECK).arg(e.deck_count));
    draw::card(p, deck, {}, false);
    rec.add_zone(ZoneId::DECK_TAP, deck.adjusted(-10, -10, 10, 10));
    // In landscape the barriers stand below the discard pile's lock, not beside it.
    const double below =
        deck.bottom() + (regions.landscape ? layout::PILES_LOCK_H : 0) + layout::PILES_LINES_GAP;
    draw::text(p, QRectF(deck.center().x() - 170, below, 340, 28),
               u8(texts::BARRIER).arg(e.header_barrier()), 16, P::TEXT, Qt::AlignCenter);
    draw::text(p, QRectF(deck.center().x() - 170, below + 28, 340, 28),
               u8(texts::DOUBLE_LEVEL)
                   .arg(QString::fromStdString(online_rules::_cifte_baraj_txt(e.double_level))),
               16, P::TEXT, Qt::AlignCenter);

    const QRectF top_card(left + at_discard * w - cw / 2, card_y, cw, ch);
    zone_label(p, top_card.center().x(), y, u8(texts::DISCARD).arg(e.discard.size()));
    if (e.discard.empty())
        draw::outline(p, top_card, 10, QColor(255, 255, 255, 60), 2);
    else
        draw::card(p, top_card, e.discard.back());
    const QRectF yer = top_card.adjusted(-16, -16, 16, 16);
    rec.yer_rect = yer;
    rec.add_zone(ZoneId::YER_TAP, yer);
    if (e.discard_locked && !e.discard.empty()) {
        draw::round(p, yer, 12, QColor(200, 30, 30, 90), colors::LOCKED, 3);
        draw::text(p, QRectF(yer.left() - 40, yer.bottom() + 2, yer.width() + 80, 30),
                   u8(texts::LOCKED), 18, colors::LOCKED, Qt::AlignCenter, true);
    }
    if (c.dragging() && yer.contains(c.drag_pos())) {
        draw::round(p, yer, 12, QColor(255, 236, 80, 70), colors::DROP, 4);
        // Over the zone's label, on a dark plate of its own.
        const double plate_x = std::clamp(yer.center().x() - 190, layout::EDGE_MARGIN,
                                          canvas.width() - layout::EDGE_MARGIN - 380);
        const QRectF plate(plate_x, y - 4, 380, 38);
        draw::round(p, plate, 10, QColor(20, 20, 10, 230), colors::DROP, 2);
        draw::text(p, plate, u8(texts::DROP_HERE), 18, colors::DROP, Qt::AlignCenter, true);
    }
    if (regions.landscape) return regions.melds.top();
    return std::max(below + layout::PILES_LINES_H, yer.bottom() + 34);
}

void other_players(QPainter& p, QSizeF canvas, const GameSnapshot& doc, PaintRecord& rec) {
    std::vector<const PlayerDoc*> others;
    for (const PlayerDoc& ps : doc.engine.players)
        if (ps.seat != doc.my_seat) others.push_back(&ps);
    const int n = int(others.size());
    if (n == 0) return;
    const layout::Regions regions = layout::regions(canvas);
    const QRectF area = regions.players;
    // Portrait: a row centred across the canvas; landscape: a column down the left side.
    const double pw = regions.landscape
                          ? area.width()
                          : std::min((area.width() - 12.0 * (n - 1)) / n, layout::PANEL_MAX_W);
    const double total = n * pw + (n - 1) * 12.0;
    double x = area.center().x() - total / 2;
    double y = area.top();
    for (const PlayerDoc* ps : others) {
        const QRectF r = regions.landscape ? QRectF(area.left(), y, pw, layout::PANEL_H)
                                           : QRectF(x, area.top(), pw, layout::PANEL_H);
        x += pw + 12;
        rec.seat_panels.emplace_back(ps->seat, r);
        y += layout::PANEL_H + layout::WIDE_PANEL_GAP;
        const bool on_turn = ps->seat == doc.engine.current_turn_seat;
        QColor frame = on_turn ? colors::PANEL_TURN_FRAME : colors::PANEL_FRAME;
        if (ps->went_double) frame = colors::DOUBLE;
        draw::round(p, r, 14, on_turn ? colors::PANEL_TURN : colors::PANEL, frame,
                    ps->went_double ? 4 : 2);
        if (ps->went_double) {
            const QRectF badge(r.left() + 6, r.top() + 6, 30, 30);
            draw::round(p, badge, 8, colors::DOUBLE);
            draw::text(p, badge, u8(texts::BADGE_DOUBLE), 14, P::TEXT, Qt::AlignCenter, true);
        }
        if (doc.engine.gosterge_seat && *doc.engine.gosterge_seat == ps->seat) {
            const QRectF badge(r.right() - 36, r.top() + 6, 30, 30);
            draw::round(p, badge, 8, colors::GOLD);
            draw::text(p, badge, u8(texts::BADGE_INDICATOR), 14, P::TEXT_DARK, Qt::AlignCenter,
                       true);
        }
        const QString name =
            (on_turn ? u8(texts::PANEL_TURN) : QString()) + doc.seat_name(ps->seat);
        draw::text(p, QRectF(r.left() + 40, r.top() + 4, r.width() - 80, 32), name, 18, P::TEXT,
                   Qt::AlignCenter, true);
        // A count beyond the cards in a game is a broken document: draw no more backs than that.
        const int count = std::clamp(ps->hand_count, 0, CARDS_IN_GAME);
        if (count > 0) {
            // The row of backs is one picture per count and width.
            const double bw = std::min(24.0, (r.width() - 24) / count);
            const double bh = 34, back_w = std::min(bw * 1.6, 24.0);
            const QRectF row(r.center().x() - (bw * (count - 1) + back_w) / 2, r.top() + 40,
                             bw * (count - 1) + back_w, bh);
            kit::picture(p, row, 4, QStringLiteral("game-backs:%1:%2").arg(count).arg(bw),
                         [&](QPainter& ip, const QRectF& pr) {
                             for (int i = 0; i < count; ++i)
                                 draw::card(ip, QRectF(pr.left() + i * bw, pr.top(), back_w, bh),
                                            {}, false);
                         });
        }
        // A seat whose person is away has its mark in this line instead (seat_marks).
        if (!doc.seat_marked(ps->seat))
            draw::text(p, QRectF(r.left() + 8, r.bottom() - 34, r.width() - 16, 30),
                       u8(texts::PANEL_CARDS)
                           .arg(ps->hand_count)
                           .arg(ps->opened ? u8(texts::PANEL_OPENED) : QString()),
                       15, P::TEXT_DIM, Qt::AlignCenter);
    }
}

void seat_marks(QPainter& p, const GameSnapshot& doc, qint64 unix_ms, const PaintRecord& placed) {
    for (const auto& [seat, r] : placed.seat_panels) {
        const QString mark = doc.seat_mark(seat, unix_ms);
        if (mark.isEmpty()) continue;
        const QRectF line(r.left() + 8, r.bottom() - 34, r.width() - 16, 30);
        draw::round(p, line, 8, QColor(40, 16, 8, 220), colors::AWAY, 2);
        draw::text(p, line, mark, 15, colors::AWAY, Qt::AlignCenter, true);
    }
}

namespace {

// One owner's label and melds as laid out for a paint.
struct MeldPlace {
    QRectF label;
    QString text;
    QColor colour;
    std::vector<MeldFrame> frames;
};

} // namespace

double table_melds(QPainter& p, QSizeF canvas, const GameController& c, double top,
                   PaintRecord& rec) {
    const GameSnapshot& doc = c.doc();
    const auto& melds = doc.engine.melds;
    const layout::Regions regions = layout::regions(canvas);
    const QRectF area = regions.melds;
    draw::text(p, QRectF(area.left(), top, area.width(), 30), u8(texts::TABLE_MELDS), 18, P::TEXT,
               Qt::AlignLeft | Qt::AlignVCenter, true);
    const double first_line = top + 36;
    if (melds.empty()) return first_line;
    // Owners: the own seat first, then by ascending seat (no owner, below 0, comes first).
    std::vector<int> owners;
    for (const TableMeld& m : melds)
        if (std::find(owners.begin(), owners.end(), m.owner) == owners.end())
            owners.push_back(m.owner);
    std::sort(owners.begin(), owners.end(), [&](int a, int b) {
        const bool ma = a == doc.my_seat && a >= 0, mb = b == doc.my_seat && b >= 0;
        if (ma != mb) return ma;
        return a < b;
    });
    const double pad = 6, right = area.right();
    // Portrait gives every owner its own lines behind a label column. Landscape flows the
    // owners one after another, each label as wide as its name, and draws the cards smaller
    // while the lines would reach into the hand's room.
    const auto lay = [&](double scale, std::vector<MeldPlace>& places) {
        places.clear();
        const double scw = 0.62 * scale * draw::card_width(canvas), sch = draw::card_height(scw);
        const double line_h = sch + 2 * pad + 8;
        double x = area.left(), y = first_line;
        for (int owner : owners) {
            MeldPlace place;
            place.colour = draw::seat_color(owner < 0 ? -1 : owner);
            place.text = owner < 0              ? u8(texts::SEAT_TABLE)
                         : owner == doc.my_seat ? u8(captions::SEAT_ME)
                                                : doc.seat_name(owner);
            const double label_w =
                regions.landscape ? kit::text_width(place.text, 16 + 4, true) + 14 : 120.0;
            if (regions.landscape && x > area.left()) {
                // The label goes with the first meld onto a new line when both do not fit.
                int n = 0;
                for (const TableMeld& m : melds)
                    if (m.owner == owner) {
                        n = int(m.cards.size());
                        break;
                    }
                if (x + label_w + n * scw + (n - 1) * 4 + 2 * pad > right) {
                    x = area.left();
                    y += line_h;
                }
            }
            place.label = QRectF(x, y, label_w - 8, line_h);
            const double left = x + label_w;
            x = left;
            for (size_t i = 0; i < melds.size(); ++i) {
                if (melds[i].owner != owner) continue;
                const int n = int(melds[i].cards.size());
                const double mw = n * scw + (n - 1) * 4 + 2 * pad;
                if (x > left && x + mw > right) {
                    x = regions.landscape ? area.left() : left;
                    y += line_h;
                }
                place.frames.push_back({QRectF(x, y, mw, sch + 2 * pad), int(i)});
                x += mw + 10;
            }
            places.push_back(std::move(place));
            if (regions.landscape) {
                x += 14;
            } else {
                x = area.left();
                y += line_h;
            }
        }
        return regions.landscape ? y + line_h : y;
    };
    std::vector<MeldPlace> places;
    double scale = 1.0;
    double bottom = lay(scale, places);
    while (regions.landscape && bottom > area.bottom() && scale > 0.5) {
        scale = std::max(0.5, scale - 0.05);
        bottom = lay(scale, places);
    }
    const double scw = 0.62 * scale * draw::card_width(canvas), sch = draw::card_height(scw);
    for (const MeldPlace& place : places) {
        draw::text(p, place.label, place.text, 16, place.colour, Qt::AlignLeft | Qt::AlignVCenter,
                   true);
        for (const MeldFrame& f : place.frames) {
            const auto& cards = melds[size_t(f.meld)].cards;
            const int n = int(cards.size());
            const QColor colour = place.colour;
            // A meld is one picture, by its owner's colour and its cards.
            QString key = QStringLiteral("game-meld:%1:%2:").arg(colour.rgba()).arg(scw);
            for (const CardId& card : cards)
                key += QString::fromStdString(card) + QLatin1Char(' ');
            kit::picture(p, f.rect, 8, key, [&](QPainter& ip, const QRectF& r) {
                QColor fill = colour;
                fill.setAlpha(40);
                draw::round(ip, r, 10, fill, colour, 2);
                for (int k = 0; k < n; ++k)
                    draw::card(ip, QRectF(r.left() + pad + k * (scw + 4), r.top() + pad, scw, sch),
                               cards[size_t(k)]);
            });
            rec.meld_frames.push_back(f);
        }
    }
    return bottom;
}

} // namespace vorta::game::parts
