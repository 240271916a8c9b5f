#pragma once
// What the last paint left for input: the tap zones in drawing order, the frames of the
// table melds, the hit areas of the hand's cards, the discard zone and the hand's slot
// geometry. Painting rebuilds it every time; presses are judged against it alone.

#include "rules/online/card_id.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

namespace vorta::game {

struct TapZone {
    QString id;
    QRectF rect;
    bool enabled = true;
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
    double cw = 0; // slot width
    double ch = 0; // slot height
    double y = 0;  // top of row 0

    QRectF slot_rect(int slot) const;
    // The slot under a point, or -1; each slot owns the gap to its right and below it.
    int slot_at(QPointF p) const;
};

struct PaintRecord {
    std::vector<TapZone> zones;
    std::vector<MeldFrame> meld_frames;
    std::vector<HandHit> hand_hits;
    QRectF yer_rect; // the discard zone: the drop zone for throwing
    HandLayout hand;
    QString status_drawn; // the status text this paint showed (empty: none)

    void clear() { *this = PaintRecord{}; }
    void add_zone(const QString& id, const QRectF& rect, bool enabled = true) {
        zones.push_back({id, rect, enabled});
    }
    // The first zone in drawing order that holds the point.
    const TapZone* zone_at(QPointF p) const;
    const TapZone* zone(const QString& id) const;
    // The zone of this id holds the point (for overlays, whose zones lie above the table's).
    bool hits(const QString& id, QPointF p) const {
        const TapZone* z = zone(id);
        return z && z->rect.contains(p);
    }
};

} // namespace vorta::game
