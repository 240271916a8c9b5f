/*
 * Draws the boxes over the table and turns presses on them into controller calls. Each
 * confirmation installs a hook in its constructor; when the controller calls it, the box stores
 * what it was given and opens. Its paint records the button zones, and its press looks the
 * position up in the record of the last paint, so a press is judged by what was on the screen. A
 * choice closes the box first and then calls the controller. The warning box keeps no state and is
 * drawn from the status text alone.
 */
#include "popups.h"

#include "client/common/captions.h"
#include "client/common/utf8.h"
#include "client/draw/kit.h"
#include "client/draw/palette.h"
#include "game_controller.h"
#include "game_paint.h"
#include "game_palette.h"
#include "game_texts.h"
#include "overlay_frame.h"
#include "rules/online/hand_groups.h"

#include <QPainter>
#include <algorithm>

namespace vorta::game {
namespace {

// Fourteen cards laid at once: the whole dealt hand.
constexpr int WHOLE_HAND = 14;
constexpr double WARNING_TEXT = 34;
constexpr double WARNING_LINE = 46;

} // namespace

// --- texts

QString open_count_line(const std::vector<CardList>& groups) {
    // Groups of 3, 4 and 7 cards make 14 and get the addition; with 13 cards the second place in
    // the text is filled with an empty string, so no marker is left showing.
    int n = 0;
    for (const CardList& g : groups)
        n += int(g.size());
    return u8(texts::OPEN_COUNT)
        .arg(n)
        .arg(n >= WHOLE_HAND ? u8(texts::OPEN_WHOLE_HAND) : QString());
}

QString open_group_label(const CardList& group, bool dbl) {
    const std::vector<CardList> one{group};
    // The reader takes a list of groups, so the single group is wrapped in one. If it reads
    // nothing from it, the label shows 0 points.
    const std::vector<online_rules::HandGroup> read = online_rules::read_groups(one, dbl);
    const int points = read.empty() ? 0 : read.front().points;
    return u8(texts::OPEN_GROUP)
        .arg(u8(group.size() == 2 ? texts::GROUP_PAIR : texts::GROUP_PER))
        .arg(points);
}

QString open_summary(const std::vector<CardList>& groups, bool dbl) {
    // With the double flag only the sizes matter: groups of 2, 2 and 3 cards give 2 pairs and 1
    // other group, and no points are counted.
    if (dbl) {
        int pairs = 0;
        for (const CardList& g : groups)
            pairs += g.size() == 2 ? 1 : 0;
        return u8(texts::HAND_DOUBLE).arg(pairs).arg(int(groups.size()) - pairs);
    }
    return u8(texts::OPEN_TOTAL)
        .arg(online_rules::total_points(online_rules::read_groups(groups, false)));
}

QString lay_off_row_text(const online_rules::LayOffOption& option) {
    // Any position other than POS_BAS and POS_SON gets the joker text. The index counts from 0, so
    // meld 0 is shown as 1.
    const char* where = option.pos == online_rules::POS_BAS   ? texts::ISLE_POS_BAS
                        : option.pos == online_rules::POS_SON ? texts::ISLE_POS_SON
                                                              : texts::ISLE_POS_JOKER;
    return u8(texts::ISLE_ROW).arg(option.idx + 1).arg(u8(where));
}

// --- the warning box

void paint_warning_box(QPainter& p, QSizeF canvas, const QString& status) {
    if (status.isEmpty()) return;
    frame::dim(p, canvas, 0.30);
    const bool progress = is_progress(status);
    const double bw = std::min(canvas.width() - 80, 760.0);
    // Wrapped to the box less 30 on either side, the same width the lines are drawn in below; the
    // two must change together.
    const QStringList lines = draw::wrap(status, WARNING_TEXT, bw - 60, true);
    const double text_h = lines.size() * WARNING_LINE;
    // Three lines take 138 and give a box 258 high. The 120 is the 84 above the text, which clears
    // the title, and 36 below it.
    const double bh = std::max(140.0, text_h + 120);
    const QRectF box(canvas.width() / 2 - bw / 2, canvas.height() / 2 - bh / 2, bw, bh);
    if (progress) {
        draw::round(p, box, 18, QColor(14, 28, 64, 240), palette::PALE_BLUE, 3);
    } else {
        draw::round(p, box, 18, colors::WARNING_FILL, colors::AMBER, 3);
        draw::text(p, QRectF(box.left(), box.top() + 22, box.width(), 44), u8(texts::WARNING_TITLE),
                   30, colors::AMBER, Qt::AlignCenter, true);
    }
    // Without a title the text moves up by 38.
    double y = box.top() + (progress ? 46 : 84);
    for (const QString& line : lines) {
        draw::text(p, QRectF(box.left() + 30, y, box.width() - 60, WARNING_LINE), line,
                   WARNING_TEXT, palette::TEXT, Qt::AlignCenter, true);
        y += WARNING_LINE;
    }
}

// --- the surrender confirmation

SurrenderConfirm::SurrenderConfirm(GameController& c) : _c(c) {
    // The hook holds `this`, so the object must stay at its address for as long as the controller
    // can call it.
    _c.hooks().ask_surrender = [this] { open(); };
}

bool SurrenderConfirm::shown() const {
    // `_open` is kept while another view is up, so an unanswered question shows again when the
    // table view returns.
    return _open && frame::table_view_shown(_c);
}

bool SurrenderConfirm::press(QPointF pos, const PaintRecord& last) {
    // The box takes every press. One beside the two buttons changes nothing, and neither does it
    // reach the table below.
    const TapZone* z = last.top_zone_at(pos);
    if (z && z->id == ZoneId::SUR_YES) {
        _open = false;
        _c.do_surrender();
    } else if (z && z->id == ZoneId::SUR_NO) {
        _open = false;
    }
    return true;
}

void SurrenderConfirm::paint(QPainter& p, QSizeF canvas, const GameController&,
                             PaintRecord& rec) const {
    frame::dim(p, canvas, 0.72);
    const double bw = std::min(canvas.width() - 60, 520.0);
    const QRectF box = frame::centred_box(p, canvas, bw, 300, palette::RED);
    const QRectF inner = box.adjusted(24, 0, -24, 0);
    draw::text(p, QRectF(inner.left(), box.top() + 24, inner.width(), 50),
               u8(texts::SURRENDER_TITLE), 32, palette::GOLD, Qt::AlignCenter, true);
    draw::text(p, QRectF(inner.left(), box.top() + 90, inner.width(), 36),
               u8(texts::SURRENDER_LINE1), 20, palette::TEXT, Qt::AlignCenter);
    draw::text(p, QRectF(inner.left(), box.top() + 128, inner.width(), 36),
               u8(texts::SURRENDER_LINE2), 20, palette::TEXT, Qt::AlignCenter);
    // The buttons share the inner width with a gap of 20: a box 520 wide has 472 inside, so each
    // is 226 wide. The rectangles drawn are the ones recorded, so what is seen is what can be
    // pressed.
    const double w = (inner.width() - 20) / 2;
    const QRectF yes(inner.left(), box.bottom() - 100, w, 80);
    const QRectF no(yes.right() + 20, yes.top(), w, 80);
    draw::button(p, yes, u8(texts::BTN_SURRENDER), true, 24, palette::RED_FACE);
    draw::button(p, no, u8(captions::CANCEL), true, 24, palette::GREEN_FACE);
    rec.add_zone(ZoneId::SUR_YES, yes);
    rec.add_zone(ZoneId::SUR_NO, no);
}

// --- the open confirmation

namespace {

constexpr double OPEN_CARD_W = 50, OPEN_CARD_H = 71, OPEN_ROW_H = OPEN_CARD_H + 12;
// The box is this high besides its rows: the title and the count line above them (the rows
// start at ROWS_TOP), the summary, the warning line, the gap and the buttons below.
constexpr double FIXED_H = 262, ROWS_TOP = 100;
// These add up with ROWS_TOP and a bottom margin of 16: 100 + 36 + 30 + 16 + 64 + 16 = 262. The
// assertion stops the build when one is changed without FIXED_H.
constexpr double SUMMARY_H = 36, SUB_H = 30, BUTTONS_GAP = 16, BUTTON_H = 64;
static_assert(ROWS_TOP + SUMMARY_H + SUB_H + BUTTONS_GAP + BUTTON_H + 16 == FIXED_H);

} // namespace

OpenConfirm::OpenConfirm(GameController& c) : _c(c) {
    _c.hooks().ask_open = [this](OpenRequest request) { ask(std::move(request)); };
}

// A new request replaces one still waiting for an answer.
void OpenConfirm::ask(OpenRequest request) {
    _request = std::move(request);
    _open = true;
}

bool OpenConfirm::shown() const {
    return _open && frame::table_view_shown(_c);
}

bool OpenConfirm::press(QPointF pos, const PaintRecord& last) {
    const TapZone* z = last.top_zone_at(pos);
    if (z && z->id == ZoneId::OPEN_YES) {
        _open = false;
        // The request is moved out and the member reset before the call, so if do_open leads to
        // another ask(), the new request is not wiped afterwards.
        const OpenRequest request = std::move(_request);
        _request = {};
        _c.do_open(request);
    } else if (z && z->id == ZoneId::OPEN_NO) {
        _open = false;
        _request = {};
    }
    return true;
}

void OpenConfirm::paint(QPainter& p, QSizeF canvas, const GameController&, PaintRecord& rec) const {
    frame::dim(p, canvas, 0.72);
    const auto& groups = _request.groups;
    const double bw = std::min(canvas.width() - 60, 640.0);
    // Three groups ask for 262 + 3 * 83 = 511; the canvas height less 60 is the limit.
    const double bh = std::min(FIXED_H + double(groups.size()) * OPEN_ROW_H, canvas.height() - 60);
    const QRectF box = frame::centred_box(p, canvas, bw, bh, palette::GOLD);
    const QRectF inner = box.adjusted(24, 0, -24, 0);
    draw::text(p, QRectF(inner.left(), box.top() + 16, inner.width(), 44), _request.title, 26,
               palette::GOLD, Qt::AlignCenter, true);
    draw::text(p, QRectF(inner.left(), box.top() + 62, inner.width(), 30), open_count_line(groups),
               20, palette::TEXT, Qt::AlignCenter);
    double y = box.top() + ROWS_TOP;
    for (const CardList& g : groups) {
        const QString label = open_group_label(g, _request.dbl);
        const double label_w = 150;
        double x = inner.left();
        for (const CardId& card : g) {
            // The last 150 of the row are kept for the label. At the full width of 640 there is
            // room for 8 cards; further ones are not drawn, though the count line and the points
            // still include them.
            if (x + OPEN_CARD_W > inner.right() - label_w) break;
            draw::card(p, QRectF(x, y, OPEN_CARD_W, OPEN_CARD_H), card);
            x += OPEN_CARD_W + 5;
        }
        draw::text(p, QRectF(inner.right() - label_w, y, label_w, OPEN_CARD_H), label, 20,
                   g.size() == 2 ? palette::TURQUOISE : palette::OK_GREEN,
                   Qt::AlignRight | Qt::AlignVCenter, true);
        y += OPEN_ROW_H;
    }
    // Below the rows: the summary, the warning line, a clear gap and the buttons; when the
    // screen cuts the box short, they keep their places at its bottom over the last rows.
    const QRectF yes(inner.left(), box.bottom() - 16 - BUTTON_H, (inner.width() - 20) / 2,
                     BUTTON_H);
    const QRectF no(yes.right() + 20, yes.top(), yes.width(), BUTTON_H);
    // In a box of full height both values are equal: top + 100 + 83 for each group. Only in a box
    // cut short is the second one smaller, and the summary then moves up over the rows.
    y = std::min(y, yes.top() - BUTTONS_GAP - SUB_H - SUMMARY_H);
    draw::text(p, QRectF(inner.left(), y, inner.width(), SUMMARY_H),
               open_summary(groups, _request.dbl), 22, palette::GOLD_BRIGHT, Qt::AlignCenter, true);
    draw::text(p, QRectF(inner.left(), y + SUMMARY_H, inner.width(), SUB_H), _request.sub, 18,
               palette::TEXT_DIM, Qt::AlignCenter);
    draw::button(p, yes, u8(captions::YES_OPEN), true, 24, palette::GREEN_FACE);
    draw::button(p, no, u8(captions::CANCEL), true, 24, palette::RED_FACE);
    rec.add_zone(ZoneId::OPEN_YES, yes);
    rec.add_zone(ZoneId::OPEN_NO, no);
}

// --- the lay-off choice

namespace {

// The 46 over the card height leaves 23 above and below the cards, the offset paint uses.
constexpr double ISLE_CARD_W = 46, ISLE_CARD_H = ISLE_CARD_W * 1.42, ISLE_ROW_H = ISLE_CARD_H + 46;

} // namespace

LayOffChoice::LayOffChoice(GameController& c) : _c(c) {
    _c.hooks().ask_lay_off = [this](const CardId& card,
                                    std::vector<online_rules::LayOffOption> options) {
        ask(card, std::move(options));
    };
}

// The card is taken by value because the hook receives it only as a reference; the box must hold
// its own until the answer.
void LayOffChoice::ask(CardId card, std::vector<online_rules::LayOffOption> options) {
    _card = std::move(card);
    _options = std::move(options);
    _open = true;
}

bool LayOffChoice::shown() const {
    return _open && frame::table_view_shown(_c);
}

bool LayOffChoice::press(QPointF pos, const PaintRecord& last) {
    const TapZone* z = last.top_zone_at(pos);
    if (z && z->id == ZoneId::ISLE_CANCEL) {
        // Cancelling drops the card and the options too, so nothing of the old choice stays
        // behind.
        close();
    } else if (z && z->id == ZoneId::ISLEOPT && z->index >= 0 &&
               size_t(z->index) < _options.size()) {
        // Copies, not references: close() empties both members before the controller is called. An
        // index outside the options does nothing, but the press is still taken.
        const CardId card = _card;
        const online_rules::LayOffOption option = _options[size_t(z->index)];
        close();
        _c.do_isle_opt(card, option);
    }
    return true;
}

void LayOffChoice::close() {
    _open = false;
    _card.clear();
    _options.clear();
}

void LayOffChoice::paint(QPainter& p, QSizeF canvas, const GameController&,
                         PaintRecord& rec) const {
    frame::dim(p, canvas, 0.78);
    const int n = int(_options.size());
    // The rows go into two columns when one column would run out of the canvas and the canvas
    // is wide enough for two (landscape).
    const double one_w = 700, room_h = canvas.height() - 40;
    // On a canvas 1920 x 1080, room_h is 1040 and 752 / 121.32 gives 6 rows. Seven options
    // therefore go into two columns of 4 and 3, in a box 1400 wide with rows of 670. Two columns
    // need a canvas at least 1250 wide. The lower limit of 1 keeps `fit` usable on a very low
    // canvas.
    const int fit = std::max(1, int((room_h - 212 - 76) / (ISLE_ROW_H + 10)));
    const int cols = n > fit && canvas.width() - 50 >= 2 * 600 ? 2 : 1;
    const int rows = (n + cols - 1) / cols;
    const double bw = std::min(canvas.width() - 50, cols * one_w);
    const double bh = std::min(212 + rows * (ISLE_ROW_H + 10) + 76, room_h);
    const double row_w = (bw - 40 - (cols - 1) * 20) / cols;
    const QRectF box = frame::centred_box(p, canvas, bw, bh, palette::GOLD);
    draw::text(p, QRectF(box.left(), box.top() + 14, box.width(), 44), u8(texts::ISLE_TITLE), 28,
               palette::GOLD, Qt::AlignCenter, true);
    draw::card(p, QRectF(box.center().x() - 37, box.top() + 72, 74, 105), _card);
    // The cancel button is recorded before the rows, so that a row that spills below the
    // box onto it does not hide it.
    const QRectF cancel(box.center().x() - 120, box.bottom() - 66, 240, 52);
    for (int i = 0; i < n; ++i) {
        const online_rules::LayOffOption& o = _options[size_t(i)];
        const bool joker = o.pos == online_rules::POS_JOKER;
        // The first column is filled downwards before the second: with 4 rows, option 4 is at the
        // top of the second column. With no options `rows` is 0, but then the loop does not run.
        const double y = box.top() + 200 + (i % rows) * (ISLE_ROW_H + 10);
        const QRectF row(box.left() + 20 + (i / rows) * (row_w + 20), y, row_w, ISLE_ROW_H);
        draw::round(p, row, 12, joker ? QColor(96, 44, 150, 220) : QColor(30, 70, 140, 220),
                    joker ? palette::PURPLE : palette::PALE_BLUE, 2);
        // The cards take what the label leaves; the label takes the rest of the row.
        const double label_min = 300;
        double x = row.left() + 12;
        for (const CardId& card : o.cards) {
            // At least 300 of the row stays free for the label, so a long meld shows only its
            // first cards.
            if (x + ISLE_CARD_W > row.right() - label_min) break;
            draw::card(p, QRectF(x, row.top() + 23, ISLE_CARD_W, ISLE_CARD_H), card);
            x += ISLE_CARD_W + 5;
        }
        draw::text(p, QRectF(x + 10, row.top(), row.right() - 14 - x - 10, row.height()),
                   lay_off_row_text(o), 20, palette::TEXT, Qt::AlignRight | Qt::AlignVCenter, true);
        // The zone carries the option's index, which press() uses to find it in `_options`; the
        // list must not be reordered between the two.
        rec.add_zone(ZoneId::ISLEOPT, row, true, i);
    }
    draw::button(p, cancel, u8(captions::CANCEL), true, 24, palette::RED_FACE);
    rec.add_zone(ZoneId::ISLE_CANCEL, cancel);
}

Popups install_popups(GameController& c) {
    auto lay_off = std::make_unique<LayOffChoice>(c);
    auto surrender = std::make_unique<SurrenderConfirm>(c);
    auto open = std::make_unique<OpenConfirm>(c);
    // The plain pointers are taken before the moves below, after which the unique_ptrs are empty.
    // Moving a unique_ptr leaves the object where it is, so the hooks set in the constructors stay
    // valid.
    const Popups out{surrender.get(), open.get(), lay_off.get()};
    c.add_overlay(press_rank::LAY_OFF, paint_layer::LAY_OFF, std::move(lay_off));
    c.add_overlay(press_rank::SURRENDER, paint_layer::SURRENDER, std::move(surrender));
    c.add_overlay(press_rank::OPEN, paint_layer::OPEN, std::move(open));
    return out;
}

} // namespace vorta::game
