#pragma once

// Read-only views over the server's documents. Each view wraps the JSON object as it
// came and answers with the documented default for any missing or mistyped key, so
// the screens never test for presence or type themselves.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace vorta::services {

// The user record that came with the token. Keys we do not read are kept in `raw`.
struct UserRecord {
    QJsonObject raw;
    QString id() const;
    QString username() const;
    bool is_admin() const;
    int chips() const;
};

struct TableRulesDoc {
    int set_count = 0;
    int baraj = 0;
    int min_move_time = 0;
    bool arttirmali = false;
    int entry_chips = 0;
};

struct SeatRecord {
    QJsonObject raw;
    int seat_index() const;
    QString user_id() const;
    // Empty when the seat names its user by id only.
    QString username() const;
    bool ready() const;
    bool is_ai() const;
    QString ai_name() const;
};

struct TableDoc {
    QJsonObject raw;
    bool is_empty() const { return raw.isEmpty(); }
    QString id() const;
    // "Masa" when missing or empty.
    QString name() const;
    QString status() const;
    // "finished" and "cancelled" tables are closed; every other status is open.
    bool is_closed() const;
    TableRulesDoc rules() const;
    int capacity() const;
    std::vector<SeatRecord> seats() const;
    QString creator_id() const;
    QString creator_name() const;
    // Empty when null or missing: no game runs.
    QString current_game() const;
    QString created_at() const;
    // A private table's code, which those seated there pass on; empty for a public table.
    QString code() const;
};

struct PresenceRecord {
    QJsonObject raw;
    QString username() const;
    QString at() const;
    QString table_name() const;
};

struct SettingsRecord {
    QJsonObject raw;
    int max_open_tables() const;
    int open_count() const;
};

struct PlayerRecord {
    QJsonObject raw;
    int seat() const;
    QString user_id() const;
    QString name() const;
    bool is_ai() const;
    QString ai_name() const;
};

struct GameDoc {
    QJsonObject raw;
    bool is_empty() const { return raw.isEmpty(); }
    QString id() const;
    QString status() const;
    QString table() const;
    std::vector<PlayerRecord> players() const;
    QJsonObject engine_state() const;
};

// The few engine-state keys the services read; the game screen reads the rest.
struct EngineView {
    QJsonObject raw;
    int current_turn_seat() const;
    // The hand of the first engine player entry with this seat; empty when none.
    QStringList hand_of(int seat) const;
};

} // namespace vorta::services
