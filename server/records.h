#pragma once
// The server's own records. They are kept in memory by the services and written through the
// Store on every change; documents.h turns them into the JSON the client reads.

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

struct TableRules {
    int set_count = 9;
    int min_baraj = 71;
    int min_move_time = 60;
    bool arttirmali = true;
    qint64 entry_chips = 0;
    int min_wins_required = 0;
    int min_games_required = 0;
};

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
    std::vector<Seat> seats; // occupied seats only, in seat order
    QString creator_id;
    QString current_game; // empty while no game runs
    QString created_at;

    bool is_open() const {
        return status == u"waiting" || status == u"ready" || status == u"playing";
    }
    const Seat* seat_of_user(const QString& user_id) const {
        for (const Seat& s : seats)
            if (!s.is_ai && s.user_id == user_id) return &s;
        return nullptr;
    }
    const Seat* seat_at(int index) const {
        for (const Seat& s : seats)
            if (s.seat_index == index) return &s;
        return nullptr;
    }
};

struct GamePlayer {
    int seat = 0;
    QString user_id; // empty for a bot
    QString name;
    bool is_ai = false;
    QString ai_name;
    bool surrendered = false;
};

struct Game {
    QString id;
    QString table_id;
    QString status = QStringLiteral("playing"); // playing, finished
    std::vector<GamePlayer> players;
    QByteArray engine; // the engine's own serialised state, as compact JSON text
    QString created_at;
    QString updated_at;

    const GamePlayer* player_of_user(const QString& user_id) const {
        for (const GamePlayer& p : players)
            if (!p.is_ai && p.user_id == user_id) return &p;
        return nullptr;
    }
};

struct Settings {
    int max_open_tables = 20;
    int next_table_number = 1;
};

} // namespace vorta::server
