// The table screen: header, rivals, status lines, zones, table melds, hand marks, timer
// and action buttons.
#include "client/common/captions.h"
#include "client/draw/kit.h"
#include "client/draw/palette.h"
#include "client/offline/offline_game.h"
#include "paint_texts.h"
#include "paint_util.h"
#include "painter.h"
#include "rules/core/turn.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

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

// A null card gives an empty string, so callers can pass it straight into a text without a check
// of their own.
QString card_str(const Card& c) {
    return c ? card_text(c) : QString();
}

// Vertical bands of the upper table, in canvas units.
constexpr double RIVALS_Y = 104, RIVALS_H = 80;
// Each band starts a few units below the end of the one above: rivals end at 184, messages run
// from 190 to 224, status from 230 to 280, groups from 286 to 312 and the hint from 316 to 348.
// Making one taller means moving those under it.
constexpr double MESSAGE_Y = 190, MESSAGE_H = 34;
constexpr double STATUS_Y = 230, STATUS_H = 50;
constexpr double GROUPS_Y = 286, GROUPS_H = 26;
constexpr double HINT_Y = 316, HINT_H = 32;

// The turn timer's bar lies 24 units above the buttons (in landscape, above the grid beside
// them), with its count in the band above it.
constexpr double TIMER_GAP = 24, TIMER_H = 12, TIMER_COUNT_H = 30;
// Gives the upper edge of the timer bar. With the first button's top at 1000 it is 1000 - 24 - 12
// = 964, so the bar ends at 976. Without buttons the grid's top is used instead, and that test
// also keeps front() from being called on an empty list. The melds and the draw hint measure their
// lower limit from here too.
double timer_top(const OfflineGame& m) {
    const bool over_grid = m.buttons.empty() || m.regions.landscape;
    return (over_grid ? m.grid_top : m.buttons.front().rect.top()) - TIMER_GAP - TIMER_H;
}

// How far a crowded table may shrink its meld cards: half their usual size.
constexpr double MIN_MELD_SCALE = 0.5;

} // namespace

// Paints from back to front, so the order of the calls decides what covers what: table first, then
// hand marks, timer and buttons, and the overlays last. Several steps also fill `hits`, which the
// pointer code reads to find what was pressed.
void Painter::table(QPainter& p, const OfflineGame& m, HitRects& hits) {
    felt(p, m.screen_w, m.screen_h);
    header(p, m);
    last_opener(p, m);
    sound_button(p, m, hits);
    badge(p, m);
    rivals(p, m);
    message_line(p, m);
    status_panel(p, m);
    group_line(p, m);
    hint_line(p, m);
    double_tag(p, m);
    zones(p, m);
    // The melds must be laid out before the draw hint, which is placed below their lower edge.
    const double melds_bottom = table_melds(p, m, hits);
    draw_hint_box(p, m, melds_bottom);
    // Under the final table the hand's cards are hidden, and so are their marks.
    if (!m.show_final) hand(p, m);
    timer_bar(p, m);
    buttons(p, m);
    if (m.zoom_card) zoom(p, m);
    if (m.show_meld_pick && m.selected) meld_pick(p, m, hits);
    if (m.show_confirm) confirm(p, m, hits);
    if (m.show_result) result(p, m, hits);
    if (m.show_final) final_table(p, m, hits);
}

// Splits the width less two margins of 24 into three equal columns. At a width of 1080 each is 344
// wide and they start at 24, 368 and 712. The texts stop 2 units short of the band's height to
// stay centred above the gold line.
void Painter::header(QPainter& p, const OfflineGame& m) {
    const double w = m.screen_w;
    p.fillRect(QRectF(0, 0, w, BAND_H), QColor(0, 0, 0, 120));
    p.fillRect(QRectF(0, BAND_H - 2, w, 2), P::GOLD);
    const double third = (w - 48) / 3;
    txt(p, QRectF(24, 0, third, BAND_H - 2), u8(T::BARRIER).arg(m.open_barrier), 24, P::GOLD,
        Qt::AlignLeft | Qt::AlignVCenter, true);
    txt(p, QRectF(24 + third, 0, third, BAND_H - 2), u8(T::DOUBLE_NEED).arg(m.need_pairs()), 24,
        P::TEXT, Qt::AlignCenter, true);
    txt(p, QRectF(24 + 2 * third, 0, third, BAND_H - 2), u8(m.escalating ? T::KDV_ON : T::KDV_OFF),
        24, m.escalating ? P::OK_GREEN : P::TEXT_DIM, Qt::AlignRight | Qt::AlignVCenter, true);
}

