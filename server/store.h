#pragma once
// Durable storage of the server's records. The services keep the working copy in memory and
// call the store on every change; a change is reported to the client only after the store
// has committed it. SqlStore serves SQLite and PostgreSQL through Qt Sql.

#include "records.h"

#include <QString>
#include <functional>
#include <vector>

namespace vorta::server {

struct StoredState {
    std::vector<User> users;
    std::vector<Session> sessions;
    std::vector<Table> tables;
    std::vector<Game> games;
    Settings settings;
};

class Store {
public:
    virtual ~Store() = default;

    virtual bool load(StoredState& out) = 0;

    // Runs `work` inside one transaction: all of its writes commit together, or none when
    // `work` or a write fails. Returns whether the commit happened.
    virtual bool transaction(const std::function<bool()>& work) = 0;

    virtual bool insert_user(const User& user) = 0;
    virtual bool set_admin(const QString& user_id, bool is_admin) = 0;
    virtual bool update_chips(const QString& user_id, qint64 chips) = 0;

    // Removes every session of the user and stores the new one: one sign-in per user.
    virtual bool replace_sessions(const Session& session) = 0;
    virtual bool delete_session(const QString& token_hash) = 0;

    virtual bool save_table(const Table& table) = 0;
    // Removes the table and every game played at it.
    virtual bool delete_table(const QString& table_id) = 0;
    virtual bool save_game(const Game& game) = 0;

    virtual bool save_settings(const Settings& settings) = 0;

    virtual QString last_error() const = 0;
};

} // namespace vorta::server
