/*
 * Answers input's questions about the last paint: which hand slot or tap zone lies under a point.
 * slot_rect and slot_at use the same step of card size plus gap, so they must change together.
 */
#include "paint_record.h"

#include "rules/online/hand_groups.h"

#include <cmath>

namespace vorta::game {

QRectF HandLayout::slot_rect(int slot) const {
    const int row = slot / cols, col = slot % cols;
    return {x + col * (cw + GAP), y + row * (ch + GAP), cw, ch};
}

int HandLayout::slot_at(QPointF p) const {
    if (!valid || cw <= 0 || ch <= 0) return -1;
    // Rounding down puts a point just left of the grid in column -1, which is rejected below; a
    // plain cast would give 0.
    const int col = int(std::floor((p.x() - x) / (cw + GAP)));
    const int row = int(std::floor((p.y() - y) / (ch + GAP)));
    if (col < 0 || col >= cols || row < 0 || row >= online_rules::HAND_ROWS) return -1;
    return row * cols + col;
}

const TapZone* PaintRecord::zone_at(QPointF p) const {
    for (const TapZone& z : zones)
        if (z.rect.contains(p)) return &z;
    return nullptr;
}

const TapZone* PaintRecord::top_zone_at(QPointF p) const {
    for (auto it = zones.rbegin(); it != zones.rend(); ++it)
        if (it->rect.contains(p)) return &*it;
    return nullptr;
}

const TapZone* PaintRecord::zone(ZoneId id, int index) const {
    for (const TapZone& z : zones)
        if (z.id == id && z.index == index) return &z;
    return nullptr;
}

} // namespace vorta::game
