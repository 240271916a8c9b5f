#pragma once
// The server's own records. They are kept in memory by the services and written through the
// Store on every change; documents.h turns them into the JSON the client reads.

#include "server/common/rating.h"
#include "server/engine/table_rules.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace vorta::server {

struct User {
    QString id; // 24 hex characters
    QString username;
    QString email; // stored lower-cased
    QString password_hash;
    bool is_admin = false;
    qint64 chips = 1000;
    QString created_at; // ISO 8601, UTC
};

struct Session {
    QString token_hash; // hex SHA-256 of the bearer token; the token itself is never kept
    QString user_id;
    QString created_at;
    QString last_used_at; // empty in stores written before it was kept: then created_at
};

// The table's choices, checked by engine::refused_rule() wherever they come in.
using TableRules = engine::TableRules;

struct Seat {
    int seat_index = 0;
    QString user_id; // empty for a bot
    bool ready = false;
    bool is_ai = false;
    QString ai_name;
};

struct Table {
    QString id;
    QString name;
    QString status = QStringLiteral("waiting"); // waiting, ready, playing, finished, cancelled
    TableRules rules;
    int capacity = 4;
    // The occupied seats, in seat order, as the table filled them. Once a game runs at the table
    // these stay as they were at its start: who plays a seat from then on (a person who gave it
    // up left it to a bot) is the game's record, which the lobby reads.
    std::vector<Seat> seats;
    QString creator_id;
    QString current_game; // empty while no game runs
    QString created_at;
    qint64 version = 0; // grows by one at every stored change
    // A private table's code, unique among the open tables; empty for a public table. The
    // table is in no list and is joined by the code alone.
    QString code;

    bool is_private() const { return !code.isEmpty(); }
    bool is_open() const {
        return status == u"waiting" || status == u"ready" || status == u"playing";
    }
    const Seat* seat_at(int index) const {
        for (const Seat& s : seats)
            if (s.seat_index == index) return &s;
        return nullptr;
    }
};

// One entry of a game's move log: what the engine was given, so that the game can be played
// again from its start. `kind` is one of the history::log_kind names; `detail` is compact JSON
// (a move's action and payload; the whole engine state for a start or a state laid out).
struct LogEntry {
    qint64 at_ms = 0;
    QString kind;
    int seat = -1;
    QByteArray detail;
    qint64 version = 0; // as read back: the game's version at the change (the record's on write)
};

// A set as it was dealt: the engine's whole state right after the deal, as its own JSON, so
// that whatever the engine keeps of a set (its seed and what makes it checkable) comes along.
struct SetRecord {
    int set_no = 0;
    QByteArray state;
};

// One seat of a finished game as the history lists it, with the facts its statistics add up.
struct HistorySeat {
    int seat = 0;
    QString user_id; // empty for a bot
    QString name;
    bool is_ai = false;
    bool surrendered = false;
    int placement = 0; // 1 for the winner
    int score = 0;     // the game's total
    // Sets the person played, and of those the ones opened, gone double, and their penalties.
    int sets = 0;
    int sets_opened = 0;
    int sets_double = 0;
    int penalty = 0;
    // Sets a bot played for the person while away, and the points they brought.
    int bot_sets = 0;
    int bot_score = 0;
};

// What is kept of a game once it has ended, besides its log and its sets.
struct GameSummary {
    QString game_id;
    QString table_id;
    QString table_name;
    QByteArray rules;   // the table rules, as the table document writes them
    QByteArray results; // every set's result, as the engine writes them
    QString started_at;
    QString finished_at;
    int winner_seat = -1;
    std::vector<HistorySeat> seats;
    // Played at a private table: a rating leaves it out.
    bool private_table = false;
};

// A person's place in the standings: the rating, the games it counts, and the place (1 the
// best; ties of points go by user id).
struct Standing {
    QString user_id;
    rating::Rating rating;
    int games = 0;
    qint64 place = 0;
};

// A person's friends, the friend requests they got and sent, and those they blocked: user ids.
struct FriendLinks {
    std::vector<QString> friends;
    std::vector<QString> requests_in;
    std::vector<QString> requests_out;
    std::vector<QString> blocked;
};

// An invitation to sit at a table, waiting for its answer while the table waits.
struct Invitation {
    QString to_id;
    QString table_id;
    QString from_id;
    QString created_at;
};

// What one game did to a person's rating.
struct RatingChange {
    QString user_id;
    rating::Rating before;
    rating::Rating after;
    bool first = false; // the person had no rating before
};

// One line of a user's history: the game and the user's seat in it.
struct HistoryLine {
    QString game_id;
    QString table_name;
    QString finished_at;
    int sets = 0;
    HistorySeat seat;
};

// A user's statistics over every finished game.
struct HistoryStats {
    int games = 0;
    int wins = 0;
    qint64 placement_sum = 0;
    qint64 sets = 0;
    qint64 sets_opened = 0;
    qint64 sets_double = 0;
    qint64 penalty = 0;
    qint64 bot_sets = 0;
    qint64 bot_score = 0;
};

struct GameRecord {
    QString id;
    QString table_id;
    QString status = QStringLiteral("playing"); // playing, finished
    // The engine's own serialised state, as compact JSON text. It holds the game's seats: who
    // plays each and whether a bot does, the one record of that once the game has begun.
    QByteArray engine;
    QString created_at;
    QString updated_at;
    qint64 version = 0; // grows by one at every stored change
    // Written with the row and not read back: the log entries of this change, the set it dealt,
    // and, for the change that ends the game, what the history keeps of it.
    std::vector<LogEntry> log;
    std::optional<SetRecord> dealt;
    std::optional<GameSummary> summary;
};

// One use of an administrator's full watch, with every hand: who watched which game, when.
struct AdminWatch {
    QString admin_id;
    QString game_id;
    QString table_id;
    QString at; // ISO 8601, UTC
};

struct Settings {
    int max_open_tables = 20;
    int next_table_number = 1;
};

} // namespace vorta::server
