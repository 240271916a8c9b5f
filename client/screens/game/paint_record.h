#pragma once
// What the last paint left for input: the tap zones in drawing order, the frames of the
// table melds, the hit areas of the hand's cards, the discard zone and the hand's slot
// geometry. Painting rebuilds it every time; presses are judged against it alone.

#include "rules/online/card_id.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

namespace vorta::game {

// What a tap zone is: the action buttons and the other controls of the table view, the piles
// it takes taps on, the buttons of its pop-ups and of the views that replace it.
enum class ZoneId : std::uint8_t {
    // the action buttons
    DKAL,
    AT,
    AL,
    ISLE,
    ELAC,
    DEVAM,
    CIFT,
    IPTAL,
    GOSTGERIAL,
    // the piles
    GOSTERGE_Z,
    DECK_TAP,
    YER_TAP,
    // the hand's sort buttons and the top bar
    SORT_DUZ,
    SORT_CIFT,
    SURRENDER,
    GOSTAL,
    GOSTBENDE,
    CHAT,
    REFRESH,
    SCORES,
    // the views that replace the table
    QUIT_END,
    QUIT_ADMIN,
    // the pop-ups; the rows of the lay-off choice carry their option's index
    SUR_YES,
    SUR_NO,
    OPEN_YES,
    OPEN_NO,
    ISLEOPT,
    ISLE_CANCEL,
};

struct TapZone {
    ZoneId id = ZoneId::DKAL;
    QRectF rect;
    bool enabled = true;
    int index = 0; // which of several zones of one id (the lay-off choice's rows)
};

struct MeldFrame {
    QRectF rect;
    int meld = -1; // position in the engine state's melds
};

struct HandHit {
    QRectF rect;
    online_rules::CardId card;
    int slot = -1;
};

// The hand's slot grid as last laid out; `valid` is false until a table view was painted.
struct HandLayout {
    static constexpr double GAP = 6.0;
    static constexpr double MARGIN_X = 12.0;
    bool valid = false;
    int cols = 10;
    double cw = 0;       // slot width
    double ch = 0;       // slot height
    double x = MARGIN_X; // left of column 0
    double y = 0;        // top of row 0

    QRectF slot_rect(int slot) const;
    // The slot under a point, or -1; each slot owns the gap to its right and below it.
    int slot_at(QPointF p) const;
};

struct PaintRecord {
    std::vector<TapZone> zones;
    std::vector<MeldFrame> meld_frames;
    std::vector<HandHit> hand_hits;
    QRectF yer_rect; // the discard zone: the drop zone for throwing
    // The other players' panels by seat, where the live part marks a seat whose person is away.
    std::vector<std::pair<int, QRectF>> seat_panels;
    HandLayout hand;

    void clear() { *this = PaintRecord{}; }
    void add_zone(ZoneId id, const QRectF& rect, bool enabled = true, int index = 0) {
        zones.push_back({id, rect, enabled, index});
    }
    // The first zone in drawing order that holds the point.
    const TapZone* zone_at(QPointF p) const;
    // The last zone in drawing order that holds the point: the topmost, as overlays draw
    // theirs above the table's.
    const TapZone* top_zone_at(QPointF p) const;
    const TapZone* zone(ZoneId id, int index = 0) const;
    // The zone of this id holds the point.
    bool hits(ZoneId id, QPointF p, int index = 0) const {
        const TapZone* z = zone(id, index);
        return z && z->rect.contains(p);
    }
};

} // namespace vorta::game
