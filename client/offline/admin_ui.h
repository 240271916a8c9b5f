#pragma once
// The test-hand picker: choose the person's first hand and the indicator before a game.
//
// Its rectangles come from one pure function, layout(screen size). The controller stores the
// result on its admin_* fields at every recompute while the picker is open; the drawing reads
// those fields and click() hit-tests them, so drawing and input always agree.

#include "rules/offline/card.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace vorta {

class OfflineGame;
struct AdminCell;
struct AdminPreset;

struct AdminLayout {
    std::vector<AdminCell> cells; // 52 cards in suit rows, then the joker (suit -1, rank 0)
    QRectF mode_btn, ind_slot, clear, random, deal, close;
    std::vector<AdminPreset> presets;
    QRectF strip;                    // the chosen-hand band, 100 units high, full width
    std::vector<QRectF> strip_slots; // the 14 slots of the chosen hand
};

class AdminUI {
public:
    static constexpr const char* PRESET_NAMES[] = {"DÜZ AÇIŞ", "7 ÇİFT", "6 ÇİFT", "5 ÇİFT + 4'LÜ",
                                                   "4 ÇİFT + 3'LÜ"};

    static AdminLayout layout(QSizeF screen);
    static void store_layout(OfflineGame& m, const AdminLayout& l);

    static void click(OfflineGame& m, QPointF pos);
    static void fill_random(OfflineGame& m);
    static void load_preset(OfflineGame& m, int id);
    static int count_hand(const OfflineGame& m, int suit, int rank);
    static int count_all(const OfflineGame& m, int suit, int rank);
    static Card pc(int suit, int rank);
};

} // namespace vorta
