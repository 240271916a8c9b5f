/*
 * Turns a screen size into the picker's rectangles and turns presses on them into changes of the
 * chosen hand and indicator. The class keeps no state: the picks, the mode and the stored
 * rectangles live on OfflineGame. layout() must have run and store_layout() copied its result
 * before click() can hit anything. Presses edit admin_picked and admin_indicator until the deal
 * button hands both over as forced_hand and forced_indicator and starts the game. Two copies of a
 * card is the limit the counting methods serve to keep.
 */
#include "admin_ui.h"

#include "offline_game.h"

#include <algorithm>

namespace vorta {

namespace {
// Used by layout() and again by click() to find a slot in the strip, so both must keep the same
// value.
constexpr double MARGIN = 20;
constexpr int S = CardData::SPADE, He = CardData::HEART, D = CardData::DIAMOND, C = CardData::CLUB;

struct PresetCard {
    int suit, rank;
};
// load_preset copies a list as it stands, so each one must hold HAND_SIZE cards with no card more
// than twice. The index is the button's id and the place in PRESET_NAMES.
const std::vector<std::vector<PresetCard>>& presets() {
    static const std::vector<std::vector<PresetCard>> all = {
        {{S, 10},
         {S, 11},
         {S, 12},
         {S, 13},
         {He, 1},
         {D, 1},
         {C, 1},
         {C, 2},
         {D, 3},
         {He, 4},
         {S, 5},
         {C, 6},
         {D, 7},
         {He, 9}},
        {{S, 2},
         {S, 2},
         {He, 3},
         {He, 3},
         {D, 4},
         {D, 4},
         {C, 5},
         {C, 5},
         {S, 6},
         {S, 6},
         {He, 7},
         {He, 7},
         {D, 8},
         {D, 8}},
        {{S, 2},
         {S, 2},
         {He, 3},
         {He, 3},
         {D, 4},
         {D, 4},
         {C, 5},
         {C, 5},
         {S, 6},
         {S, 6},
         {He, 7},
         {He, 7},
         {D, 13},
         {C, 12}},
        {{S, 2},
         {S, 2},
         {He, 3},
         {He, 3},
         {D, 4},
         {D, 4},
         {C, 5},
         {C, 5},
         {S, 6},
         {S, 6},
         {He, 7},
         {He, 8},
         {He, 9},
         {He, 10}},
        {{S, 2},
         {S, 2},
         {He, 3},
         {He, 3},
         {D, 4},
         {D, 4},
         {C, 5},
         {C, 5},
         {He, 7},
         {He, 8},
         {He, 9},
         {D, 13},
         {C, 12},
         {S, 11}},
    };
    return all;
}

// Compares by suit and rank, not by record. A null card matches nothing, and for a joker the rank
// is ignored.
bool same_card(const Card& c, int suit, int rank) {
    if (!c) return false;
    if (suit == CardData::JOKER) return c->is_joker();
    return !c->is_joker() && c->suit == suit && c->rank == rank;
}
} // namespace

AdminLayout AdminUI::layout(QSizeF screen) {
    AdminLayout l;
    const double w = screen.width(), h = screen.height();
    // Thirteen columns and twelve gaps of 6 fill the width between the margins. At width 1152 a
    // cell is 1040 / 13 = 80 wide and 100 high, so the rows start at 150, 258, 366 and 474.
    const double cw = (w - 2 * MARGIN - 12 * 6) / 13, ch = cw * 1.25;
    const double top = 150;
    for (int s = 0; s < 4; ++s)
        for (int r = 1; r <= 13; ++r)
            l.cells.push_back(
                AdminCell{QRectF(MARGIN + (r - 1) * (cw + 6), top + s * (ch + 8), cw, ch), s, r});
    const double joker_top = top + 4 * (ch + 8);
    // Two columns and the gap between them, 166 wide in the same example, so its right edge meets
    // that of the second column.
    l.cells.push_back(AdminCell{QRectF(MARGIN, joker_top, 2 * cw + 6, ch), CardData::JOKER, 0});
    const double ind_top = joker_top + ch + 24;
    // Keeps the 150 by 215 proportion of CardView.
    const double iw = 1.4 * cw, ih = iw * 215.0 / 150.0;
    const double label_w = 180;
    l.ind_slot = QRectF(MARGIN + label_w, ind_top, iw, ih);
    const double mode_x = l.ind_slot.right() + 20;
    l.mode_btn = QRectF(mode_x, ind_top + (ih - 70) / 2, w - MARGIN - mode_x, 70);
    const double preset_top = ind_top + ih + 60;
    const double pw = (w - 2 * MARGIN - 4 * 10) / 5;
    for (int i = 0; i < 5; ++i)
        l.presets.push_back(AdminPreset{QRectF(MARGIN + i * (pw + 10), preset_top, pw, 70), i});
    // The strip and the bottom buttons are measured up from the lower edge, while everything above
    // is measured down from the top.
    l.strip = QRectF(0, h - 200, w, 100);
    const double sw = (w - 2 * MARGIN) / OfflineGame::HAND_SIZE;
    for (int i = 0; i < OfflineGame::HAND_SIZE; ++i)
        l.strip_slots.push_back(QRectF(MARGIN + i * sw, h - 200, sw, 95));
    const double bw = (w - 2 * MARGIN - 3 * 10) / 4;
    const double by = h - 84;
    l.clear = QRectF(MARGIN, by, bw, 70);
    l.random = QRectF(MARGIN + (bw + 10), by, bw, 70);
    l.deal = QRectF(MARGIN + 2 * (bw + 10), by, bw, 70);
    l.close = QRectF(MARGIN + 3 * (bw + 10), by, bw, 70);
    return l;
}

// strip_slots is not copied: click() works the slot out from m.screen_w, so the layout must have
// been made for that same width.
void AdminUI::store_layout(OfflineGame& m, const AdminLayout& l) {
    m.admin_cells = l.cells;
    m.admin_mode_btn = l.mode_btn;
    m.admin_ind_slot = l.ind_slot;
    m.admin_clear = l.clear;
    m.admin_random = l.random;
    m.admin_deal = l.deal;
    m.admin_close = l.close;
    m.admin_presets = l.presets;
    m.admin_strip = l.strip;
}

Card AdminUI::pc(int suit, int rank) {
    return suit == CardData::JOKER ? make_joker() : make_card(suit, rank);
}

int AdminUI::count_hand(const OfflineGame& m, int suit, int rank) {
    return int(std::count_if(m.admin_picked.begin(), m.admin_picked.end(),
                             [&](const Card& c) { return same_card(c, suit, rank); }));
}

// Counts the indicator as one of the two copies: with a card as indicator and once in the hand the
// answer is 2, and click() adds no third. Jokers are counted in the hand alone.
int AdminUI::count_all(const OfflineGame& m, int suit, int rank) {
    int n = count_hand(m, suit, rank);
    if (suit != CardData::JOKER && same_card(m.admin_indicator, suit, rank)) ++n;
    return n;
}

// Replaces the whole hand with the first HAND_SIZE cards of a shuffled double pack of 104 cards
// and two jokers.
void AdminUI::fill_random(OfflineGame& m) {
    std::vector<Card> all;
    for (int pack = 0; pack < 2; ++pack)
        for (int s = 0; s < 4; ++s)
            for (int r = 1; r <= 13; ++r)
                all.push_back(pc(s, r));
    all.push_back(make_joker());
    all.push_back(make_joker());
    // Takes one copy of the indicator out before the shuffle, leaving 105 cards, so the hand can
    // hold at most the other copy.
    if (m.admin_indicator) {
        auto it = std::find_if(all.begin(), all.end(), [&](const Card& c) {
            return same_card(c, m.admin_indicator->suit, m.admin_indicator->rank);
        });
        if (it != all.end()) all.erase(it);
    }
    std::shuffle(all.begin(), all.end(), m.rng);
    m.admin_picked.assign(all.begin(), all.begin() + OfflineGame::HAND_SIZE);
}

void AdminUI::load_preset(OfflineGame& m, int id) {
    if (id < 0 || id >= int(presets().size())) return;
    m.admin_picked.clear();
    for (const PresetCard& p : presets()[id])
        m.admin_picked.push_back(pc(p.suit, p.rank));
    // Drops an indicator whose two copies are both in the preset, as it would be a third. One copy
    // in the hand leaves it in place.
    if (m.admin_indicator && count_hand(m, m.admin_indicator->suit, m.admin_indicator->rank) >= 2)
        m.admin_indicator = nullptr;
}

// The first rectangle that holds the point decides, and the rest are not tried. Branches that
// change the picker end in recalc(); dealing goes on to start_game() instead.
void AdminUI::click(OfflineGame& m, QPointF p) {
    auto changed = [&m] { m.recalc(); };
    if (m.admin_close.contains(p)) {
        m.admin_open = false;
        m.admin_picked.clear();
        m.admin_indicator = nullptr;
        changed();
        return;
    }
    if (m.admin_clear.contains(p)) {
        m.admin_picked.clear();
        m.admin_indicator = nullptr;
        changed();
        return;
    }
    if (m.admin_random.contains(p)) {
        fill_random(m);
        changed();
        return;
    }
    if (m.admin_mode_btn.contains(p)) {
        // Flips between 0, where a cell adds to the hand, and 1, where it sets the indicator.
        m.admin_pick_mode = 1 - m.admin_pick_mode;
        changed();
        return;
    }
    if (m.admin_ind_slot.contains(p)) {
        m.admin_indicator = nullptr;
        changed();
        return;
    }
    for (const AdminPreset& b : m.admin_presets)
        if (b.rect.contains(p)) {
            load_preset(m, b.id);
            changed();
            return;
        }
    if (m.admin_deal.contains(p)) {
        // Only a full hand can be dealt; the indicator may still be null.
        if (int(m.admin_picked.size()) != OfflineGame::HAND_SIZE) return;
        // Both are handed over before the picks are cleared and before start_game() runs.
        m.forced_hand = m.admin_picked;
        m.forced_indicator = m.admin_indicator;
        m.admin_picked.clear();
        m.admin_indicator = nullptr;
        m.admin_open = false;
        m.lg(QStringLiteral(">>> TEST ELİ SEÇİLDİ"));
        m.start_game();
        return;
    }
    if (m.admin_strip.contains(p)) {
        const double sw = (m.screen_w - 2 * MARGIN) / OfflineGame::HAND_SIZE;
        const double x = p.x() - MARGIN;
        // The strip spans the full width, margins included. Without the lower bound a press just
        // left of the first slot would count as slot 0, because int() cuts towards zero. With
        // slots 80 wide, a press at 190 gives 170 / 80, slot 2.
        if (x >= 0 && x < sw * OfflineGame::HAND_SIZE) {
            const int i = int(x / sw);
            if (i < int(m.admin_picked.size())) {
                // The cards after it move one slot to the left.
                m.admin_picked.erase(m.admin_picked.begin() + i);
                changed();
            }
        }
        return;
    }
    for (const AdminCell& cell : m.admin_cells) {
        if (!cell.rect.contains(p)) continue;
        if (m.admin_pick_mode == 1) {
            if (cell.suit == CardData::JOKER) return;
            // Asks count_hand, not count_all, because the new indicator replaces the old one,
            // which therefore must not count against it.
            if (count_hand(m, cell.suit, cell.rank) >= 2) return;
            m.admin_indicator = pc(cell.suit, cell.rank);
            // Goes back to filling the hand, so each switch of mode sets one indicator.
            m.admin_pick_mode = 0;
        } else {
            if (int(m.admin_picked.size()) >= OfflineGame::HAND_SIZE) return;
            if (count_all(m, cell.suit, cell.rank) >= 2) return;
            m.admin_picked.push_back(pc(cell.suit, cell.rank));
        }
        changed();
        return;
    }
}

int OfflineGame::admin_count(int suit, int rank) const {
    return AdminUI::count_all(*this, suit, rank);
}

} // namespace vorta
