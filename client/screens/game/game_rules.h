#pragma once
// The screen's decisions as plain functions over the documents and the hand: which
// buttons are shown and enabled, why a disabled control refuses, what move each control
// sends, the opening check, and what a tap on a table meld carries out. No state and no
// drawing; the controller and the painter both ask these.

#include "game_doc.h"
#include "protocol/names.h"
#include "rules/online/hand_groups.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace vorta::game {

// Ids of the tap zones.
namespace ids {
inline constexpr char DKAL[] = "DKAL";
inline constexpr char AT[] = "AT";
inline constexpr char AL[] = "AL";
inline constexpr char ISLE[] = "ISLE";
inline constexpr char ELAC[] = "ELAC";
inline constexpr char DEVAM[] = "DEVAM";
inline constexpr char CIFT[] = "CIFT";
inline constexpr char IPTAL[] = "IPTAL";
inline constexpr char GOSTGERIAL[] = "GOSTGERIAL";
inline constexpr char GOSTERGE_Z[] = "GOSTERGE_Z";
inline constexpr char DECK_TAP[] = "DECK_TAP";
inline constexpr char YER_TAP[] = "YER_TAP";
inline constexpr char SORT_DUZ[] = "SORT_DUZ";
inline constexpr char SORT_CIFT[] = "SORT_CIFT";
inline constexpr char SURRENDER[] = "SURRENDER";
inline constexpr char GOSTAL[] = "GOSTAL";
inline constexpr char GOSTBENDE[] = "GOSTBENDE";
inline constexpr char CHAT[] = "CHAT";
inline constexpr char REFRESH[] = "REFRESH";
inline constexpr char SCORES[] = "SCORES";
inline constexpr char QUIT_END[] = "QUIT_END";
inline constexpr char QUIT_ADMIN[] = "QUIT_ADMIN";
inline constexpr char SUR_YES[] = "SUR_YES";
inline constexpr char SUR_NO[] = "SUR_NO";
inline constexpr char OPEN_YES[] = "OPEN_YES";
inline constexpr char OPEN_NO[] = "OPEN_NO";
inline constexpr char ISLEOPT[] = "ISLEOPT_%1";
inline constexpr char ISLE_CANCEL[] = "ISLE_CANCEL";
} // namespace ids

// Action names of the moves.
namespace actions = protocol::action;

struct Move {
    QString action;
    QJsonObject payload;
    friend bool operator==(const Move&, const Move&) = default;
};

// What the rules read of one moment: the documents, the hand slots with their analysis and
// the selected card.
struct TurnFacts {
    const GameSnapshot& doc;
    const online_rules::HandSlots& hand_slots;
    const online_rules::HandAnalysis& analysis;
    CardId selected; // empty: nothing selected

    const EngineDoc& e() const { return doc.engine; }
    bool my_turn() const { return doc.my_turn(); }
    bool drawn() const { return doc.engine.turn_drawn; }
    bool opened() const { return doc.me().opened; }
    bool dbl() const { return doc.me().went_double; }
    bool ak() const { return doc.engine.has_ak(); }
    int deck() const { return doc.engine.deck_count; }
    bool one_selected() const { return !selected.empty(); }
    int slot_count() const;
    int valid_count() const;
};

struct ActionButton {
    const char* id;
    const char* label;
    bool enabled = false;
};

// The 6 action buttons in their places, or 7 while "GÖST GERİAL" is shown.
std::vector<ActionButton> action_buttons(const TurnFacts& f);
bool gost_back_shown(const TurnFacts& f);
// The control left of "YENİLDİM": "GÖSTERGEYİ AL", "GÖST BENDE" or none.
std::optional<ActionButton> indicator_button(const TurnFacts& f);

// The free take ("YAKAL") in the first turn of a set or once gone double, else "AKAL".
Move take_discard_move(const TurnFacts& f);

// The refusal of a press on a zone, or empty when the press may go on.
QString deck_tap_refusal(const TurnFacts& f);
QString yer_tap_refusal(const TurnFacts& f);
QString isle_refusal(const TurnFacts& f);
QString gostal_refusal(const TurnFacts& f);
// Why "GÖST BENDE" cannot be declared now, or empty when it can (the control is then enabled).
QString gostbende_refusal(const TurnFacts& f);
// The refusal of a drop on the discard zone (the drop does not look at the AK card).
QString drop_throw_refusal(const TurnFacts& f, const CardId& card);
// The refusal of a press on an enabled "AT" for the selected card: the throw rule's.
QString at_press_refusal(const TurnFacts& f);

// The card could be laid off and both its copies are in the hand: thrown, it locks the pile.
bool locks_pile(const TurnFacts& f, const CardId& card);
// The lock hint: one card selected on the own turn after drawing, which would lock the pile.
bool lock_hint_shown(const TurnFacts& f);

Move throw_move(const CardId& card);
Move lay_off_move(const online_rules::LayOffOption& option, const CardId& card);
// A tap on a table meld with a card selected: what the lay-off search offers for that card
// on that meld (the joker swap first, else the place it names); when it offers nothing
// there, the joker take on a meld with a joker and the lay-off at "son" on any other, so
// that the server's refusal explains.
Move meld_tap_move(const TurnFacts& f, int meld_idx);

struct OpenCheck {
    bool ok = false;
    QString reason;
    std::vector<CardList> groups;
    bool dbl = false;
    int total = 0;
    int pairs = 0;
    int pers = 0;
};
OpenCheck open_check(const TurnFacts& f);

// The opening move from the groups captured when "AÇ" or "DEVAM AÇ" was pressed.
Move open_move(bool devam, const std::vector<CardList>& groups, bool dbl);

bool is_progress(const QString& status);

} // namespace vorta::game