// The 42 % of the width used here is repeated in badge(), which starts 10 units after it; change
// both together.
void Painter::last_opener(QPainter& p, const OfflineGame& m) {
    if (m.last_opener.isEmpty()) return;
    txt(p, QRectF(24, TOP_ROW_Y, m.screen_w * 0.42, 44), u8(T::LAST_OPENER) + m.last_opener, 22,
        P::TEXT, Qt::AlignLeft | Qt::AlignVCenter, false, true);
}

// Stores the square it draws in `hits`, so the pressed area and the visible button are the same
// rectangle.
void Painter::sound_button(QPainter& p, const OfflineGame& m, HitRects& hits) {
    const double s = 44;
    hits.sound_btn = QRectF(m.screen_w - s - 12, TOP_ROW_Y, s, s);
    round_rect(p, hits.sound_btn, 10, m.sound_on ? P::GREEN_FACE : P::RED_FACE,
               QColor(255, 255, 255, 90), 2);
    txt(p, hits.sound_btn, u8(m.sound_on ? T::SOUND_ON : T::SOUND_OFF), 26, P::TEXT,
        Qt::AlignCenter, true);
}

// Shows the state of a declared indicator, nothing before that. The first matching case wins:
// done, then taken, then a hand not going double, then a known indicator card, then the plain
// text.
void Painter::badge(QPainter& p, const OfflineGame& m) {
    if (!m.indicator_declared) return;
    QString text;
    QColor color = P::TEXT;
    if (m.indicator_done) {
        text = u8(T::BADGE_DONE);
        color = P::GREY;
    } else if (m.indicator_taken) {
        // The original card is named when there is one, otherwise the current indicator.
        text = u8(T::BADGE_TAKEN).arg(card_str(m.indicator_orig ? m.indicator_orig : m.indicator));
        color = P::OK_GREEN;
    } else if (!m.going_double) {
        text = u8(T::BADGE_NEED_DOUBLE);
        color = P::TEXT_DIM;
    } else if (m.indicator) {
        text = u8(T::BADGE_WITH_CARD).arg(card_str(m.indicator));
        color = P::GOLD;
    } else {
        text = u8(T::BADGE_PLAIN);
    }
    // Left of the sound and logout buttons, right of the "Son açan" line.
    const double right = m.screen_w - 12 - 44 - 10 - 108 - 10;
    // The right edge keeps 12 + 44 + 10 + 108 + 10 = 184 units free. At a width of 1080 it lies at
    // 896; with a last opener the box starts at 487.6 and is 408.4 wide, without one it starts at
    // 24 and is 872 wide. The width never falls below 120.
    const double left = m.last_opener.isEmpty() ? 24 : 24 + m.screen_w * 0.42 + 10;
    const QRectF box(left, TOP_ROW_Y, std::max(120.0, right - left), 44);
    round_rect(p, box, 10, P::PANEL, color, 2);
    txt(p, box.adjusted(10, 0, -10, 0), text, 20, color, Qt::AlignCenter, true);
}

