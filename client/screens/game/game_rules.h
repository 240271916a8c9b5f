#pragma once
// The screen's decisions as plain functions over the documents and the hand: which
// buttons are shown and enabled, why a disabled control refuses, what move each control
// sends, the opening check, and what a tap on a table meld carries out. No state and no
// drawing; the controller and the painter both ask these.

#include "game_doc.h"
#include "paint_record.h"
#include "protocol/names.h"
#include "rules/online/hand_groups.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace vorta::game {

// Action names of the moves.
namespace actions = protocol::action;

struct MoveRequest {
    QString action;
    QJsonObject payload;
    friend bool operator==(const MoveRequest&, const MoveRequest&) = default;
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
    ZoneId id;
    const char* label;
    bool enabled = false;
};

// The 6 action buttons in their places, or 7 while "GÖST GERİAL" is shown.
std::vector<ActionButton> action_buttons(const TurnFacts& f);
bool gost_back_shown(const TurnFacts& f);
// The control left of "YENİLDİM": "GÖSTERGEYİ AL", "GÖST BENDE" or none.
std::optional<ActionButton> indicator_button(const TurnFacts& f);

// The free take ("YAKAL") in the first turn of a set or once gone double, else "AKAL".
MoveRequest take_discard_move(const TurnFacts& f);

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

MoveRequest throw_move(const CardId& card);
MoveRequest lay_off_move(const online_rules::LayOffOption& option, const CardId& card);
// A tap on a table meld with a card selected: what the lay-off search offers for that card
// on that meld (the joker swap first, else the place it names); when it offers nothing
// there, the joker take on a meld with a joker and the lay-off at "son" on any other, so
// that the server's refusal explains.
MoveRequest meld_tap_move(const TurnFacts& f, int meld_idx);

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
MoveRequest open_move(bool devam, const std::vector<CardList>& groups, bool dbl);

bool is_progress(const QString& status);

} // namespace vorta::game
