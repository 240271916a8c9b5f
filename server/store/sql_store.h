#pragma once
// Store on Qt Sql: SQLite (one file, WAL, foreign keys) or PostgreSQL. Every statement that
// carries values is a prepared statement with bound values; the schema statements, which
// carry none and which PostgreSQL cannot prepare, run as they are. The schema carries a
// version and is migrated forward step by step at open.

#include "store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vorta::server {

struct SqlStoreConfig {
    QString driver = QStringLiteral("QSQLITE"); // or QPSQL
    QString database;                           // file path for SQLite, name for PostgreSQL
    QString host;
    int port = 0;
    QString user;
    QString password;
    // SQLite: sync the log to disk at every commit. Off, a commit still survives the server
    // stopping or crashing (the log is written before the answer goes out) and only a power
    // loss of the machine can take back the last moments; on, every change waits for the disk.
    bool sync_every_commit = false;
    // SQLite: the log is folded back into the database and started again from its beginning
    // once it grows past this, and its file is kept no longer, so that steady writes cannot
    // fill the disk with it. Every change waits a moment while that happens, so it should fall
    // due seldom: at 2,000 changes a second the log grows by about 24 MB a second.
    qint64 wal_limit_bytes = 64 * 1024 * 1024;
};

// One step of the schema: the statements that move it from one version to the next.
using Migration = std::vector<QString>;
// The server's schema, step by step. The list only ever grows: a released step never changes,
// since stores out there have already run it.
const std::vector<Migration>& schema_migrations();

// Who holds the leases of a process of a cluster, and for how long each renewal holds.
struct LeaseHolder {
    QString owner;   // the process, unique across the cluster and its restarts
    QString address; // where the process takes requests handed to it ("http://host:port")
    qint64 lease_ms = 10000;
};

// A table's lease as stored, with the store's own clock at the moment it was read (every time
// here is the store's, in milliseconds, so that the processes' clocks need not agree).
struct LeaseRow {
    QString table_id;
    QString owner;
    QString address;
    qint64 epoch = 0;
    qint64 renewed_at = 0; // the owner's last renewal or write
    qint64 expires_at = 0;
    qint64 now = 0;
    bool expired() const { return expires_at < now; }
};

class SqlStore final : public Store {
public:
    explicit SqlStore(SqlStoreConfig config, std::vector<Migration> steps = schema_migrations());
    ~SqlStore() override;
    SqlStore(const SqlStore&) = delete;
    SqlStore& operator=(const SqlStore&) = delete;

    // Connects and migrates the schema forward. Refuses a store whose schema is newer than
    // these steps know: an older server must not write into a layout it does not understand.
    bool open();
    int schema_version();

    bool load(StoredState& out) override;
    bool transaction(const std::function<bool()>& work) override;
    bool insert_user(const User& user) override;
    bool set_admin(const QString& user_id, bool is_admin) override;
    bool update_chips(const QString& user_id, qint64 chips) override;
    bool replace_sessions(const Session& session) override;
    bool delete_session(const QString& token_hash) override;
    bool save_table(const Table& table) override;
    bool delete_table(const QString& table_id) override;
    bool save_game(const GameRecord& game) override;
    bool save_settings(const Settings& settings) override;
    std::optional<int> take_table_number(int own) override;
    QString last_error() const override { return _last_error; }

    std::optional<Table> find_table(const QString& table_id) override;
    std::optional<GameRecord> find_game(const QString& game_id) override;
    std::optional<Session> find_session(const QString& token_hash) override;
    std::optional<User> find_user(const QString& user_id) override;
    std::vector<Table> closed_tables() override;
    bool set_aside_table(const QString& table_id) override;
    bool set_aside_game(const QString& game_id) override;
    bool touch_session(const QString& token_hash, const QString& last_used_at) override;
    std::vector<HistoryLine> history_of(const QString& user_id, const HistoryCursor& after,
                                        int limit) override;
    std::optional<KeptGame> kept_game(const QString& game_id) override;
    HistoryStats history_stats(const QString& user_id) override;
    std::vector<Standing> standings(const std::optional<Standing>& after, int limit) override;
    std::optional<Standing> standing_of(const QString& user_id) override;
    std::vector<Standing> standings_around(const Standing& of, int count) override;
    std::vector<RatingChange> rating_changes(const QString& game_id) override;
    FriendLinks friend_links(const QString& user_id) override;
    bool put_friend_request(const QString& from_id, const QString& to_id,
                            const QString& at) override;
    bool drop_friend_request(const QString& from_id, const QString& to_id) override;
    bool befriend(const QString& a, const QString& b, const QString& at) override;
    bool unfriend(const QString& a, const QString& b) override;
    bool block(const QString& user_id, const QString& other_id, const QString& at) override;
    bool unblock(const QString& user_id, const QString& other_id) override;
    bool put_invitation(const Invitation& invitation) override;
    bool drop_invitation(const QString& to_id, const QString& table_id) override;
    std::vector<Invitation> invitations_to(const QString& user_id) override;
    std::optional<User> find_user_by_name(const QString& username) override;
    bool record_admin_watch(const AdminWatch& watch) override;
    std::vector<AdminWatch> admin_watches(int limit) override;

