// The overlays over the table: the thrown-card zoom, the lay-off choice, the confirmation
// dialog, the set result and the final table.
#include "client/app/canvas_geometry.h"
#include "client/common/captions.h"
#include "client/draw/kit.h"
#include "client/draw/palette.h"
#include "client/offline/offline_game.h"
#include "paint_texts.h"
#include "paint_util.h"
#include "painter.h"

#include <QPainter>
#include <algorithm>

namespace vorta {

namespace T = paint_texts;
namespace P = palette;
using kit::felt;
using kit::picture;
using kit::round_outline;
using kit::round_rect;
using kit::text_width;
using kit::txt;
using paint_util::mini_card;
using paint_util::seat_color;
using paint_util::u8;

namespace {

// The width the dialogs take their share of: the canvas's, but no more than a portrait
// canvas's on a landscape one, where rows across the whole width would be hard to follow.
double dialog_base(const OfflineGame& m) {
    // Code that places a dialog still centres it on the full screen width; this value limits the
    // size alone.
    return std::min(m.screen_w, CanvasGeometry::WIDTH);
}

// Darkens the whole canvas, so it has to run before the overlay's own drawing. `alpha` goes from 0
// to 1 and is cut to a whole step: 0.78 gives 198 of 255.
void dim(QPainter& p, const OfflineGame& m, double alpha) {
    p.fillRect(QRectF(0, 0, m.screen_w, m.screen_h), QColor(0, 0, 0, int(alpha * 255)));
}

// A dialog panel centred on the screen, lifted where it would reach into the hand, whose
// cards lie above every overlay and would hide its buttons.
QRectF dialog_box(const OfflineGame& m, double w, double h) {
    double top = (m.screen_h - h) / 2;
    // A `grid_top` of 0 or less means no lifting. With a screen 1900 high, a dialog of 600 and the
    // hand at 1200, the centred box would end at 1250, past the limit of 1188, so its top moves
    // from 650 to 588.
    if (m.grid_top > 0 && top + h > m.grid_top - 12) top = m.grid_top - 12 - h;
    // The minimum of 60 is applied last and so wins over the lift; it keeps the box below the
    // 46-unit top bar.
    return QRectF((m.screen_w - w) / 2, std::max(60.0, top), w, h);
}

void panel(QPainter& p, const QRectF& r) {
    kit::round_rect(p, r, 22, QColor(14, 46, 30), P::GOLD, 3);
}

void button(QPainter& p, const QRectF& r, const QString& text, const QColor& face,
            const QColor& ink) {
    // The key holds both colours and the text, the values the drawing below depends on besides its
    // rectangle. A new input to that drawing belongs in the key too. The text is appended after
    // the arg calls, so a percent sign in it can't be taken for a marker.
    const QString key =
        QStringLiteral("dialog button:%1:%2:").arg(face.rgba()).arg(ink.rgba()) + text;
    // The lambda must place everything relative to `br`, the rectangle it is handed, and not to
    // `r`.
    kit::picture(p, r, 2, key, [&](QPainter& ip, const QRectF& br) {
        kit::round_rect(ip, br, 14, face, QColor(0, 0, 0, 100), 2);
        ip.setPen(Qt::NoPen);
        ip.setBrush(QColor(255, 255, 255, 40));
        ip.drawRoundedRect(QRectF(br.left() + 3, br.top() + 3, br.width() - 6, br.height() * 0.42),
                           11, 11);
        kit::txt(ip, br.adjusted(10, 0, -10, 0), text, 0.46 * br.height(), ink, Qt::AlignCenter,
                 true);
    });
}

} // namespace

void Painter::zoom(QPainter& p, const OfflineGame& m) {
    const double cw = 2 * m.card_w, ch = ih_of(cw);
    // The extra width leaves 80 units on each side of the card. Of the extra height, 54 lie above
    // the card for the name and 66 below it for the time bar.
    const double w = cw + 160, h = ch + 120;
    // Landscape: over the melds, clear of the hand below them.
    const QRectF box = m.regions.landscape ? QRectF(m.regions.melds.center().x() - w / 2,
                                                    std::max(60.0, m.grid_top - 20 - h), w, h)
                                           : QRectF((m.screen_w - w) / 2, 0.32 * m.screen_h, w, h);
    round_rect(p, box, 18, QColor(0, 0, 0, 200), P::GOLD, 2);
    txt(p, QRectF(box.left() + 10, box.top() + 8, box.width() - 20, 40), m.zoom_who, 28, P::GOLD,
        Qt::AlignCenter, true);
    mini_card(p, QRectF(box.center().x() - cw / 2, box.top() + 54, cw, ch), m.zoom_card.get(),
              true);
    // The bar's length follows `zoom_time`: half of ZOOM_SECS fills half of it. The clamp keeps
    // the gold part inside the track when the time runs past either end.
    const double frac = std::clamp(m.zoom_time / OfflineGame::ZOOM_SECS, 0.0, 1.0);
    const QRectF bar(box.left() + 30, box.bottom() - 26, box.width() - 60, 8);
    round_rect(p, bar, 4, QColor(255, 255, 255, 40));
    // At 1 % or less the gold part is skipped, as such a sliver would be too narrow for its
    // rounded corners.
    if (frac > 0.01)
        round_rect(p, QRectF(bar.left(), bar.top(), bar.width() * frac, bar.height()), 4, P::GOLD);
}

// Shows one row for each way to lay off the selected card, with the card already in its place. The
// rows run from top to bottom and record their boxes for the pointer.
void Painter::meld_pick(QPainter& p, const OfflineGame& m, HitRects& hits) {
    dim(p, m, 0.78);
    // Needs a selected card: `selected` is dereferenced without a test, so this overlay may be
    // drawn only while one is set.
    const Card sel = m.selected->data;
    txt(p, QRectF(24, 0.07 * m.screen_h, m.screen_w - 48, 60),
        u8(T::PICK_TITLE).arg(card_text(sel)), 40, P::GOLD, Qt::AlignCenter, true, true);
    const double cw = 0.85 * m.card_w, ch = ih_of(cw), step = 0.96 * cw;
    double y = 0.17 * m.screen_h;
    // Emptied on each paint and refilled with one box per option, so box i belongs to
    // `meld_options[i]`. Skipping an option in the loop would break that match.
    hits.meld_choices.clear();
    for (const MeldChoice& o : m.meld_options) {
        // A copy of the meld's list, so that adding the selected card for the preview leaves the
        // game's meld as it is.
        std::vector<Card> cards;
        int sel_index = 0;
        // A meld index out of range leaves the list empty; the row then shows the selected card
        // alone and still gets its box.
        if (o.meld >= 0 && o.meld < int(m.melds.size())) cards = m.melds[o.meld].cards;
        // "bas" puts the card in front of the meld, any other position at its end. `sel_index`
        // remembers where it went for the green outline.
        if (o.pos == "bas") {
            cards.insert(cards.begin(), sel);
            sel_index = 0;
        } else {
            cards.push_back(sel);
            sel_index = int(cards.size()) - 1;
        }
        const int n = int(cards.size());
        // The first card counts in full and each further one adds a step. With cards 85 wide the
        // step is 81.6, so five cards take 85 + 4 * 81.6 = 411.4.
        double row_w = cw + (n - 1) * step;
        // A long run is squeezed to fit the screen.
        double st = step;
        // Example on a canvas 1000 wide: 13 such cards need 1064.2, more than 920, so the step
        // shrinks to (920 - 85) / 12, about 69.6, and the row becomes exactly 920. The test for n
        // > 1 also guards the division.
        if (row_w > m.screen_w - 80 && n > 1) {
            st = (m.screen_w - 80 - cw) / (n - 1);
            row_w = cw + (n - 1) * st;
        }
        const double x0 = (m.screen_w - row_w) / 2;
        // 14 units wider than the cards on each side; the rows stand 12 units apart.
        const QRectF box(x0 - 14, y - 12, row_w + 28, ch + 58);
        round_rect(p, box, 14, QColor(20, 60, 40, 235), P::GOLD, 2);
        for (int k = 0; k < n; ++k) {
            const QRectF r(x0 + k * st, y, cw, ch);
            mini_card(p, r, cards[k].get(), true);
            if (k == sel_index) round_outline(p, r.adjusted(-3, -3, 3, 3), 10, P::OK_GREEN, 4);
        }
        txt(p, QRectF(box.left(), y + ch + 8, box.width(), 32),
            u8(o.pos == "bas" ? T::PICK_FRONT : T::PICK_BACK), 26, P::TEXT, Qt::AlignCenter, true);
        // The stored box includes the caption below the cards, so a press there counts for the row
        // as well.
        hits.meld_choices.push_back(box);
        y += ch + 70;
    }
    // Below the last row, clear of the hand, whose cards stay on top.
    const double cancel_y = std::min(y, m.grid_top - 60);
    txt(p, QRectF(24, cancel_y, m.screen_w - 48, 44), u8(T::PICK_CANCEL), 28, P::TEXT,
        Qt::AlignCenter, false, true);
}

// Draws the question for the pending action, either with the groups about to be laid down or,
// without groups, with two plain lines. The panel's height is settled first because its place
// depends on it.
void Painter::confirm(QPainter& p, const OfflineGame& m, HitRects& hits) {
    dim(p, m, 0.84);
    const double cw = 0.72 * m.card_w, ch = ih_of(cw), step = 0.95 * cw;
    const auto& groups = m.confirm_groups;
    // Each group takes its card height plus 30. The fixed 250 cover the title above the rows and
    // the texts and buttons below them, leaving 26 units between the last card and the summary.
    const double h = groups.empty() ? 290 : 250 + groups.size() * (ch + 30);
    const double w = 0.9 * dialog_base(m);
    const QRectF box = dialog_box(m, w, h);
    panel(p, box);
    txt(p, QRectF(box.left() + 20, box.top() + 16, box.width() - 40, 50), m.confirm_title, 36,
        P::GOLD, Qt::AlignCenter, true);
    double y = box.top() + 76;
    int points = 0;
    for (const ConfirmGroup& g : groups) {
        const double gx = box.left() + 30;
        for (size_t k = 0; k < g.cards.size(); ++k)
            mini_card(p, QRectF(gx + k * step, y, cw, ch), g.cards[k].get(), true);
        // The label starts 20 units after the last card: three cards 72 wide with a step of 68.4
        // end at 208.8, so it begins at 228.8 from the row's start. The size test matters because
        // `size() - 1` on an empty list would wrap to a huge unsigned number.
        const double text_x = gx + (g.cards.size() ? (g.cards.size() - 1) * step + cw : 0) + 20;
        txt(p, QRectF(text_x, y, box.right() - 24 - text_x, ch),
            u8(T::CONFIRM_GROUP).arg(QString::fromStdString(g.type)).arg(g.points), 26, P::TEXT,
            Qt::AlignLeft | Qt::AlignVCenter, true);
        points += g.points;
        y += ch + 30;
    }
    QString summary;
    if (!groups.empty()) {
        // What stays in the hand once the valid groups are laid down: 20 cards with 14 in groups
        // leave 6.
        const int left = m.hand_count() - m.cards_in_valid_groups();
        // Going double is summed up in pairs and pers, so the points added up above are used only
        // in the other branch.
        if (m.going_double) {
            const PairPerCount count = m.count_pairs_pers();
            summary = u8(T::CONFIRM_SUM_DOUBLE).arg(count.pairs).arg(count.pers).arg(left);
        } else {
            summary = u8(T::CONFIRM_SUM).arg(points).arg(left);
        }
    } else {
        summary = m.confirm_line1;
    }
    // From the bottom up: the buttons, line 2 above them, the summary above that.
    const double bw = 0.38 * w, bh = 72;
    // The buttons' top is 92 units above the panel's bottom, and both text lines are measured
    // upward from it, so a change to `bh` moves them along.
    const double by = box.bottom() - bh - 20;
    txt(p, QRectF(box.left() + 20, by - 86, box.width() - 40, 38), summary, 26, P::TEXT,
        Qt::AlignCenter, true);
    txt(p, QRectF(box.left() + 20, by - 46, box.width() - 40, 38), m.confirm_line2, 26, P::ORANGE,
        Qt::AlignCenter, true);
    // The two buttons mirror each other around the panel's centre with 28 units between them, yes
    // on the left.
    hits.confirm_yes = QRectF(box.center().x() - bw - 14, by, bw, bh);
    hits.confirm_no = QRectF(box.center().x() + 14, by, bw, bh);
    // The action's name picks the caption of the yes button: "open" and "devam" share one, "joker"
    // has its own, and any other action gets the general one.
    const QString& a = m.confirm_action;
    const char* yes = (a == QStringLiteral("open") || a == QStringLiteral("devam"))
                          ? captions::YES_OPEN
                      : a == QStringLiteral("joker") ? T::CONFIRM_YES_TAKE
                                                     : T::CONFIRM_YES;
    button(p, hits.confirm_yes, u8(yes), P::GREEN_FACE, P::TEXT);
    button(p, hits.confirm_no, u8(captions::CANCEL), P::RED_FACE, P::TEXT);
}

void Painter::result(QPainter& p, const OfflineGame& m, HitRects& hits) {
    dim(p, m, 0.78);
    const double w = 0.86 * dialog_base(m);
    // Four rows give 130 + 4 * 74 = 426. Rows start 64 units down, which leaves 66 below them: 56
    // for the button and 10 under it.
    const double h = 130 + 74 * double(m.last_result.size());
    const QRectF box = dialog_box(m, w, h);
    panel(p, box);
    // 130 units hold the title and the button; each row gets 74.
    txt(p, QRectF(box.left() + 20, box.top() + 10, box.width() - 40, 50),
        u8(T::RESULT_TITLE).arg(m.current_set).arg(m.set_count), 38, P::GOLD, Qt::AlignCenter,
        true);
    double y = box.top() + 64;
    for (const ResultRow& row : m.last_result) {
        const QRectF r(box.left() + 20, y, box.width() - 40, 66);
        const QColor sc = seat_color(row.player);
        if (row.player == 0)
            round_rect(p, r, 12, QColor(30, 120, 60, 200), sc, 2.5);
        else
            round_rect(p, r, 12, QColor(0, 0, 0, 80));
        // The right part is split in two: the penalty fills the first 120 units, and after a gap
        // of 10 the total gets 116, ending 14 from the edge. The name and detail keep to the width
        // left of it.
        const double right_w = 260;
        txt(p, QRectF(r.left() + 16, r.top() + 4, r.width() - right_w - 16, 32), row.name, 28, sc,
            Qt::AlignLeft | Qt::AlignVCenter, true);
        txt(p, QRectF(r.left() + 16, r.top() + 36, r.width() - right_w - 16, 26), row.detail, 20,
            P::TEXT_DIM, Qt::AlignLeft | Qt::AlignVCenter);
        // A penalty above zero is red; zero or less is green.
        txt(p, QRectF(r.right() - right_w, r.top(), 120, r.height()),
            u8(T::RESULT_PENALTY).arg(row.penalty), 30, row.penalty > 0 ? P::RED : P::OK_GREEN,
            Qt::AlignRight | Qt::AlignVCenter, true);
        txt(p, QRectF(r.right() - 130, r.top(), 116, r.height()),
            u8(T::RESULT_TOTAL).arg(row.total), 30, P::TEXT, Qt::AlignRight | Qt::AlignVCenter,
            true);
        y += 74;
    }
    const double bw = w / 2, bh = 56;
    // The same button closes every set; its caption alone tells whether another set follows. After
    // set 5 of 5 it announces the results.
    hits.result_btn = QRectF(box.center().x() - bw / 2, box.bottom() - bh - 10, bw, bh);
    button(p, hits.result_btn, u8(m.current_set < m.set_count ? T::RESULT_NEXT : T::RESULT_LAST),
           P::GOLD, P::TEXT_DARK);
}

void Painter::final_table(QPainter& p, const OfflineGame& m, HitRects& hits) {
    dim(p, m, 0.88);
    // One copy of the ranking serves both the winner's line and the rows, so they can't disagree.
    // If it is empty, the title and the button are still drawn.
    const auto order = m.final_order();
    const double w = 0.86 * dialog_base(m);
    const double h = 210 + 76 * double(order.size());
    const QRectF box = dialog_box(m, w, h);
    panel(p, box);
    // 210 units hold the three head lines and the button; each row gets 76.
    txt(p, QRectF(box.left() + 20, box.top() + 8, box.width() - 40, 56), u8(T::FINAL_TITLE), 46,
        P::GOLD, Qt::AlignCenter, true, true);
    if (!order.empty()) {
        // The first entry is named as the winner, so `final_order` has to deliver the best place
        // first.
        const RankRow& win = order.front();
        const QString lead = u8(T::FINAL_WINNER);
        const QRectF line(box.left() + 20, box.top() + 64, box.width() - 40, 40);
        // "KAZANAN: " in the panel's ink, the name in the winner's colour, as one centred line.
        txt(p, line.adjusted(0, 0, -line.width() / 2, 0), lead, 32, P::TEXT,
            Qt::AlignRight | Qt::AlignVCenter, true);
        txt(p, line.adjusted(line.width() / 2, 0, 0, 0), win.name, 32, seat_color(win.player),
            Qt::AlignLeft | Qt::AlignVCenter, true);
        txt(p, QRectF(box.left() + 20, box.top() + 104, box.width() - 40, 34),
            u8(T::FINAL_SUMMARY).arg(win.total).arg(m.set_count), 26, P::TEXT_DIM, Qt::AlignCenter);
    }
    double y = box.top() + 146;
    for (const RankRow& row : order) {
        const QRectF r(box.left() + 20, y, box.width() - 40, 66);
        const QColor sc = seat_color(row.player);
        // The highlight goes by rank, not by position, so players sharing rank 1 would all get it.
        const bool first = row.rank == 1;
        if (first)
            round_rect(p, r, 12, QColor(30, 120, 60, 200), sc, 2.5);
        else
            round_rect(p, r, 12, QColor(0, 0, 0, 80));
        const QRectF badge_box(r.left() + 10, r.top() + 8, 50, 50);
        round_rect(p, badge_box, 8, first ? P::GOLD : QColor(255, 255, 255, 40));
        txt(p, badge_box, QString::number(row.rank), 28, first ? P::TEXT_DARK : P::TEXT,
            Qt::AlignCenter, true);
        // The name leaves out 76 units on the left for the rank badge and its gap, and 180 on the
        // right for the total.
        txt(p, QRectF(r.left() + 76, r.top(), r.width() - 76 - 180, r.height()), row.name, 30, sc,
            Qt::AlignLeft | Qt::AlignVCenter, true);
        txt(p, QRectF(r.right() - 180, r.top(), 164, r.height()), QString::number(row.total), 32,
            first ? P::OK_GREEN : P::TEXT, Qt::AlignRight | Qt::AlignVCenter, true);
        y += 76;
    }
    // Rows begin at 146 of the fixed 210 units, so 64 remain below them: 54 for the button and 10
    // under it.
    const double bw = 0.56 * w, bh = 54;
    hits.final_btn = QRectF(box.center().x() - bw / 2, box.bottom() - bh - 10, bw, bh);
    button(p, hits.final_btn, u8(T::FINAL_NEW), P::GREEN_FACE, P::TEXT);
}

} // namespace vorta
