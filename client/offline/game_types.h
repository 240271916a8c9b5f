#pragma once
// Plain records of the offline table that the controller keeps and the painter reads.

#include "card_view.h"
#include "offline/table.h"

#include <QRectF>
#include <QString>
#include <string>
#include <vector>

namespace vorta {

struct BotRecord {
    std::vector<Card> hand; // in the bot's own order: dealt cards first, drawn cards appended
    bool opened = false;
    bool is_double = false; // opened with pairs
    QString name;
};

struct ButtonRecord {
    QRectF rect;
    QString l1;
    QString l2;
    QString id;
    bool enabled = false;
};

// One valid group of the hand shown in the confirmation overlay.
struct ConfirmGroup {
    std::vector<Card> cards;
    std::string type;
    int points = 0;
};

struct PendingSwap {
    int meld = -1; // -1 when no swap is pending
    std::vector<Card> give;
    std::vector<Card> jokers;

    bool empty() const { return meld < 0; }
};

// A lay-off option offered by the meld pick overlay, with the box the overlay drew for it.
struct MeldChoice : LayoffOption {
    QRectF rect;
};

struct MeldRect {
    QRectF rect;
    int meld = 0;
};

struct SetupRect {
    QRectF rect;
    QString key;
    int value = 0; // booleans as 0 / 1
};

struct ResultRow {
    int player = 0;
    QString name;
    int penalty = 0;
    QString detail;
    int total = 0;
    std::vector<Card> cards;
};

struct RankRow {
    int player = 0;
    QString name;
    int total = 0;
    int rank = 0;
};

struct AdminCell {
    QRectF rect;
    int suit = 0;
    int rank = 1;
};

struct AdminPreset {
    QRectF rect;
    int id = 0;
};

// One pointer event as the shell delivers it, in canvas units.
struct PointerEvent {
    enum class Type { Press, Release, Move };
    Type type = Type::Press;
    QPointF pos;
    bool touch = false;
    bool primary = true;       // the mouse button that changed is the primary one
    bool primary_held = false; // the primary button (or the touch) is down after this event
};

} // namespace vorta
