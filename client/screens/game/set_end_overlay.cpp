/*
 * Draws the box shown at the end of a set: the reason, the countdown, the shuffle's check, the
 * scores and the cards left in the hands. A tracker, told of each new state and each press,
 * decides whether the box is up and supplies the result to show, while names and hands come from
 * the current document. The countdown follows the clock and is drawn by a call of its own, apart
 * from the rest. Both calls take their measures from one function, so the countdown falls into the
 * gap left for it.
 */
#include "set_end_overlay.h"

#include "client/common/utf8.h"
#include "client/draw/palette.h"
#include "game_controller.h"
#include "game_paint.h"
#include "game_palette.h"
#include "game_texts.h"
#include "overlay_frame.h"

#include <QPainter>
#include <algorithm>

namespace vorta::game {
namespace {

constexpr double SCORE_ROW = 86;
// The line of the shuffle's check, between the countdown and the scores.
constexpr double SHUFFLE_ROW = 34;
// A card is 48.28 high, so the hands follow each other at 74.28.
constexpr double HAND_CARD_W = 34, HAND_CARD_H = HAND_CARD_W * 1.42, HAND_ROW = HAND_CARD_H + 26;

void score_rows(QPainter& p, const QRectF& inner, double y, const GameSnapshot& doc,
                const SetResultDoc& r) {
    for (const ScoreRow& row : r.scores) {
        // The test for a negative seat keeps a row without a seat from matching a result whose
        // winner_seat is negative too.
        const bool winner = row.seat >= 0 && row.seat == r.winner_seat;
        draw::text(p, QRectF(inner.left(), y, inner.width() * 0.45, 40), named_seat(doc, row.seat),
                   24, winner ? colors::VALID : palette::TEXT, Qt::AlignLeft | Qt::AlignVCenter,
                   true);
        // A score below zero gets the same colour as the winner's name; zero does not.
        draw::text(p, QRectF(inner.left() + inner.width() * 0.45, y, inner.width() * 0.2, 40),
                   signed_score(row.score), 26,
                   row.score < 0 ? colors::VALID : palette::GOLD_BRIGHT,
                   Qt::AlignRight | Qt::AlignVCenter, true);
        draw::text(p, QRectF(inner.left() + inner.width() * 0.68, y, inner.width() * 0.32, 40),
                   u8(texts::SET_TOTAL).arg(cumulative_of(r, row.seat)), 20, palette::TEXT_DIM,
                   Qt::AlignRight | Qt::AlignVCenter);
        // The row keeps its height of 86 without a breakdown, because the caller finds the start
        // of the hands from the number of rows alone.
        const QString parts = breakdown_line(row.breakdown);
        if (!parts.isEmpty())
            draw::text(p, QRectF(inner.left() + 12, y + 42, inner.width() - 12, 30), parts, 15,
                       palette::TEXT_DIM, Qt::AlignLeft | Qt::AlignVCenter);
        y += SCORE_ROW;
    }
}

void hands_left(QPainter& p, const QRectF& box, const QRectF& inner, double y,
                const GameSnapshot& doc, const std::vector<SetEndHand>& hands) {
    draw::text(p, QRectF(inner.left(), y, inner.width(), 34), u8(texts::HANDS_LEFT), 20,
               palette::GOLD, Qt::AlignLeft | Qt::AlignVCenter, true);
    y += 40;
    const double name_w = 170;
    for (const SetEndHand& h : hands) {
        const QRectF row(inner.left(), y, inner.width(), HAND_CARD_H);
        draw::text(p, QRectF(row.left(), row.top(), name_w - 10, row.height()),
                   named_seat(doc, h.seat), 18, draw::seat_color(h.seat),
                   Qt::AlignLeft | Qt::AlignVCenter, true);
        if (h.hand.empty()) {
            draw::text(
                p, QRectF(row.left() + name_w, row.top(), row.width() - name_w, row.height()),
                u8(texts::HAND_EMPTY), 18, palette::TEXT_DIM, Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            double x = row.left() + name_w;
            for (const CardId& card : h.hand) {
                // In a box 760 wide the cards start at 200 and follow at 37, so 14 fit before the
                // limit at 740; a fifteenth would end at 752 and is left out.
                if (x + HAND_CARD_W > box.right() - 20) break;
                draw::card(p, QRectF(x, row.top(), HAND_CARD_W, HAND_CARD_H), card);
                x += HAND_CARD_W + 3;
            }
        }
        y += HAND_ROW;
    }
}

} // namespace

namespace {

// Four scores and three hands ask for 300 + 34 + 344 + 222.84 + 40 = 940.84, limited by the canvas
// height less 24. Whoever draws into the box must pass the same number of hands, or the top edge,
// and all that is placed from it, shifts.
QRectF box_of(QSizeF canvas, const SetResultDoc& r, size_t hands) {
    const double bw = std::min(canvas.width() - 40, 760.0);
    const double bh = std::min(300 + SHUFFLE_ROW + double(r.scores.size()) * SCORE_ROW +
                                   double(hands) * HAND_ROW + 40,
                               canvas.height() - 24);
    return {canvas.width() / 2 - bw / 2, canvas.height() / 2 - bh / 2, bw, bh};
}

// The static empty list lets a reference be returned when the document has no hands, so callers
// treat missing and empty alike.
const std::vector<SetEndHand>& hands_of(const EngineDoc& e) {
    static const std::vector<SetEndHand> none;
    return e.set_end_hands ? *e.set_end_hands : none;
}

} // namespace

QColor shuffle_colour(const ShuffleLine& line) {
    switch (line.kind) {
    case ShuffleLine::Kind::Verified:
        return colors::VALID;
    case ShuffleLine::Kind::Failed:
        return palette::RED;
    // Every other kind lands here, None included, but paint_set_end draws no line for None.
    default:
        return palette::ORANGE;
    }
}

void paint_set_end_countdown(QPainter& p, QSizeF canvas, const GameSnapshot& doc,
                             const SetResultDoc& r, qint64 unix_ms) {
    const int left = next_set_seconds(doc.engine, unix_ms);
    // A negative number means there is no countdown to show; 0 is still drawn.
    if (left < 0) return;
    const QRectF box = box_of(canvas, r, hands_of(doc.engine).size());
    // From 140 to 176 below the top: under the reason, which ends at 130, and above the shuffle
    // line, which starts at 182.
    draw::text(p, QRectF(box.left() + 30, box.top() + 140, box.width() - 60, 36),
               u8(texts::NEXT_SET_IN).arg(left), 20,
               left <= COUNTDOWN_URGENT_S ? palette::YELLOW : palette::TEXT_DIM, Qt::AlignCenter);
}

void paint_set_end(QPainter& p, QSizeF canvas, const GameSnapshot& doc, const SetResultDoc& r) {
    const std::vector<SetEndHand>& hands = hands_of(doc.engine);
    const QRectF shape = box_of(canvas, r, hands.size());
    const QRectF box = frame::centred_box(p, canvas, shape.width(), shape.height(), palette::GOLD);
    const QRectF inner = box.adjusted(30, 0, -30, 0);
    draw::text(p, QRectF(inner.left(), box.top() + 22, inner.width(), 56),
               u8(texts::SET_ENDED).arg(r.set_no), 36, palette::GOLD, Qt::AlignCenter, true);
    draw::text(p, QRectF(inner.left(), box.top() + 90, inner.width(), 40), set_end_reason(doc, r),
               22, palette::TEXT, Qt::AlignCenter, true);
    const ShuffleLine shuffle = shuffle_line(doc, r.set_no);
    if (shuffle.kind != ShuffleLine::Kind::None)
        draw::text(p, QRectF(inner.left(), box.top() + 182, inner.width(), 32), shuffle.text, 19,
                   shuffle_colour(shuffle), Qt::AlignCenter, true);
    // The place of the shuffle line is kept even when there is none, so the scores do not move;
    // they start at 234.
    const double rows_top = box.top() + 200 + SHUFFLE_ROW;
    score_rows(p, inner, rows_top, doc, r);
    // Without any hands the title over them is left out as well.
    if (!hands.empty())
        hands_left(p, box, inner, rows_top + double(r.scores.size()) * SCORE_ROW + 10, doc, hands);
}

// The tracker is given the state that is already there when the overlay is made, and on_state
// brings it the later ones.
SetEndOverlay::SetEndOverlay(GameController& c) : _c(c), _tracker(c.doc().engine) {}

bool SetEndOverlay::shown() const {
    return _tracker.shown() && frame::table_view_shown(_c);
}

bool SetEndOverlay::press(QPointF, const PaintRecord&) {
    // The tracker gets the current state with the press and decides what it means; the generation
    // goes up because the press may change what is to be shown.
    _tracker.press(_c.doc().engine);
    ++_generation;
    return true; // the pop-up has no buttons: every press ends here
}

void SetEndOverlay::paint(QPainter& p, QSizeF canvas, const GameController& c, PaintRecord&) const {
    paint_set_end(p, canvas, c.doc(), _tracker.data());
}

void SetEndOverlay::paint_cover_live(QPainter& p, QSizeF canvas, const GameController& c) const {
    // Uses the tracker's result, as paint does, so the countdown and the box are measured from the
    // same scores.
    paint_set_end_countdown(p, canvas, c.doc(), _tracker.data(), c.unix_ms());
}

void SetEndOverlay::on_state() {
    // The tracker is brought up to date first; the new generation then stands for the new state.
    _tracker.on_state(_c.doc().engine);
    ++_generation;
}

} // namespace vorta::game
