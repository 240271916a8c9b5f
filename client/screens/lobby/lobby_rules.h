#pragma once
// The lobby's decisions as plain functions over the server's documents: the two
// signatures that decide whether anything is redrawn, the buttons and texts of a
// table row, the presence lines, the create panel's choices and the coalesced refresh.

#include "client/services/documents.h"
#include "rules/core/opening.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <array>
#include <optional>

namespace vorta::lobby {

// The user sits at the table: some seat names the user by object `_id` or bare id.
bool sits_at(const services::TableDoc& table, const QString& my_id);

// What the table list shows, reduced to what changes its rows and buttons: the
// running game, an administrator's limit and open count, and per table its id, status,
// number of seats and whether the user sits there. Names and rules are left out on
// purpose: a renamed table redraws nothing.
QString list_signature(const QString& active_game_id,
                       const std::optional<services::SettingsRecord>& admin_settings,
                       const QJsonArray& tables, const QString& my_id);

// The lobby's list of who is online as the server keeps it for this user: the records in
// the list's order (the people at the user's table first, then the first of everybody by
// name) and how many are online in all.
struct PresenceList {
    QJsonArray users;
    int total = 0;
};
// The whole list of a "presence:update"; without a count (a server that sends everybody) the
// records are everybody.
PresenceList presence_list(const QJsonObject& update);
// Takes a "presence:change" into the list held: the names gone and the records changed are
// taken out, and the changed records put back in at their place in the list's order.
void apply_presence_change(PresenceList& list, const QJsonObject& change);

// The count and every presence record's user name, place and table name.
QString presence_signature(const PresenceList& list);

enum class MainButton { none, enter, join };
struct RowButtons {
    MainButton main = MainButton::none;
    bool watch = false;
    bool remove = false;
    friend bool operator==(const RowButtons&, const RowButtons&) = default;
};
RowButtons row_buttons(const services::TableDoc& table, const QString& my_id, bool admin);

// "3 set · baraj 71 · 2/4 oyuncu", or the raw status for an administrator.
QString row_info(const services::TableDoc& table, bool admin);

struct PresenceLine {
    QString text;
    QString at; // the style class: "table", "game" or "lobby"
};
PresenceLine presence_line(const services::PresenceRecord& record);

// The settings card reads a missing limit as 20, unlike the signature, which reads 0.
int card_limit(const services::SettingsRecord& settings);
QString limit_line(const services::SettingsRecord& settings);
inline constexpr std::array<int, 4> LIMIT_CHOICES{2, 5, 10, 15};
int clamp_limit(int limit);

// The create panel's choices; they live as long as the lobby does.
struct CreateChoices {
    int capacity = 4;
    int set_count = 9;
    int baraj = rules_core::DEFAULT_BARRIER;
    int move_time = 60;
    int escalating = 1;    // KDV: 0 "Kapalı", 1 "Açık"
    int private_table = 0; // 1: in no list, joined by its code
    QJsonObject body() const;
};

struct ChoiceRow {
    const char* label;
    int CreateChoices::*field;
    std::array<int, 4> options;
    int option_count;
};
// The panel's rows in their order; the KDV row's options are 0 and 1.
const std::array<ChoiceRow, 6>& choice_rows();
QString option_text(const ChoiceRow& row, int value);

// The server refused to create because the user already sits somewhere.
bool says_already_seated(const QString& error);

// At most one refresh runs; asks while it runs fold into one more after it.
class CoalescedRefresh {
public:
    // True when the caller should start a refresh now.
    bool ask() {
        if (_refreshing) {
            _refresh_again = true;
            return false;
        }
        _refreshing = true;
        _refresh_again = false;
        return true;
    }
    // Ends the running refresh; true when one more should start now.
    bool finish() {
        _refreshing = false;
        return std::exchange(_refresh_again, false);
    }
    bool running() const { return _refreshing; }

private:
    bool _refreshing = false;
    bool _refresh_again = false;
};

} // namespace vorta::lobby