// Draws up to three rivals in equal columns, each box inset by 5 on both sides. At a width of 1080
// a column is 344 wide and the boxes are 334 wide, starting at 29, 373 and 717.
void Painter::rivals(QPainter& p, const OfflineGame& m) {
    const double col = (m.screen_w - 48) / 3;
    for (size_t i = 0; i < m.opponents.size() && i < 3; ++i) {
        const BotRecord& bot = m.opponents[i];
        // Seat 0 is the player at this screen, so the rival at index i sits at seat i + 1. Scores
        // and the current turn are indexed by seat, not by position in `opponents`.
        const int seat = int(i) + 1;
        const QRectF box(24 + i * col + 5, RIVALS_Y, col - 10, RIVALS_H);
        const QColor sc = seat_color(seat);
        const bool turn = m.current == seat && !m.set_over;
        round_rect(p, box, 12, turn ? QColor(30, 130, 70, 220) : P::PANEL, sc, turn ? 4 : 1.5);
        txt(p, QRectF(box.left() + 12, box.top() + 6, box.width() - 24, 34), bot.name, 26, sc,
            Qt::AlignLeft | Qt::AlignVCenter, true);
        // A score list too short for this seat shows 0 instead of being read past its end.
        const int score = seat < int(m.scores.size()) ? m.scores[seat] : 0;
        QString line = u8(T::RIVAL_LINE).arg(bot.hand.size()).arg(score);
        if (bot.opened) line += u8(T::RIVAL_OPENED);
        txt(p, QRectF(box.left() + 12, box.top() + 42, box.width() - 24, 30), line, 22, P::TEXT,
            Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void Painter::message_line(QPainter& p, const OfflineGame& m) {
    txt(p, QRectF(24, MESSAGE_Y, m.screen_w - 48, MESSAGE_H), m.message, 26, P::TEXT,
        Qt::AlignLeft | Qt::AlignVCenter, true, true);
}

// Leaves 250 units free at the right for double_tag(), whether or not the tag is shown, so the
// panel keeps its width when the player goes double.
void Painter::status_panel(QPainter& p, const OfflineGame& m) {
    const QRectF box(24, STATUS_Y, m.screen_w - 250, STATUS_H);
    const bool reaches = rules_core::reaches_barrier(m.hand_total, m.open_barrier);
    const QColor border = reaches ? P::OK_GREEN : P::PANEL_BORDER;
    // The border follows the present hand total alone, while the text also stays green once the
    // hand has opened, even if the remaining cards no longer reach the barrier.
    const QColor ink = (reaches || m.has_opened) ? P::OK_GREEN : P::TEXT;
    round_rect(p, box, 10, P::PANEL, border, 2);
    QString text;
    if (m.going_double) {
        text = u8(T::STATUS_DOUBLE)
                   .arg(m.current_set)
                   .arg(m.set_count)
                   .arg(QString::fromStdString(m.double_desc()));
    } else {
        // Having opened takes precedence over the total, which only matters before opening.
        const char* state =
            m.has_opened ? T::STATE_OPENED : (reaches ? T::STATE_CAN_OPEN : T::STATE_SHORT);
        // Each arg() fills the lowest numbered marker left, so these calls must keep the order of
        // the markers in the text. The player's own score is read without a size check, so
        // `scores` must hold at least one entry here.
        text = u8(T::STATUS)
                   .arg(m.current_set)
                   .arg(m.set_count)
                   .arg(m.hand_total)
                   .arg(m.open_barrier)
                   .arg(u8(state))
                   .arg(m.scores[0]);
    }
    txt(p, box.adjusted(14, 0, -14, 0), text, 24, ink, Qt::AlignLeft | Qt::AlignVCenter, true);
}

void Painter::group_line(QPainter& p, const OfflineGame& m) {
    txt(p, QRectF(24, GROUPS_Y, m.screen_w - 48, GROUPS_H), m.group_debug(), 18, P::PALE_BLUE,
        Qt::AlignLeft | Qt::AlignVCenter);
}

// Picks one hint by priority; the first matching case wins and with no match the line stays empty.
// A selected card that may not be thrown therefore outranks the indicator hints, and those outrank
// the taken discard and the count of meldable cards.
void Painter::hint_line(QPainter& p, const OfflineGame& m) {
    QString text;
    QColor color = P::GOLD_BRIGHT;
    const Card sel = m.selected ? m.selected->data : nullptr;
    // Throwing is judged only after the draw; before it the same selection falls through to the
    // later hints.
    if (sel && m.has_drawn && !m.throwable(sel)) {
        text = u8(T::HINT_NO_THROW).arg(card_str(sel));
        color = P::RED;
    } else if (m.indicator_taken && !m.has_opened) {
        text = u8(T::HINT_IND_TAKEN);
    } else if (m.indicator_declared && !m.indicator_taken && !m.indicator_done && !m.has_opened &&
               !m.going_double) {
        text = u8(T::HINT_IND_GO_DOUBLE);
    } else if (m.indicator_declared && !m.indicator_taken && !m.indicator_done && m.going_double &&
               m.has_drawn && !m.has_opened) {
        // This step needs a drawn card. Until then a hand going double falls through to the cases
        // below.
        text = u8(T::HINT_IND_PICK);
    } else if (m.ak_card) {
        text = u8(T::HINT_AK).arg(card_str(m.ak_card));
        color = P::ORANGE;
    } else if (m.has_drawn && m.meldable_count() > 0) {
        text = u8(T::HINT_MELDABLE).arg(m.meldable_count());
        color = P::TURQUOISE;
    } else if (m.going_double && m.has_opened) {
        text = u8(T::HINT_DOUBLE_OPENED);
        color = P::PURPLE;
    }
    txt(p, QRectF(24, HINT_Y, m.screen_w - 48, HINT_H), text, 23, color,
        Qt::AlignLeft | Qt::AlignVCenter, true, true);
}

void Painter::double_tag(QPainter& p, const OfflineGame& m) {
    if (!m.going_double) return;
    // Fills the space status_panel() leaves. At a width of 1080 the panel ends at 854 and this box
    // runs from 866 to 1056, which leaves gaps of 12 and 24.
    const QRectF box(m.screen_w - 250 + 24 + 12, STATUS_Y, 250 - 24 - 12 - 24, STATUS_H);
    round_rect(p, box, 10, P::PURPLE_FACE, P::PURPLE, 2);
    txt(p, box, u8(T::DOUBLE_TAG), 26, P::TEXT, Qt::AlignCenter, true);
}

// Measures both piles before drawing anything, because the deck's label depends on the height of
// the discard pile and the other way round. Then it draws the indicator, the deck and the discard
// pile, each as shadow, cards and label.
void Painter::zones(QPainter& p, const OfflineGame& m) {
    auto shadow = [&](const QRectF& r) {
        round_rect(p, r.adjusted(-8, -8, 8, 8), 14, QColor(0, 0, 0, 50));
    };
    // Label size follows the zone's height, so the labels scale with the cards.
    const double label_px = 0.18 * m.zone_h;
    // Neighbouring zones lie 1.7 zone widths apart; each label keeps to its own share of that
    // less a clear 24 units, so that two labels never run into each other.
    const double label_w = 1.7 * m.zone_w - 24;
    // A label standing with its lower edge at `bottom`, centred over the zone.
    auto label = [&](const QRectF& zone, double bottom, const QString& text, const QColor& color,
                     double px) {
        txt(p,
            QRectF(zone.center().x() - label_w / 2, bottom - label_px * 1.3, label_w,
                   label_px * 1.3),
            text, px, color, Qt::AlignHCenter | Qt::AlignBottom, true, true);
    };
    // The deck and the discard pile stack their cards a few units upward; both labels stand
    // on one line above the taller of the two, in one size that fits them both.
    const int deck_n = int(m.deck.size()), n = int(m.discard.size());
    const QString deck_text = u8(T::ZONE_DECK).arg(deck_n);
    const QString discard_text = u8(T::ZONE_DISCARD).arg(n);
    // Both texts shrink together, one pixel at a time, until the wider one fits; the size stops at
    // 1 even if it still does not. The indicator's label takes no part in this.
    int piles_px = int(std::lround(label_px));
    while (piles_px > 1 && std::max(text_width(deck_text, piles_px, true),
                                    text_width(discard_text, piles_px, true)) > label_w)
        --piles_px;
    // One back stands for 12 cards, between 1 and 8 of them: 5 cards show 1, 50 show 4 and 100
    // show 8. An empty deck shows none.
    const int deck_backs = deck_n ? std::clamp(deck_n / 12, 1, 8) : 0;
    // Counts the backs under the face-up top card: 1 card gives 0, 4 cards give 3, and 6 or more
    // give 5.
    const int discard_backs = n ? std::min(n, 6) - 1 : 0;
    // These offsets must match the drawing loops below. Eight backs raise the deck by 3 * 7 = 21
    // units, five backs raise the discard's top card by 2 * 5 = 10. The inner max keeps an empty
    // deck, with 0 backs, from counting as one step below its zone.
    const double piles_top = std::min(m.zone_dk.top() - 3.0 * std::max(0, deck_backs - 1),
                                      m.zone_ak.top() - 2.0 * discard_backs);
    const double piles_label_bottom = piles_top - 0.2 * label_px;

    // indicator
    const QRectF ind = m.zone_ind;
    shadow(ind);
    if (m.indicator) mini_card(p, ind, m.indicator.get(), true);
    // A finished indicator gets no outline; otherwise green for taken wins over gold for declared.
    if (!m.indicator_done) {
        if (m.indicator_taken)
            round_outline(p, ind.adjusted(-4, -4, 4, 4), 8, P::OK_GREEN, 4);
        else if (m.indicator_declared)
            round_outline(p, ind.adjusted(-4, -4, 4, 4), 8, P::GOLD, 4);
    }
    // Tests the flags in the same order as the outline, since an indicator that is done or taken
    // may still be flagged as declared.
    const char* ind_label = m.indicator_done       ? T::ZONE_IND_DONE
                            : m.indicator_taken    ? T::ZONE_IND_TAKEN
                            : m.indicator_declared ? T::ZONE_IND_DECLARED
                                                   : T::ZONE_IND;
    const QColor ind_color = m.indicator_done                              ? P::TEXT_DIM
                             : (m.indicator_taken || m.indicator_declared) ? P::GOLD
                                                                           : P::TEXT;
    label(ind, ind.top() - 0.2 * label_px, u8(ind_label), ind_color, label_px);

    // deck
    const QRectF dk = m.zone_dk;
    shadow(dk);
    if (deck_n == 0) {
        round_outline(p, dk, 10, QColor(255, 255, 255, 70), 2);
    } else {
        // Goes from the lowest back to the highest, so each one covers the one under it and only
        // its upper rim stays visible.
        for (int i = 0; i < deck_backs; ++i)
            mini_card(p, dk.translated(0, -3.0 * i), nullptr, false);
    }
    label(dk, piles_label_bottom, deck_text, P::TEXT, piles_px);

    // discard
    const QRectF ak = m.zone_ak;
    shadow(ak);
    if (n == 0) {
        round_outline(p, ak, 10, QColor(255, 255, 255, 70), 2);
    } else {
        for (int i = 0; i < discard_backs; ++i)
            mini_card(p, ak.translated(0, -2.0 * i), nullptr, false);
        // The last card of the list is the top of the pile and lies one step above the backs.
        mini_card(p, ak.translated(0, -2.0 * discard_backs), m.discard.back().get(), true);
    }
    label(ak, piles_label_bottom, discard_text, P::TEXT, piles_px);
}

namespace {

// One table meld as drawn: its box, the label above it and the room the label takes.
struct MeldBlock {
    QRectF box, label_box;
    QString label;
    // Set when a joker swap is possible on this meld; it changes the label, the frame and the text
    // colour.
    bool swap = false;
};

constexpr double MELD_PAD = 8, MELD_LABEL_H = 26, MELD_LABEL_PX = 18;

// Flows the blocks from `top`, with cards `scale` times the usual 62 % of a hand card's
// width; `card_w` is that width. Returns the blocks' lower edge.
double lay_melds(std::vector<MeldBlock>& blocks, double card_w, const QRectF& area, double top,
                 const std::vector<TableMeld>& melds, double scale) {
    // Cards overlap slightly, each starting 94 % of a card width after the one before.
    // table_melds() repeats these three formulas to place the cards and must stay in step with
    // them.
    const double mw = 0.62 * card_w * scale, mh = Painter::ih_of(mw), step = mw * 0.94;
    const double line_h = mh + 2 * MELD_PAD + MELD_LABEL_H + 4;
    const double left = area.left(), right = area.right();
    double x = left, line_top = top, bottom = top;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        MeldBlock& b = blocks[i];
        // An empty meld still gets a box one card wide.
        const int n = std::max<int>(1, int(melds[i].cards.size()));
        // With a hand card 100 wide and scale 1, a card is 62 wide and the step 58.28, so three
        // cards need 16 + 62 + 116.56 = 194.56.
        const double bw = 2 * MELD_PAD + mw + (n - 1) * step;
        // A short meld with a long label keeps the label readable: the next block moves
        // right rather than the label shrinking.
        const double room = std::max(bw, kit::text_width(b.label, MELD_LABEL_PX, true) + 4);
        // The first block of a line is never wrapped. One wider than the area stays there, where
        // wrapping it would only leave an empty line above.
        if (x > left && x + room > right) {
            x = left;
            line_top += line_h;
        }
        b.box = QRectF(x, line_top + MELD_LABEL_H, bw, mh + 2 * MELD_PAD);
        b.label_box = QRectF(x + 2, line_top, room + 8, MELD_LABEL_H - 2);
        // The boxes share one height, so the last one placed is also the lowest. With no blocks
        // the result is `top`.
        bottom = b.box.bottom();
        // The label box ends at x + room + 10, so the gap of 12 keeps it 2 units clear of the next
        // block.
        x += room + 12;
    }
    return bottom;
}

} // namespace

// Works in three passes: labels and swap flags, then the layout at a scale that fits, then the
// drawing. The labels have to come first because their width affects the layout. Returns the lower
// edge of the melds for the draw hint.
double Painter::table_melds(QPainter& p, const OfflineGame& m, HitRects& hits) {
    // The rectangles are appended on each paint, so old ones must go first or presses would match
    // melds at former places.
    hits.meld_rects.clear();
    // Swaps are offered only while the player may process and has drawn; otherwise swap_possible()
    // is not asked at all.
    const bool check_swap = m.may_process() && m.has_drawn;
    std::vector<MeldBlock> blocks(m.melds.size());
    for (std::size_t i = 0; i < m.melds.size(); ++i) {
        const TableMeld& meld = m.melds[i];
        MeldBlock& b = blocks[i];
        b.swap = check_swap && m.swap_possible(int(i));
        b.label = OfflineGame::player_name(meld.owner);
        if (meld.is_double) b.label += u8(T::MELD_DOUBLE);
        if (b.swap) b.label += u8(T::MELD_JOKER);
    }
    // A crowded table draws its cards smaller rather than into the timer and the buttons.
    const double floor = timer_top(m) - TIMER_COUNT_H - 4;
    double scale = 1.0;
    double bottom = lay_melds(blocks, m.card_w, m.regions.melds, m.meld_top, m.melds, scale);
    // Smaller cards can also change the line breaks, so each try lays out the whole table again.
    // The scale runs 1, 0.92, 0.846 and so on; the eighth step gives 0.513 and the ninth is held
    // at 0.5. The loop ends there even if the melds still reach below the limit.
    while (bottom > floor && scale > MIN_MELD_SCALE) {
        scale = std::max(MIN_MELD_SCALE, scale * 0.92);
        bottom = lay_melds(blocks, m.card_w, m.regions.melds, m.meld_top, m.melds, scale);
    }
    const double mw = 0.62 * m.card_w * scale, mh = ih_of(mw), step = mw * 0.94;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const MeldBlock& b = blocks[i];
        const QColor sc = seat_color(m.melds[i].owner);
        const bool swap = b.swap;
        // The key carries the two captured values the drawing depends on. A further value used in
        // the lambda must join the key.
        picture(p, b.box, 3, QStringLiteral("meldbox:%1:%2").arg(sc.rgba()).arg(swap),
                [swap, sc](QPainter& ip, const QRectF& r) {
                    if (swap)
                        round_rect(ip, r, 10, QColor(104, 52, 160, 170), P::PURPLE, 5);
                    else
                        round_rect(ip, r, 10, QColor(0, 0, 0, 70), sc, 2.5);
                });
        const auto& cards = m.melds[i].cards;
        for (std::size_t k = 0; k < cards.size(); ++k)
            mini_card(p, QRectF(b.box.left() + MELD_PAD + k * step, b.box.top() + MELD_PAD, mw, mh),
                      cards[k].get(), true);
        txt(p, b.label_box, b.label, MELD_LABEL_PX, swap ? P::PURPLE : sc,
            Qt::AlignLeft | Qt::AlignBottom, true, true);
        // Keeps the meld's index with its box, since a press on the box is passed on as that index
        // to try_joker_swap().
        hits.meld_rects.push_back(MeldRect{b.box, int(i)});
    }
    return bottom;
}

// Shown only on the player's own turn before the draw, and hidden under any of the overlays tested
// here.
void Painter::draw_hint_box(QPainter& p, const OfflineGame& m, double top) {
    const bool overlay =
        m.show_result || m.show_confirm || m.show_meld_pick || m.show_final || m.zoom_card;
    if (m.current != 0 || m.has_drawn || m.set_over || overlay) return;
    const QRectF& area = m.regions.melds;
    const double w = 0.76 * (area.width() + 48), h = 110;
    double y = top + 24;
    // Keep it clear of the timer bar and the buttons.
    const double limit = timer_top(m) + TIMER_GAP + TIMER_H - 60;
    // With the buttons at 1000 the limit is 940, so the box moves up to 830 at the most. Melds
    // ending at 850 win over that and put it at 854, since it must not cover them.
    if (y + h > limit) y = std::max(top + 4, limit - h);
    const QRectF box(area.center().x() - w / 2, y, w, h);
    round_rect(p, box, 18, QColor(0, 0, 0, 130), P::GOLD, 3);
    txt(p, QRectF(box.left() + 16, box.top() + 12, box.width() - 32, 50), u8(T::DRAW_HINT_1), 38,
        P::GOLD, Qt::AlignCenter, true, true);
    txt(p, QRectF(box.left() + 16, box.top() + 64, box.width() - 32, 34), u8(T::DRAW_HINT_2), 24,
        P::TEXT, Qt::AlignCenter);
}

// Draws the empty slots and the marks, not the cards. Marks are placed by slot, not by a card's
// own position, so they stay behind at the slot while the card is dragged.
void Painter::hand(QPainter& p, const OfflineGame& m) {
    const double cw = m.card_w, ch = m.card_h;
    auto slot_rect = [&](int r, int c) { return QRectF(m.slot_pos(r, c), QSizeF(cw, ch)); };
    // The corner radius grows with the distance, which keeps the rings parallel. Each kind of mark
    // has its own distance, so one card can carry several.
    auto around = [&](const QRectF& r, double out, const QColor& c, double width) {
        round_outline(p, r.adjusted(-out, -out, out, out), 8 + out, c, width);
    };
    // 1. empty slots
    for (int r = 0; r < OfflineGame::ROWS; ++r)
        for (int c = 0; c < OfflineGame::COLS; ++c)
            if (!m.grid[r][c] || m.grid[r][c].get() == m.dragging)
                picture(p, slot_rect(r, c), 1, QStringLiteral("slot"),
                        [](QPainter& ip, const QRectF& sr) {
                            round_outline(ip, sr.adjusted(2, 2, -2, -2), 8,
                                          QColor(255, 255, 255, 38), 1.5);
                        });
    // 2. valid groups, each labelled in the gap below its row, where no card lies
    for (const GroupInfo& g : m.group_info) {
        if (!g.valid) continue;
        // A group lies in one row and `end` is its last column, included in the frame.
        const QRectF r = slot_rect(g.row, g.start).united(slot_rect(g.row, g.end));
        around(r, 4, P::OK_GREEN, 3);
        txt(p, QRectF(r.left(), r.bottom() + 2, r.width(), m.row_gap - 4),
            u8(T::GROUP_LABEL).arg(QString::fromStdString(g.type)).arg(g.points), 0.17 * ch,
            P::OK_GREEN, Qt::AlignCenter, true, true);
    }
    const auto views = m.hand_views();
    // 3. lay-off dots (visible only while a card is lifted away)
    if (!m.melds.empty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(P::TURQUOISE);
        for (const CardView* v : views)
            if (v->slot.valid() && !m.can_meld(v->data).empty()) {
                const QRectF r = slot_rect(v->slot.row, v->slot.col);
                p.drawEllipse(QPointF(r.right() - 10, r.top() + 10), 6, 6);
            }
    }
    // 4.-6. the taken discard card, the indicator and the card drawn this turn
    const bool ind_marks = m.indicator_declared && !m.indicator_done;
    // Once the indicator is taken, the original card is the one to look for, if it is known.
    const Card ind_card =
        m.indicator_taken ? (m.indicator_orig ? m.indicator_orig : m.indicator) : m.indicator;
    for (const CardView* v : views) {
        if (!v->slot.valid()) continue;
        const QRectF r = slot_rect(v->slot.row, v->slot.col);
        if (m.ak_card && OfflineGame::is_same(v->data, m.ak_card)) around(r, 2, P::ORANGE, 3);
        // Compares suit and rank, so each hand card with that face is marked, not just one copy.
        // Jokers are left out on both sides.
        if (ind_marks && ind_card && !v->data->is_joker() && !ind_card->is_joker() &&
            v->data->suit == ind_card->suit && v->data->rank == ind_card->rank)
            around(r, 4, m.indicator_taken ? P::OK_GREEN : P::GOLD, 3);
        if (m.fresh_card && OfflineGame::is_same(v->data, m.fresh_card)) around(r, 6, P::RED, 3);
    }
    // 7. the selected card
    if (m.selected && m.selected->slot.valid())
        around(slot_rect(m.selected->slot.row, m.selected->slot.col), 5, P::YELLOW, 4);
}

void Painter::timer_bar(QPainter& p, const OfflineGame& m) {
    if (!m.timer_active || m.current != 0 || m.show_result || m.buttons.empty()) return;
    // Drawing and throwing have separate time limits, so the bar is measured against the limit of
    // the current phase.
    const double total = m.has_drawn ? m.throw_time : m.draw_time;
    // A limit of 0 gives an empty bar instead of a division by zero.
    const double frac = total > 0 ? std::clamp(m.time_left / total, 0.0, 1.0) : 0.0;
    const double top = timer_top(m);
    const QRectF bar(m.regions.melds.left(), top, m.regions.melds.width(), TIMER_H);
    round_rect(p, bar, 6, QColor(0, 0, 0, 120));
    if (frac > 0.01) {
        // With 20 seconds in total, 4 left give 0.2 and red, 8 give 0.4 and yellow, and exactly 10
        // give 0.5 and green.
        const QColor c = frac < 0.25 ? P::RED : frac < 0.5 ? P::YELLOW : P::OK_GREEN;
        round_rect(p, QRectF(bar.left(), bar.top(), bar.width() * frac, bar.height()), 6, c);
    }
    // Rounds to the nearest second. A slightly negative time rounds to -0.0; max() returns its
    // first argument on a tie, so no minus sign appears.
    txt(p, QRectF(bar.right() - 200, top - TIMER_COUNT_H, 200, TIMER_COUNT_H - 2),
        u8(captions::TURN_SECONDS).arg(std::max(0.0, std::round(m.time_left)), 0, 'f', 0), 22,
        P::TEXT, Qt::AlignRight | Qt::AlignVCenter, true, true);
}

namespace {

// One action button: its face, a sheen while enabled, and its two lines at 42 % and 80 % of
// its height.
void action_button(QPainter& p, const QRectF& r, const ButtonRecord& b, const QColor& face,
                   const QColor& ink, double font) {
    kit::round_rect(p, r, 12, face, QColor(0, 0, 0, 90), 2);
    if (b.enabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 45));
        p.drawRoundedRect(QRectF(r.left() + 3, r.top() + 3, r.width() - 6, r.height() * 0.4), 9, 9);
    }
    // At a height of 100 and a font of 0.30 the lines are 36 high and run from 24 to 60 and from
    // 62 to 98. The centres are 38 % apart, so a font above about 0.316 would make them overlap.
    const double px = font * r.height();
    const QRectF inner = r.adjusted(6, 0, -6, 0);
    kit::txt(p,
             QRectF(inner.left(), r.top() + 0.42 * r.height() - px * 0.6, inner.width(), px * 1.2),
             b.l1, px, ink, Qt::AlignCenter, true);
    kit::txt(p,
             QRectF(inner.left(), r.top() + 0.80 * r.height() - px * 0.6, inner.width(), px * 1.2),
             b.l2, px, ink, Qt::AlignCenter, true);
}

} // namespace

