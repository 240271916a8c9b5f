// The setup screen and the test-hand picker.
#include "client/draw/kit.h"
#include "client/draw/palette.h"
#include "client/offline/admin_ui.h"
#include "client/offline/offline_game.h"
#include "paint_texts.h"
#include "paint_util.h"
#include "painter.h"

#include <QPainter>
#include <array>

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
using paint_util::u8;

namespace {

// Draws from back to front: shadow, face, gloss, text. With `raised` false the shadow and gloss
// are left out, which marks a choice that isn't picked or a button that isn't ready.
void face_button(QPainter& p, const QRectF& r, const QString& text, const QColor& face,
                 const QColor& ink, double font_frac = 0.38, bool raised = true) {
    if (raised) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        // The shadow falls 4 units below `r`, while the rectangle used for presses stays `r`
        // itself.
        p.drawRoundedRect(r.translated(0, 4), 14, 14);
    }
    kit::round_rect(p, r, 14, face, QColor(0, 0, 0, 110), 2);
    if (raised) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 50));
        p.drawRoundedRect(QRectF(r.left() + 3, r.top() + 3, r.width() - 6, r.height() * 0.42), 11,
                          11);
    }
    // The text size follows the button's height: a fraction of 0.45 on a height of 64 gives 28.8.
    kit::txt(p, r.adjusted(8, 0, -8, 0), text, font_frac * r.height(), ink, Qt::AlignCenter, true);
}

// One question of the setup screen. `key` is passed on with each press rectangle to say which
// setting it changes; `choices` pairs the value to set with the caption to show.
struct SetupRow {
    const char* title;
    const char* key;
    std::vector<std::pair<int, QString>> choices;
};

} // namespace

void Painter::setup(QPainter& p, const OfflineGame& m, HitRects& hits) {
    const double w = m.screen_w, h = m.screen_h;
    felt(p, w, h);
    txt(p, QRectF(0, 0.1 * h - 60, w, 110), u8(T::SETUP_TITLE), 96, P::GOLD, Qt::AlignCenter, true,
        true);
    txt(p, QRectF(0, 0.1 * h + 50, w, 44), u8(T::SETUP_SUBTITLE), 30, P::TEXT_DIM, Qt::AlignCenter,
        true);

    // The order here must match `current` below, since both are read with the same index.
    const std::array<SetupRow, 4> rows{{
        {T::SETUP_SETS, "set", {{5, "5"}, {7, "7"}, {9, "9"}, {13, "13"}}},
        {T::SETUP_BARRIER, "baraj", {{51, "51"}, {71, "71"}, {101, "101"}}},
        {T::SETUP_KDV, "kdv", {{0, u8(T::SETUP_NO)}, {1, u8(T::SETUP_YES)}}},
        {T::SETUP_TIME, "sure", {{30, "30"}, {60, "60"}, {90, "90"}}},
    }};
    // The switch becomes 1 or 0 to compare with the values of its row. A current value that no
    // choice offers leaves its row without a gold button.
    const std::array<int, 4> current{m.set_count, m.baraj, m.escalating ? 1 : 0, m.move_secs};
    const double col_w = 0.84 * w, col_x = (w - col_w) / 2;
    double y = 0.19 * h;
    // Refilled on each paint; without the clear the list would grow with every frame and keep old
    // rectangles.
    hits.setup_rects.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        const SetupRow& row = rows[i];
        txt(p, QRectF(col_x, y, col_w, 40), u8(row.title), 28, P::TEXT,
            Qt::AlignLeft | Qt::AlignVCenter, true, true);
        const int n = int(row.choices.size());
        // The gaps of 12 come off before the width is shared out. In a column of 840, four choices
        // get (840 - 36) / 4 = 201 each and two get 414.
        const double bw = (col_w - 12 * (n - 1)) / n;
        for (int k = 0; k < n; ++k) {
            const QRectF r(col_x + k * (bw + 12), y + 46, bw, 64);
            const bool chosen = row.choices[k].first == current[i];
            if (chosen)
                face_button(p, r, row.choices[k].second, P::GOLD, P::TEXT_DARK, 0.45, true);
            else
                face_button(p, r, row.choices[k].second, QColor(10, 40, 24, 220), P::TEXT, 0.45,
                            false);
            // Stores the setting's key and value with the rectangle, so the press handling needs
            // no knowledge of the rows or their order.
            hits.setup_rects.push_back(
                SetupRect{r, QString::fromLatin1(row.key), row.choices[k].first});
        }
        // A row takes 110 units, the title and then buttons 64 high from 46 down, plus 16 before
        // the next one.
        y += 126;
    }
    y += 40;
    const double sw = 0.6 * col_w;
    // On a screen 1900 high the rows begin at 361, so this button starts at 361 + 4 * 126 + 40 =
    // 905 and the test button at 1019.
    hits.start_btn = QRectF((w - sw) / 2, y, sw, 78);
    face_button(p, hits.start_btn, u8(T::SETUP_START), P::GREEN_FACE, P::TEXT, 0.4);
    y += 78 + 36;
    const double tw = 0.46 * col_w;
    hits.admin_btn = QRectF((w - tw) / 2, y, tw, 56);
    face_button(p, hits.admin_btn, u8(T::SETUP_TEST), P::PURPLE_FACE, P::TEXT, 0.38);
}