    // Leases: one owner per table across the processes of a cluster (PostgreSQL only). Once
    // holding is on, every write of a table or its game checks, in its own transaction, that
    // the epoch this process took is still the lease's, and fails when it is not; the tables
    // found lost so are told to `lost` once the transaction is over. A table this process
    // inserts is its own from the start.
    bool hold_leases(LeaseHolder holder, std::function<void(const QStringList&)> lost);
    // Where this process takes requests, known once it listens.
    void set_lease_address(const QString& address);
    bool holds_lease(const QString& table_id) const override;
    std::optional<LeaseRow> lease_of(const QString& table_id);
    // Takes a lease that has expired, that nobody holds, or that is this process's already; the
    // time in milliseconds since its last owner was last heard of (renewal or write), empty
    // when another holds it or the store failed.
    std::optional<qint64> take_lease(const QString& table_id);
    // Renews every lease of this process in one statement and lets go of those of closed
    // tables. Returns the tables held before that are no longer this process's: taken by
    // another, removed, or given up because no renewal got through for a whole lease.
    // `reached`, when given, tells whether the store answered.
    QStringList renew_leases(bool* reached = nullptr);
    // The open tables whose leases have expired or that have none, for a process to take.
    QStringList free_leases();
    // Every lease of this process ends now, for another to take at once.
    bool release_leases();

private:
    bool exec(const QString& sql, const QVariantList& values = {});
    // A statement without values, not prepared: schema changes and settings of the connection.
    bool exec_plain(const QString& sql);
    // PostgreSQL: whether the connection is gone, as after its server restarted.
    bool connection_lost();
    bool reconnect();
    enum class Attempt { Committed, Failed, Lost };
    // One try of a transaction; Lost when the connection went before its commit was asked for.
    Attempt attempt(const std::function<bool()>& work);
    // A query whose rows `rows` reads, tried once more on a new connection when the first try
    // found the connection gone; false when it failed.
    bool select(const QString& sql, const QVariantList& values,
                const std::function<void(QSqlQuery&)>& rows);
    // Runs one statement; the rows it changed, -1 when it failed.
    int run(const QString& sql, const QVariantList& values);
    int run_on_handle(const QString& sql, const QVariantList& values);
    bool migrate();
    // A schema statement as this store's dialect writes it.
    QString in_dialect(const QString& sql) const;
    bool write(const QString& sql, const QVariantList& values);
    // The log, the dealt set and the summary a save of the game carries.
    bool write_kept(const GameRecord& game);
    bool write_ratings(const GameSummary& summary);
    bool is_sqlite() const;
    QVariant text_value(const QByteArray& utf8) const;
    bool begin_transaction();
    bool commit_transaction();
    void rollback_transaction();

    SqlStoreConfig _config;
    std::vector<Migration> _steps;
    QString _connection_name;
    QString _last_error;
    bool _in_transaction = false;
    // PostgreSQL: the statements that carry values, prepared once, by SQL text.
    std::unordered_map<QString, QSqlQuery> _prepared;
    // SQLite: the statements that carry values run on the connection's own handle, with the
    // values bound as Qt's driver binds them (the rows read back through it keep their types)
    // but without its binding and result layers, which cost as much as SQLite's own work on a
    // change. A store opens only when the driver's handle is one of the SQLite library this
    // program is linked with. Null for PostgreSQL.
    sqlite3* _handle = nullptr;
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    std::unordered_map<QString, std::unique_ptr<sqlite3_stmt, Finalize>> _on_handle; // by SQL
    // The indexed columns of rows this store has written, as committed: a save that leaves
    // them as they are skips the statement that sets them. A row not in here (one from before
    // the start, or forgotten) is written the conditional way. Changes wait in `pending` until
    // their transaction commits; a rollback drops them.
    struct IndexedColumns {
        std::unordered_map<QString, QString> table_status;
        std::unordered_map<QString, std::pair<QString, QString>> game_table_status;
    };
    IndexedColumns _indexed, _pending_indexed;
    void settle_indexed(bool committed);
    QString known_table_status(const QString& table_id) const;
    std::pair<QString, QString> known_game_columns(const QString& game_id) const;
    void forget_indexed(const QString& table_id, const QString& game_id);
    // SQLite: folds the log back into the database file on a thread of its own, so that the
    // disk syncs of a checkpoint never hold up a change.
    class Checkpointer;
    std::unique_ptr<Checkpointer> _checkpointer;

    // Leases (sql_store_leases.cpp). `_epochs` holds what committed; a transaction's takes
    // and its lost tables wait beside it until it ends.
    bool lease_guard(const QString& table_id);
    // The settings of a connection that holds leases.
    bool lease_session();
    // A query run once, inside a transaction as much as outside it: no second try on a new
    // connection, which would run outside the transaction.
    bool select_once(const QString& sql, const QVariantList& values,
                     const std::function<void(QSqlQuery&)>& rows);
    bool lease_new_table(const QString& table_id);
    void settle_leases(bool committed);
    void tell_lost_leases();
    std::optional<LeaseHolder> _holder;
    std::function<void(const QStringList&)> _lease_lost;
    std::unordered_map<QString, qint64> _epochs, _pending_epochs;
    std::vector<QString> _checked_in_transaction;
    QStringList _lost_leases;
    std::chrono::steady_clock::time_point _last_renewal;
};

} // namespace vorta::server