// Starts from the enabled or disabled colours and lets particular buttons override them by state.
// Going double turns its button purple even when it is disabled.
void Painter::buttons(QPainter& p, const OfflineGame& m) {
    const Card sel = m.selected ? m.selected->data : nullptr;
    for (const ButtonRecord& b : m.buttons) {
        QColor face = b.enabled ? P::GOLD : P::BUTTON_DARK;
        QColor ink = b.enabled ? P::TEXT_DARK : P::GREY;
        double font = 0.30;
        if (b.id == ButtonId::GoDouble && m.going_double) {
            face = P::PURPLE_FACE;
            ink = P::TEXT;
            font = 0.23;
        } else if (b.id == ButtonId::Indicator) {
            // Follows the order used for the badge and the zone: done, taken, declared. An
            // undeclared indicator keeps the ordinary colours.
            if (m.indicator_done) {
                face = P::BUTTON_DARK;
                ink = P::GREY;
            } else if (m.indicator_taken) {
                face = P::GREEN_FACE;
                ink = P::TEXT;
            } else if (m.indicator_declared && b.enabled) {
                face = P::GOLD_BRIGHT;
                ink = P::TEXT_DARK;
            } else if (m.indicator_declared) {
                face = P::BROWN_DIM;
                ink = QColor(220, 200, 160);
                // Its second line then reads "ÇİFTE GEREK", too long for the usual size.
                if (!m.going_double) font = 0.23;
            }
        } else if (b.id == ButtonId::LayOff && b.enabled) {
            face = P::TURQUOISE_FACE;
            ink = P::TEXT;
        } else if (b.id == ButtonId::Throw && !b.enabled && sel && m.has_drawn &&
                   !m.throwable(sel)) {
            // Marks a throw refused because of the selected card, the same condition that turns
            // the hint line red, as distinct from a button that is merely disabled.
            face = P::DARK_RED_FACE;
            ink = QColor(255, 190, 190);
        }
        // Lists the values action_button() draws from, so a change in any of them gives another
        // key. The two lines go in with one call, so a percent sign in the first is not taken for
        // a marker of the second.
        const QString key = QStringLiteral("button:%1:%2:%3:%4:%5:%6")
                                .arg(face.rgba())
                                .arg(ink.rgba())
                                .arg(font)
                                .arg(b.enabled)
                                .arg(b.l1, b.l2);
        // The lambda captures loop variables by reference, so it must not be kept beyond this pass
        // of the loop.
        picture(p, b.rect, 2, key,
                [&](QPainter& ip, const QRectF& r) { action_button(ip, r, b, face, ink, font); });
    }
}

} // namespace vorta