// Draws the picker from rectangles the controller holds, plus the layout worked out here for the
// strip and the top of the grid. Both must stand for the same canvas size, or the strip and the
// buttons would drift apart. No HitRects are needed, as nothing pressable is placed here.
void Painter::admin(QPainter& p, const OfflineGame& m) {
    const double w = m.screen_w, h = m.screen_h;
    p.fillRect(QRectF(0, 0, w, h), P::ADMIN_BG);
    // The picker's rectangles come from one layout shared with its press handling; the
    // recompute stores it, the paint only reads it.
    const AdminLayout l = AdminUI::layout(QSizeF(w, h));

    // The title shares the top row with the logout button.
    const double title_right = w - 12 - 44 - 10 - 108 - 16;
    txt(p, QRectF(20, TOP_ROW_Y, title_right - 20, 44), u8(T::ADMIN_TITLE), 30, P::GOLD,
        Qt::AlignLeft | Qt::AlignVCenter, true);
    const bool ind_mode = m.admin_pick_mode == 1;
    // The mode line hangs above the first cell; 150 stands in when the layout has no cells.
    const double grid_top = l.cells.empty() ? 150 : l.cells.front().rect.top();
    txt(p, QRectF(20, grid_top - 46, w - 40, 40),
        u8(ind_mode ? T::ADMIN_MODE_IND : T::ADMIN_MODE_HAND), 24, ind_mode ? P::ORANGE : P::TEXT,
        Qt::AlignLeft | Qt::AlignVCenter);

    for (const AdminCell& cell : m.admin_cells) {
        const int count = AdminUI::count_all(m, cell.suit, cell.rank);
        // The cell darkens with the number of copies in use: cream for none, light green for one,
        // full green for two or more.
        const QColor bg = count == 0   ? QColor(250, 248, 240)
                          : count == 1 ? QColor(180, 235, 185)
                                       : QColor(80, 200, 110);
        round_rect(p, cell.rect, 8, bg, QColor(0, 0, 0, 120), 1.5);
        const QRectF r = cell.rect;
        if (cell.suit == CardData::JOKER) {
            txt(p, r.adjusted(4, 0, -4, 0), u8(T::ADMIN_JOKER), 0.32 * r.height(), P::PURPLE,
                Qt::AlignCenter, true);
        } else {
            // A temporary record made from the cell's suit and rank, used just to get the ink,
            // rank text and symbol the cards have elsewhere.
            const CardData c(cell.suit, cell.rank);
            const QColor ink = c.is_red() ? P::CARD_RED : P::CARD_BLACK;
            txt(p, QRectF(r.left(), r.top() + 0.08 * r.height(), r.width(), 0.46 * r.height()),
                QString::fromStdString(c.rank_text()), 0.36 * r.height(), ink, Qt::AlignCenter,
                true);
            txt(p, QRectF(r.left(), r.top() + 0.52 * r.height(), r.width(), 0.42 * r.height()),
                QString::fromUtf8(c.suit_symbol()), 0.36 * r.height(), ink, Qt::AlignCenter);
            // Rings the cell of the chosen indicator. The match is by suit and rank, not by
            // pointer, because the cell holds no card record.
            if (m.admin_indicator && !m.admin_indicator->is_joker() &&
                m.admin_indicator->suit == cell.suit && m.admin_indicator->rank == cell.rank)
                round_outline(p, r.adjusted(-2, -2, 2, 2), 9, P::GOLD, 5);
        }
        if (count > 0) {
            const QRectF tag(r.right() - 22, r.top() + 2, 20, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(20, 80, 40));
            p.drawEllipse(tag);
            txt(p, tag, QString::number(count), 15, P::TEXT, Qt::AlignCenter, true);
        }
    }

    // indicator row
    const QRectF slot = m.admin_ind_slot;
    txt(p, QRectF(20, slot.top(), slot.left() - 30, slot.height()), u8(T::ADMIN_IND_LABEL), 26,
        P::TEXT, Qt::AlignLeft | Qt::AlignVCenter, true);
    if (m.admin_indicator) {
        mini_card(p, slot, m.admin_indicator.get(), true);
        round_outline(p, slot.adjusted(-3, -3, 3, 3), 10, P::GOLD, 4);
    } else {
        round_outline(p, slot, 10, QColor(255, 255, 255, 110), 2);
        txt(p, slot.adjusted(4, 0, -4, 0), u8(T::ADMIN_IND_RANDOM), 20, P::TEXT_DIM,
            Qt::AlignCenter);
    }
    face_button(p, m.admin_mode_btn, u8(ind_mode ? T::ADMIN_BACK_TO_HAND : T::ADMIN_PICK_IND),
                ind_mode ? QColor(220, 120, 30) : QColor(60, 80, 140), P::TEXT, 0.36);

    // presets
    if (!m.admin_presets.empty()) {
        // The heading takes its place from the first preset, so it is drawn only when there is
        // one.
        const QRectF first = m.admin_presets.front().rect;
        txt(p, QRectF(20, first.top() - 42, w - 40, 36), u8(T::ADMIN_PRESETS), 24, P::TEXT,
            Qt::AlignLeft | Qt::AlignVCenter, true);
    }
    for (const AdminPreset& preset : m.admin_presets) {
        // Keeps the index inside 0 to 4 for the name table; an id of 7 would show the name at
        // index 4.
        const int id = std::clamp(preset.id, 0, 4);
        face_button(p, preset.rect, QString::fromUtf8(AdminUI::PRESET_NAMES[id]),
                    QColor(44, 62, 110), P::TEXT, 0.30);
    }

    // chosen-hand strip
    const int picked = int(m.admin_picked.size());
    // Dealing needs exactly HAND_SIZE cards; this colours the counter and decides the look of the
    // deal button below.
    const bool full = picked == OfflineGame::HAND_SIZE;
    txt(p, QRectF(20, l.strip.top() - 44, w - 40, 38),
        u8(T::ADMIN_CHOSEN).arg(picked).arg(OfflineGame::HAND_SIZE), 26,
        full ? P::OK_GREEN : QColor(255, 190, 70), Qt::AlignLeft | Qt::AlignVCenter, true);
    for (size_t i = 0; i < l.strip_slots.size(); ++i) {
        const QRectF s = l.strip_slots[i].adjusted(2, 0, -2, 0);
        // Fits the card into the slot without distorting it. With W x H of 150 x 215, a slot 86
        // high allows a width of 60; if the slot is only 46 wide, the width is 46 and the height
        // about 66.
        const double cw = std::min(s.width(), s.height() * CardView::W / CardView::H);
        const QRectF card(s.center().x() - cw / 2, s.top(), cw, ih_of(cw));
        // Slots fill from the left in picking order, and the remaining ones show an empty outline,
        // so the cards still to pick can be counted.
        if (int(i) < picked)
            mini_card(p, card, m.admin_picked[i].get(), true);
        else
            round_outline(p, card, 6, QColor(255, 255, 255, 80), 1.5);
    }

    face_button(p, m.admin_clear, u8(T::ADMIN_CLEAR), QColor(90, 90, 110), P::TEXT, 0.34);
    face_button(p, m.admin_random, u8(T::ADMIN_RANDOM), QColor(60, 80, 140), P::TEXT, 0.34);
    // Changes the look alone: the deal button keeps its rectangle, but turns grey and flat until
    // the hand is full.
    if (full)
        face_button(p, m.admin_deal, u8(T::ADMIN_DEAL), P::GREEN_FACE, P::TEXT, 0.34);
    else
        face_button(p, m.admin_deal, u8(T::ADMIN_DEAL), QColor(70, 74, 80), QColor(150, 150, 150),
                    0.34, false);
    face_button(p, m.admin_close, u8(T::ADMIN_CLOSE), P::RED_FACE, P::TEXT, 0.34);
}

} // namespace vorta
