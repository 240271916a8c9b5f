#pragma once
// Durable storage of the server's records. The services keep the working copy in memory and
// call the store on every change; a change is reported to the client only after the store
// has committed it. SqlStore serves SQLite and PostgreSQL through Qt Sql.

#include "records.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace vorta::server {

// A stored row that could not be read whole: its nested JSON does not parse.
struct DamagedRow {
    QString kind; // "table" or "game"
    QString id;
    QString reason;
};

// What the server works with from the start: every user and sign-in, and only the open
// tables and running games. Closed tables and finished games stay in the store and are read
// when somebody asks for one.
struct StoredState {
    std::vector<User> users;
    std::vector<Session> sessions;
    std::vector<Table> tables;
    std::vector<GameRecord> games;
    Settings settings;
    std::vector<DamagedRow> damaged; // rows of `tables` and `games` read with a part missing
};

// Where a page of a user's history starts: after the game of this end time and id, in the
// order newest first (empty: from the newest).
struct HistoryCursor {
    QString finished_at;
    QString game_id;
    bool empty() const { return game_id.isEmpty(); }
};

// A finished game whole, as kept for its replay.
struct KeptGame {
    GameSummary summary;
    std::vector<SetRecord> sets;
    std::vector<LogEntry> log;
};

class Store {
public:
    virtual ~Store() = default;

    virtual bool load(StoredState& out) = 0;

    // Runs `work` inside one transaction: all of its writes commit together, or none when
    // `work` or a write fails. Returns whether the commit happened. `work` may run twice (a
    // store whose connection broke off runs it again on a new one), so it does nothing but
    // write to the store.
    virtual bool transaction(const std::function<bool()>& work) = 0;

    virtual bool insert_user(const User& user) = 0;
    virtual bool set_admin(const QString& user_id, bool is_admin) = 0;
    virtual bool update_chips(const QString& user_id, qint64 chips) = 0;

    // Removes every session of the user and stores the new one: one sign-in per user.
    virtual bool replace_sessions(const Session& session) = 0;
    virtual bool delete_session(const QString& token_hash) = 0;
    // Notes when a sign-in was last used, for the expiry of sign-ins nobody uses any more.
    virtual bool touch_session(const QString& token_hash, const QString& last_used_at) = 0;

    virtual bool save_table(const Table& table) = 0;
    // Removes the table and every game played at it.
    virtual bool delete_table(const QString& table_id) = 0;
    virtual bool save_game(const GameRecord& game) = 0;

    virtual bool save_settings(const Settings& settings) = 0;
    // Inside a transaction: the next table number as stored (`own`, the caller's count, when
    // none is stored yet), counted on by one there, so that processes sharing the store never
    // give two tables one number. Empty when it cannot be read. A store that serves one process
    // only keeps the caller's count.
    virtual std::optional<int> take_table_number(int own) { return own; }

    // One table or game by id, open or not; empty when there is none or it cannot be read.
    virtual std::optional<Table> find_table(const QString& table_id) = 0;
    virtual std::optional<GameRecord> find_game(const QString& game_id) = 0;
    // Every finished and cancelled table, for the administrator's full list.
    virtual std::vector<Table> closed_tables() = 0;
    // One sign-in or user by its key, for a process of a cluster that did not make it; empty
    // when there is none or it cannot be read. A store that serves one process only has none.
    virtual std::optional<Session> find_session(const QString& token_hash) {
        (void)token_hash;
        return std::nullopt;
    }
    virtual std::optional<User> find_user(const QString& user_id) {
        (void)user_id;
        return std::nullopt;
    }

    // The kept games: a user's newest first, at most `limit` after `after`; one whole; the
    // statistics over all of a user's. A store that keeps none has none.
    virtual std::vector<HistoryLine> history_of(const QString& user_id, const HistoryCursor& after,
                                                int limit) {
        (void)user_id, (void)after, (void)limit;
        return {};
    }
    virtual std::optional<KeptGame> kept_game(const QString& game_id) {
        (void)game_id;
        return std::nullopt;
    }
    virtual HistoryStats history_stats(const QString& user_id) {
        (void)user_id;
        return {};
    }

    // The standings, best first: at most `limit` after the place of `after` (none: from the
    // top); the person's own (none before a rated game); up to `count` places either side of
    // the person; what a game did to its people's ratings. A store that keeps none has none.
    virtual std::vector<Standing> standings(const std::optional<Standing>& after, int limit) {
        (void)after, (void)limit;
        return {};
    }
    virtual std::optional<Standing> standing_of(const QString& user_id) {
        (void)user_id;
        return std::nullopt;
    }
    virtual std::vector<Standing> standings_around(const Standing& of, int count) {
        (void)of, (void)count;
        return {};
    }
    virtual std::vector<RatingChange> rating_changes(const QString& game_id) {
        (void)game_id;
        return {};
    }

    // Friends, friend requests, blocks and invitations. `befriend` makes two people friends
    // and drops the requests between them; `block` drops the friendship, the requests and the
    // invitations between them too. A store that keeps none has none, and refuses to write them.
    virtual FriendLinks friend_links(const QString& user_id) {
        (void)user_id;
        return {};
    }
    virtual bool put_friend_request(const QString& from_id, const QString& to_id,
                                    const QString& at) {
        (void)from_id, (void)to_id, (void)at;
        return false;
    }
    virtual bool drop_friend_request(const QString& from_id, const QString& to_id) {
        (void)from_id, (void)to_id;
        return false;
    }
    virtual bool befriend(const QString& a, const QString& b, const QString& at) {
        (void)a, (void)b, (void)at;
        return false;
    }
    virtual bool unfriend(const QString& a, const QString& b) {
        (void)a, (void)b;
        return false;
    }
    virtual bool block(const QString& user_id, const QString& other_id, const QString& at) {
        (void)user_id, (void)other_id, (void)at;
        return false;
    }
    virtual bool unblock(const QString& user_id, const QString& other_id) {
        (void)user_id, (void)other_id;
        return false;
    }
    virtual bool put_invitation(const Invitation& invitation) {
        (void)invitation;
        return false;
    }
    virtual bool drop_invitation(const QString& to_id, const QString& table_id) {
        (void)to_id, (void)table_id;
        return false;
    }
    virtual std::vector<Invitation> invitations_to(const QString& user_id) {
        (void)user_id;
        return {};
    }
    // A user by user name, for a process that does not hold every user.
    virtual std::optional<User> find_user_by_name(const QString& username) {
        (void)username;
        return std::nullopt;
    }

    // The uses of the administrators' full watch, newest first. A store that keeps none
    // refuses to record one: a watch nobody could account for is not shown.
    virtual bool record_admin_watch(const AdminWatch& watch) {
        (void)watch;
        return false;
    }
    virtual std::vector<AdminWatch> admin_watches(int limit) {
        (void)limit;
        return {};
    }

    // A damaged row is kept for an administrator to look at, but no longer holds anybody:
    // the table is cancelled, the game marked damaged. Nothing else of the row is rewritten.
    virtual bool set_aside_table(const QString& table_id) = 0;
    virtual bool set_aside_game(const QString& game_id) = 0;

    // Whether this process may write the table and its game, and so runs the game's timers
    // and bots. A store that serves one process only holds every table.
    virtual bool holds_lease(const QString& table_id) const {
        (void)table_id;
        return true;
    }

    virtual QString last_error() const = 0;
};

} // namespace vorta::server
