#pragma once
// The server's own records. They are kept in memory by the services and written through the
// Store on every change; documents.h turns them into the JSON the client reads.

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

    bool is_open() const {
        return status == u"waiting" || status == u"ready" || status == u"playing";
    }
    const Seat* seat_at(int index) const {
        for (const Seat& s : seats)
            if (s.seat_index == index) return &s;
        return nullptr;
    }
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
};

struct Settings {
    int max_open_tables = 20;
    int next_table_number = 1;
};

} // namespace vorta::server
