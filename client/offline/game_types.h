#pragma once
// Plain records of the offline table that the controller keeps and the painter reads.

#include "card_view.h"
#include "rules/core/opening.h"
#include "rules/offline/table.h"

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

// The ten action buttons, in the order of their places: five in the upper row, five below.
enum class ButtonId {
    DrawDeck,    // "DESTEDEN AL"
    DrawDiscard, // "AÇILANDAN AL"
    GiveBack,    // "GERİ VER"
    GoDouble,    // "ÇİFT"
    Indicator,   // "GÖST"
    Arrange,     // "DİZ"
    Open,        // "AÇ"
    Continue,    // "DEVAM"
    LayOff,      // "İŞLE"
    Throw,       // "AT"
};
inline constexpr int BUTTON_COUNT = 10;

struct ButtonRecord {
    QRectF rect;
    QString l1;
    QString l2;
    ButtonId id = ButtonId::DrawDeck;
    bool enabled = false;
};
// The button's name as the log writes it, in UTF-8: "DESTEDEN AL", "GÖST", ...
const char* button_name(ButtonId id);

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

// A lay-off option offered by the meld pick overlay; the box drawn for it is in HitRects.
struct MeldChoice : LayOffOption {};

struct MeldRect {
    QRectF rect;
    int meld = 0;
};

struct SetupRect {
    QRectF rect;
    QString key;
    int value = 0; // booleans as 0 / 1
};

// Where the last paint drew what pointer input hit-tests. The painter writes it and the
// pointer handler reads it; it is no game state: no rule, recompute or log line reads it,
// so painting more often or less often changes nothing of the game.
struct HitRects {
    QRectF logout_btn, sound_btn;
    std::vector<SetupRect> setup_rects;
    QRectF start_btn, admin_btn;
    QRectF result_btn, final_btn, confirm_yes, confirm_no;
    std::vector<MeldRect> meld_rects;
    // The boxes of the meld pick overlay's rows, one per entry of `meld_options`.
    std::vector<QRectF> meld_choices;
};

// The four choices of the setup screen. They outlive one offline game: a new game started
// while the program runs offers the last choices again.
struct SetupChoices {
    int set_count = 9;
    int baraj = rules_core::DEFAULT_BARRIER;
    bool escalating = true;
    int move_secs = 60;
    bool operator==(const SetupChoices&) const = default;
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
