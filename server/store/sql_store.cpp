#include "sql_store.h"

#include "columns.h"
#include "server/common/clock.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sqlite3.h>
#include <thread>

namespace vorta::server {

namespace {

// Reads a nested JSON part of a row; `damage` collects what did not parse.
QJsonObject object_of(const QString& text, const char* column, QStringList& damage) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) damage.append(QString::fromLatin1(column));
    return doc.object();
}
QJsonArray array_of(const QString& text, const char* column, QStringList& damage) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray()) damage.append(QString::fromLatin1(column));
    return doc.array();
}

const QString table_columns = QStringLiteral("id, name, status, capacity, rules, seats, "
                                             "creator_id, current_game, created_at, version, code");
const QString game_columns =
    QStringLiteral("id, table_id, status, players, engine, created_at, updated_at, version");

// Reads one row of `table_columns`; `damage` names the parts that did not parse.
Table table_of_row(const QSqlQuery& q, QStringList& damage) {
    Table t;
    t.id = q.value(0).toString();
    t.name = q.value(1).toString();
    t.status = q.value(2).toString();
    t.capacity = q.value(3).toInt();
    t.rules = columns::rules_from_json(object_of(q.value(4).toString(), "rules", damage));
    t.seats = columns::seats_from_json(array_of(q.value(5).toString(), "seats", damage));
    t.creator_id = q.value(6).toString();
    t.current_game = q.value(7).toString();
    t.created_at = q.value(8).toString();
    t.version = q.value(9).toLongLong();
    t.code = q.value(10).toString();
    return t;
}

// The players column (3) of the first schema is left unread: who plays each seat is in the
// engine state, whose readability the start checks on its own.
GameRecord game_of_row(const QSqlQuery& q) {
    GameRecord g;
    g.id = q.value(0).toString();
    g.table_id = q.value(1).toString();
    g.status = q.value(2).toString();
    g.engine = q.value(4).toString().toUtf8();
    g.created_at = q.value(5).toString();
    g.updated_at = q.value(6).toString();
    g.version = q.value(7).toLongLong();
    return g;
}

// A statement whose text parameters are written %1: each store's dialect of it, written once.
// SQLite takes a text value as bytes cast to text (SqlStore::text_value()).
class TextStatement {
public:
    explicit TextStatement(const QString& sql)
        : _sqlite(QString(sql).replace(QStringLiteral("%1"), QStringLiteral("CAST(? AS TEXT)"))),
          _other(QString(sql).replace(QStringLiteral("%1"), QStringLiteral("?"))) {}
    const QString& in(bool sqlite) const { return sqlite ? _sqlite : _other; }

private:
    QString _sqlite;
    QString _other;
};

DamagedRow damaged(const char* kind, const QString& id, const QStringList& parts) {
    return {QString::fromLatin1(kind), id,
            QStringLiteral("%1 not readable JSON").arg(parts.join(QStringLiteral(", ")))};
}

} // namespace

class SqlStore::Checkpointer {
public:
    Checkpointer(QString file, qint64 wal_limit_bytes)
        : _file(std::move(file)), _wal_file(_file + QStringLiteral("-wal")),
          _wal_limit(wal_limit_bytes) {
        _thread = std::thread([this] { run(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
    }

private:
    void run() {
        ::pthread_setname_np(::pthread_self(), "vorta-checkpt");
        const QString name = QStringLiteral("vorta-checkpoint-") + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(_file);
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
                std::unique_lock lock(_mutex);
                while (
                    !_wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return _stop; })) {
                    lock.unlock();
                    fold(q);
                    lock.lock();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // PASSIVE copies what it can, and syncs the database file, without waiting for or
    // blocking the writer. When it has caught up between two changes, the writer's next
    // commit starts the log again from its beginning. Under changes that never pause it does
    // not, and the log grows: past its limit, a RESTART right after a PASSIVE (so that little
    // is left to copy) makes the next commit start the log from its beginning, and the journal
    // size limit keeps the file at most that long. Every change waits for the RESTART, a few
    // milliseconds; TRUNCATE, which also gives the file's blocks back, took 90 ms at 64 MiB
    // and 10-30 ms at 4 MiB, and stalled the server several times a second at 2,000 changes
    // a second.
    void fold(QSqlQuery& q) {
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        q.finish();
        if (QFileInfo(_wal_file).size() <= _wal_limit) return;
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(RESTART)"));
        q.finish();
    }

    QString _file;
    QString _wal_file;
    qint64 _wal_limit;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::thread _thread;
};

namespace {
// Written after a CREATE TABLE of the schema: SQLite keeps that table's rows in its key's own
// tree, one tree to write instead of the rows' and the key's (the move log's rows are written at
// every move); PostgreSQL, which knows no such table, keeps it as any other.
constexpr char sqlite_only_without_rowid[] = "/*sqlite*/ WITHOUT ROWID";
} // namespace

QString SqlStore::in_dialect(const QString& sql) const {
    if (!sql.endsWith(QLatin1String(sqlite_only_without_rowid))) return sql;
    const QString plain = sql.chopped(int(qstrlen(sqlite_only_without_rowid)));
    return is_sqlite() ? plain + QStringLiteral("WITHOUT ROWID") : plain;
}

const std::vector<Migration>& schema_migrations() {
    static const std::vector<Migration> steps = {
        {
            QStringLiteral("CREATE TABLE users (id VARCHAR(24) PRIMARY KEY, "
                           "username VARCHAR(64) NOT NULL, username_key VARCHAR(64) NOT NULL "
                           "UNIQUE, email VARCHAR(254) NOT NULL UNIQUE, password_hash TEXT NOT "
                           "NULL, is_admin INTEGER NOT NULL DEFAULT 0, chips BIGINT NOT NULL, "
                           "created_at VARCHAR(40) NOT NULL)"),
            QStringLiteral("CREATE TABLE sessions (token_hash VARCHAR(64) PRIMARY KEY, "
                           "user_id VARCHAR(24) NOT NULL REFERENCES users(id) ON DELETE "
                           "CASCADE, created_at VARCHAR(40) NOT NULL)"),
            QStringLiteral("CREATE INDEX sessions_user ON sessions(user_id)"),
            QStringLiteral("CREATE TABLE tables (id VARCHAR(24) PRIMARY KEY, name TEXT NOT "
                           "NULL, status VARCHAR(16) NOT NULL, capacity INTEGER NOT NULL, "
                           "rules TEXT NOT NULL, seats TEXT NOT NULL, creator_id VARCHAR(24) "
                           "NOT NULL REFERENCES users(id), current_game VARCHAR(24), "
                           "created_at VARCHAR(40) NOT NULL)"),
            QStringLiteral("CREATE TABLE games (id VARCHAR(24) PRIMARY KEY, table_id "
                           "VARCHAR(24) NOT NULL REFERENCES tables(id) ON DELETE CASCADE, "
                           "status VARCHAR(16) NOT NULL, players TEXT NOT NULL, engine TEXT NOT "
                           "NULL, created_at VARCHAR(40) NOT NULL, updated_at VARCHAR(40) NOT "
                           "NULL)"),
            QStringLiteral("CREATE INDEX games_table ON games(table_id)"),
            QStringLiteral("CREATE TABLE settings (name VARCHAR(64) PRIMARY KEY, value TEXT "
                           "NOT NULL)"),
        },
        {
            // Start-up reads only open tables and running games; the rest stays on disk.
            QStringLiteral("CREATE INDEX tables_status ON tables(status)"),
            QStringLiteral("CREATE INDEX games_status ON games(status)"),
            QStringLiteral("ALTER TABLE sessions ADD COLUMN last_used_at VARCHAR(40)"),
        },
        {
            // Each push carries the version of its table or game, so that a reader sees what
            // it missed; rows from before start at 0.
            QStringLiteral("ALTER TABLE tables ADD COLUMN version BIGINT NOT NULL DEFAULT 0"),
            QStringLiteral("ALTER TABLE games ADD COLUMN version BIGINT NOT NULL DEFAULT 0"),
        },
        {
            // Every game is kept for its replay: the log of what its engine was given, keyed by
            // the game's version at the change; each set as dealt; and, once it has ended, its
            // summary and each seat's part. They outlive the game's row, which goes with its
            // table, and so refer to none.
            QStringLiteral("CREATE TABLE game_log (game_id VARCHAR(24) NOT NULL, version BIGINT "
                           "NOT NULL, part INTEGER NOT NULL, at_ms BIGINT NOT NULL, kind "
                           "VARCHAR(16) NOT NULL, seat INTEGER NOT NULL, detail TEXT NOT NULL, "
                           "PRIMARY KEY (game_id, version, part)) ") +
                QLatin1String(sqlite_only_without_rowid),
            QStringLiteral("CREATE TABLE game_sets (game_id VARCHAR(24) NOT NULL, set_no INTEGER "
                           "NOT NULL, state TEXT NOT NULL, PRIMARY KEY (game_id, set_no))"),
            QStringLiteral("CREATE TABLE game_history (game_id VARCHAR(24) PRIMARY KEY, table_id "
                           "VARCHAR(24) NOT NULL, table_name TEXT NOT NULL, rules TEXT NOT NULL, "
                           "results TEXT NOT NULL, started_at VARCHAR(40) NOT NULL, finished_at "
                           "VARCHAR(40) NOT NULL, winner_seat INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE game_seats (game_id VARCHAR(24) NOT NULL, seat INTEGER "
                           "NOT NULL, user_id VARCHAR(24) NOT NULL, name TEXT NOT NULL, is_ai "
                           "INTEGER NOT NULL, surrendered INTEGER NOT NULL, placement INTEGER NOT "
                           "NULL, score INTEGER NOT NULL, sets INTEGER NOT NULL, sets_opened "
                           "INTEGER NOT NULL, sets_double INTEGER NOT NULL, penalty INTEGER NOT "
                           "NULL, bot_sets INTEGER NOT NULL, bot_score INTEGER NOT NULL, "
                           "finished_at VARCHAR(40) NOT NULL, PRIMARY KEY (game_id, seat))"),
            // A user's games newest first, a page at a time from where the last one ended.
            QStringLiteral("CREATE INDEX game_seats_user ON game_seats(user_id, finished_at, "
                           "game_id)"),
        },
        {
            // Private tables: the code they are joined by, unique among the open tables and
            // free again once its table has closed; and the games played at one, which a
            // rating leaves out. Rows from before are public.
            QStringLiteral("ALTER TABLE tables ADD COLUMN code VARCHAR(8)"),
            QStringLiteral("CREATE UNIQUE INDEX tables_open_code ON tables(code) WHERE code IS "
                           "NOT NULL AND status IN ('waiting', 'ready', 'playing')"),
            QStringLiteral("ALTER TABLE game_history ADD COLUMN private_table INTEGER NOT NULL "
                           "DEFAULT 0"),
            // Every use of an administrator's full watch, which shows every hand.
            QStringLiteral("CREATE TABLE admin_watches (admin_id VARCHAR(24) NOT NULL, game_id "
                           "VARCHAR(24) NOT NULL, table_id VARCHAR(24) NOT NULL, at VARCHAR(40) "
                           "NOT NULL)"),
            QStringLiteral("CREATE INDEX admin_watches_at ON admin_watches(at)"),
        },
        {
            // Each person's rating once a game has counted for it, in the order of the
            // standings; how many people stand at each whole point, so that a place is counted
            // from those rows and the person's own point, never from everybody above; and what
            // each game did to its people's ratings.
            QStringLiteral("CREATE TABLE ratings (user_id VARCHAR(24) PRIMARY KEY, rating DOUBLE "
                           "PRECISION NOT NULL, deviation DOUBLE PRECISION NOT NULL, volatility "
                           "DOUBLE PRECISION NOT NULL, points INTEGER NOT NULL, games INTEGER NOT "
                           "NULL)"),
            QStringLiteral("CREATE INDEX ratings_standing ON ratings(points DESC, user_id)"),
            QStringLiteral("CREATE TABLE rating_points (points INTEGER PRIMARY KEY, players BIGINT "
                           "NOT NULL)"),
            QStringLiteral("CREATE TABLE rating_changes (game_id VARCHAR(24) NOT NULL, user_id "
                           "VARCHAR(24) NOT NULL, rating_before DOUBLE PRECISION NOT NULL, "
                           "deviation_before DOUBLE PRECISION NOT NULL, rating_after DOUBLE "
                           "PRECISION NOT NULL, deviation_after DOUBLE PRECISION NOT NULL, "
                           "first_game INTEGER NOT NULL, PRIMARY KEY (game_id, user_id))"),
            // Friends (a row each way), friend requests, blocks, and invitations to tables.
            QStringLiteral("CREATE TABLE friends (user_id VARCHAR(24) NOT NULL, friend_id "
                           "VARCHAR(24) NOT NULL, since VARCHAR(40) NOT NULL, PRIMARY KEY "
                           "(user_id, friend_id))"),
            QStringLiteral("CREATE TABLE friend_requests (to_id VARCHAR(24) NOT NULL, from_id "
                           "VARCHAR(24) NOT NULL, created_at VARCHAR(40) NOT NULL, PRIMARY KEY "
                           "(to_id, from_id))"),
            QStringLiteral("CREATE INDEX friend_requests_from ON friend_requests(from_id)"),
            QStringLiteral("CREATE TABLE blocks (user_id VARCHAR(24) NOT NULL, blocked_id "
                           "VARCHAR(24) NOT NULL, created_at VARCHAR(40) NOT NULL, PRIMARY KEY "
                           "(user_id, blocked_id))"),
            QStringLiteral("CREATE TABLE invitations (to_id VARCHAR(24) NOT NULL, table_id "
                           "VARCHAR(24) NOT NULL, from_id VARCHAR(24) NOT NULL, created_at "
                           "VARCHAR(40) NOT NULL, PRIMARY KEY (to_id, table_id))"),
        },
    };
    return steps;
}

namespace {

// The connection's own SQLite handle, when it is one of the library this program calls: the
// driver plugin and the program then share one copy of SQLite, which the same version seen
// from both sides shows.
sqlite3* handle_of(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("SELECT sqlite_version()")) || !version.next() ||
        version.value(0).toString() != QString::fromLatin1(sqlite3_libversion()))
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// A value bound the way Qt's SQLite driver binds it, so that the stored bytes and their
// types stay what they were: bytes as a blob, texts as text, numbers as integers.
int bind_as_qt_does(sqlite3_stmt* statement, int at, const QVariant& value) {
    if (value.isNull()) return sqlite3_bind_null(statement, at);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
        return sqlite3_bind_blob(statement, at, bytes.constData(), static_cast<int>(bytes.size()),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, at, value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, at, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, at, value.toDouble());
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, at, text.constData(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }
    }
}

} // namespace

SqlStore::SqlStore(SqlStoreConfig config, std::vector<Migration> steps)
    : _config(std::move(config)), _steps(std::move(steps)),
      _connection_name(QStringLiteral("vorta-store-") + QUuid::createUuid().toString()) {}

SqlStore::~SqlStore() {
    _checkpointer.reset();
    _prepared.clear(); // the statements go before their connection
    _on_handle.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(_connection_name, false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(_connection_name);
}

bool SqlStore::open() {
    QSqlDatabase db = QSqlDatabase::addDatabase(_config.driver, _connection_name);
    db.setDatabaseName(_config.database);
    if (!_config.host.isEmpty()) db.setHostName(_config.host);
    if (_config.port > 0) db.setPort(_config.port);
    if (!_config.user.isEmpty()) db.setUserName(_config.user);
    if (!_config.password.isEmpty()) db.setPassword(_config.password);
    if (!db.open()) {
        _last_error = db.lastError().text();
        return false;
    }
    if (is_sqlite()) {
        // WAL keeps readers off the writer's back and makes a commit one append to the log.
        if (!exec_plain(QStringLiteral("PRAGMA journal_mode=WAL")) ||
            !exec_plain(_config.sync_every_commit ? QStringLiteral("PRAGMA synchronous=FULL")
                                                  : QStringLiteral("PRAGMA synchronous=NORMAL")) ||
            !exec_plain(QStringLiteral("PRAGMA foreign_keys=ON")) ||
            !exec_plain(QStringLiteral("PRAGMA busy_timeout=5000")) ||
            !exec_plain(QStringLiteral("PRAGMA wal_autocheckpoint=0")) ||
            !exec_plain(
                QStringLiteral("PRAGMA journal_size_limit=%1").arg(_config.wal_limit_bytes)))
            return false;
        _handle = handle_of(db);
        if (!_handle) {
            _last_error = QStringLiteral("Qt's SQLite driver runs on another SQLite library than "
                                         "this program (%1); build "
                                         "the server against the one the driver uses")
                              .arg(QString::fromLatin1(sqlite3_libversion()));
            return false;
        }
        if (!migrate()) return false;
        // A log left long by an earlier run is folded in and cut back before serving.
        if (!exec_plain(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) return false;
        _checkpointer = std::make_unique<Checkpointer>(_config.database, _config.wal_limit_bytes);
        return true;
    }
    // PostgreSQL tells of every schema statement with nothing to do ("already exists,
    // skipping") on the server's standard error, at every start.
    return exec_plain(QStringLiteral("SET client_min_messages TO WARNING")) && migrate();
}

void SqlStore::Finalize::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

int SqlStore::run_on_handle(const QString& sql, const QVariantList& values) {
    auto it = _on_handle.find(sql);
    if (it == _on_handle.end()) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(_handle, text.constData(), static_cast<int>(text.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            _last_error = QString::fromUtf8(sqlite3_errmsg(_handle));
            sqlite3_finalize(statement);
            return -1;
        }
        it = _on_handle.emplace(sql, statement).first;
    }
    sqlite3_stmt* statement = it->second.get();
    bool bound = true;
    for (qsizetype i = 0; i < values.size() && bound; ++i)
        bound = bind_as_qt_does(statement, static_cast<int>(i) + 1, values[i]) == SQLITE_OK;
    const int step = bound ? sqlite3_step(statement) : SQLITE_ERROR;
    const bool done = step == SQLITE_DONE || step == SQLITE_ROW;
    int rows = -1;
    if (done)
        rows = sqlite3_column_count(statement) > 0 ? 0 : sqlite3_changes(_handle);
    else
        _last_error = QString::fromUtf8(sqlite3_errmsg(_handle));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rows;
}

int SqlStore::run(const QString& sql, const QVariantList& values) {
    if (is_sqlite()) return run_on_handle(sql, values);
    // PostgreSQL runs them through Qt's driver. Statements are prepared once and kept: parsing
    // the SQL again on every change cost more than running it.
    auto it = _prepared.find(sql);
    if (it == _prepared.end()) {
        QSqlQuery q(QSqlDatabase::database(_connection_name, false));
        if (!q.prepare(sql)) {
            _last_error = q.lastError().text();
            return -1;
        }
        it = _prepared.emplace(sql, std::move(q)).first;
    }
    QSqlQuery& q = it->second;
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(static_cast<int>(i), values[i]);
    if (!q.exec()) {
        _last_error = q.lastError().text();
        q.finish();
        return -1;
    }
    const int rows = q.isSelect() ? 0 : std::max(q.numRowsAffected(), 0);
    q.finish();
    return rows;
}

bool SqlStore::exec(const QString& sql, const QVariantList& values) {
    return run(sql, values) >= 0;
}

bool SqlStore::exec_plain(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(_connection_name, false));
    if (!q.exec(sql)) {
        _last_error = q.lastError().text();
        return false;
    }
    q.finish();
    return true;
}

bool SqlStore::write(const QString& sql, const QVariantList& values) {
    if (_in_transaction) return exec(sql, values);
    return transaction([&] { return exec(sql, values); });
}

int SqlStore::schema_version() {
    QSqlQuery q(QSqlDatabase::database(_connection_name, false));
    if (!q.prepare(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !q.exec() ||
        !q.next())
        return 0;
    return q.value(0).toInt();
}

bool SqlStore::migrate() {
    if (!exec_plain(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER "
                                   "PRIMARY KEY, applied_at VARCHAR(40) NOT NULL)")))
        return false;
    const int known = static_cast<int>(_steps.size());
    const int found = schema_version();
    if (found > known) {
        _last_error = QStringLiteral("the store has schema version %1, this server knows only "
                                     "up to %2; use a newer server")
                          .arg(found)
                          .arg(known);
        return false;
    }
    for (int version = found; version < known; ++version) {
        const bool done = transaction([&] {
            for (const QString& sql : _steps[static_cast<size_t>(version)])
                if (!exec_plain(in_dialect(sql))) return false;
            return exec(QStringLiteral("INSERT INTO schema_version (version, applied_at) "
                                       "VALUES (?, ?)"),
                        {version + 1, iso_of(QDateTime::currentMSecsSinceEpoch())});
        });
        if (!done) return false;
    }
    return true;
}

// A PostgreSQL server that restarted took the connection with it, and every use after it
// would fail until vorta-server itself restarted. A failure is looked into only when it
// comes, with one round trip: SQLite's file has no connection to lose.
bool SqlStore::connection_lost() {
    if (_config.driver != u"QPSQL") return false;
    const QString error = _last_error;
    const bool alive = exec_plain(QStringLiteral("SELECT 1"));
    _last_error = error;
    return !alive;
}

bool SqlStore::reconnect() {
    QSqlDatabase db = QSqlDatabase::database(_connection_name, false);
    _prepared.clear(); // they belong to the connection that is gone
    _on_handle.clear();
    db.close();
    if (!db.open()) {
        _last_error = db.lastError().text();
        return false;
    }
    return exec_plain(QStringLiteral("SET client_min_messages TO WARNING")) &&
           (!_holder || lease_session());
}

bool SqlStore::is_sqlite() const {
    return _config.driver == u"QSQLITE";
}

// SQLite: BEGIN, COMMIT and ROLLBACK run as statements prepared once, like every other:
// Qt's own transaction calls prepare them anew at every change. PostgreSQL cannot prepare
// them, so there Qt's calls stay.
bool SqlStore::begin_transaction() {
    if (is_sqlite()) return exec(QStringLiteral("BEGIN"));
    QSqlDatabase db = QSqlDatabase::database(_connection_name, false);
    if (db.transaction()) return true;
    _last_error = db.lastError().text();
    return false;
}

bool SqlStore::commit_transaction() {
    if (is_sqlite()) return exec(QStringLiteral("COMMIT"));
    QSqlDatabase db = QSqlDatabase::database(_connection_name, false);
    if (db.commit()) return true;
    _last_error = db.lastError().text();
    return false;
}

// Keeps the error that made the transaction fail: a rollback that finds nothing to undo
// (SQLite has undone a failed commit itself) would otherwise overwrite it.
void SqlStore::rollback_transaction() {
    const QString why = _last_error;
    if (is_sqlite())
        exec(QStringLiteral("ROLLBACK"));
    else
        QSqlDatabase::database(_connection_name, false).rollback();
    _last_error = why;
}

SqlStore::Attempt SqlStore::attempt(const std::function<bool()>& work) {
    if (!begin_transaction()) return connection_lost() ? Attempt::Lost : Attempt::Failed;
    _in_transaction = true;
    const bool ok = work();
    _in_transaction = false;
    if (!ok) {
        rollback_transaction();
        settle_indexed(false);
        settle_leases(false);
        return connection_lost() ? Attempt::Lost : Attempt::Failed;
    }
    if (!commit_transaction()) {
        // A commit whose answer was lost may have taken place: it is never run again.
        rollback_transaction();
        settle_indexed(false);
        settle_leases(false);
        return Attempt::Failed;
    }
    settle_indexed(true);
    settle_leases(true);
    return Attempt::Committed;
}

bool SqlStore::transaction(const std::function<bool()>& work) {
    if (_in_transaction) return work(); // nested: the outer transaction decides
    Attempt outcome = attempt(work);
    // The connection went before the commit was asked for, so the database kept nothing of the
    // transaction: it runs once more, whole, on a new connection. `work` only writes to the
    // store, so running it again changes nothing else.
    if (outcome == Attempt::Lost && reconnect()) outcome = attempt(work);
    tell_lost_leases();
    return outcome == Attempt::Committed;
}

bool SqlStore::select(const QString& sql, const QVariantList& values,
                      const std::function<void(QSqlQuery&)>& rows) {
    for (int round = 0;; ++round) {
        QSqlQuery q(QSqlDatabase::database(_connection_name, false));
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        for (qsizetype i = 0; ok && i < values.size(); ++i)
            q.bindValue(static_cast<int>(i), values[i]);
        if (ok && q.exec()) {
            rows(q);
            return true;
        }
        _last_error = q.lastError().text();
        if (round > 0 || !connection_lost() || !reconnect()) return false;
    }
}

void SqlStore::settle_indexed(bool committed) {
    // Rows pile up over the server's life; forgotten, a row costs one statement more once.
    constexpr size_t most = 4096;
    // A commit that failed may still have reached the store (a connection lost on the way):
    // its rows are forgotten rather than taken as they were.
    for (auto& [id, status] : _pending_indexed.table_status)
        if (committed)
            _indexed.table_status.insert_or_assign(id, std::move(status));
        else
            _indexed.table_status.erase(id);
    for (auto& [id, columns] : _pending_indexed.game_table_status)
        if (committed)
            _indexed.game_table_status.insert_or_assign(id, std::move(columns));
        else
            _indexed.game_table_status.erase(id);
    if (_indexed.table_status.size() > most) _indexed.table_status.clear();
    if (_indexed.game_table_status.size() > most) _indexed.game_table_status.clear();
    _pending_indexed = {};
}

bool SqlStore::load(StoredState& out) {
    QSqlDatabase db = QSqlDatabase::database(_connection_name, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    auto run = [&](const QString& sql) {
        if (!q.prepare(sql) || !q.exec()) {
            _last_error = q.lastError().text();
            return false;
        }
        return true;
    };
    if (!run(QStringLiteral("SELECT id, username, email, password_hash, is_admin, chips, "
                            "created_at FROM users ORDER BY created_at, id")))
        return false;
    while (q.next())
        out.users.push_back(User{q.value(0).toString(), q.value(1).toString(),
                                 q.value(2).toString(), q.value(3).toString(),
                                 q.value(4).toInt() != 0, q.value(5).toLongLong(),
                                 q.value(6).toString()});
    if (!run(QStringLiteral("SELECT token_hash, user_id, created_at, last_used_at FROM sessions")))
        return false;
    while (q.next())
        out.sessions.push_back(Session{q.value(0).toString(), q.value(1).toString(),
                                       q.value(2).toString(), q.value(3).toString()});
    if (!run(QStringLiteral("SELECT ") + table_columns +
             QStringLiteral(" FROM tables WHERE status IN ('waiting', 'ready', 'playing') "
                            "ORDER BY created_at, id")))
        return false;
    while (q.next()) {
        QStringList damage;
        out.tables.push_back(table_of_row(q, damage));
        if (!damage.isEmpty())
            out.damaged.push_back(damaged("table", out.tables.back().id, damage));
    }
    if (!run(QStringLiteral("SELECT ") + game_columns +
             QStringLiteral(" FROM games WHERE status = 'playing' ORDER BY created_at, id")))
        return false;
    while (q.next()) {
        out.games.push_back(game_of_row(q));
    }
    if (!run(QStringLiteral("SELECT name, value FROM settings"))) return false;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (name == u"maxOpenTables")
            out.settings.max_open_tables = q.value(1).toInt();
        else if (name == u"nextTableNumber")
            out.settings.next_table_number = q.value(1).toInt();
    }
    return true;
}

std::optional<Table> SqlStore::find_table(const QString& table_id) {
    std::optional<Table> out;
    select(QStringLiteral("SELECT ") + table_columns + QStringLiteral(" FROM tables WHERE id = ?"),
           {table_id}, [&](QSqlQuery& q) {
               QStringList damage;
               if (q.next()) out = table_of_row(q, damage);
           });
    return out;
}

std::optional<Session> SqlStore::find_session(const QString& token_hash) {
    std::optional<Session> out;
    select(QStringLiteral("SELECT token_hash, user_id, created_at, last_used_at FROM sessions "
                          "WHERE token_hash = ?"),
           {token_hash}, [&](QSqlQuery& q) {
               if (q.next())
                   out = Session{q.value(0).toString(), q.value(1).toString(),
                                 q.value(2).toString(), q.value(3).toString()};
           });
    return out;
}

std::optional<User> SqlStore::find_user(const QString& user_id) {
    std::optional<User> out;
    select(QStringLiteral("SELECT id, username, email, password_hash, is_admin, chips, "
                          "created_at FROM users WHERE id = ?"),
           {user_id}, [&](QSqlQuery& q) {
               if (q.next())
                   out =
                       User{q.value(0).toString(), q.value(1).toString(),   q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toInt() != 0, q.value(5).toLongLong(),
                            q.value(6).toString()};
           });
    return out;
}

std::optional<GameRecord> SqlStore::find_game(const QString& game_id) {
    std::optional<GameRecord> out;
    select(QStringLiteral("SELECT ") + game_columns + QStringLiteral(" FROM games WHERE id = ?"),
           {game_id}, [&](QSqlQuery& q) {
               if (q.next()) out = game_of_row(q);
           });
    return out;
}

std::vector<Table> SqlStore::closed_tables() {
    std::vector<Table> out;
    select(QStringLiteral("SELECT ") + table_columns +
               QStringLiteral(" FROM tables WHERE status NOT IN ('waiting', 'ready', 'playing')"),
           {}, [&](QSqlQuery& q) {
               while (q.next()) {
                   QStringList damage;
                   out.push_back(table_of_row(q, damage));
               }
           });
    return out;
}

bool SqlStore::set_aside_table(const QString& table_id) {
    forget_indexed(table_id, {});
    return write(QStringLiteral("UPDATE tables SET status = 'cancelled' WHERE id = ?"), {table_id});
}

bool SqlStore::set_aside_game(const QString& game_id) {
    forget_indexed({}, game_id);
    return write(QStringLiteral("UPDATE games SET status = 'damaged' WHERE id = ?"), {game_id});
}

bool SqlStore::touch_session(const QString& token_hash, const QString& last_used_at) {
    return write(QStringLiteral("UPDATE sessions SET last_used_at = ? WHERE token_hash = ?"),
                 {last_used_at, token_hash});
}

bool SqlStore::insert_user(const User& u) {
    return write(QStringLiteral("INSERT INTO users (id, username, username_key, email, "
                                "password_hash, is_admin, chips, created_at) VALUES (?, ?, ?, "
                                "?, ?, ?, ?, ?)"),
                 {u.id, u.username, u.username.toCaseFolded(), u.email, u.password_hash,
                  u.is_admin ? 1 : 0, u.chips, u.created_at});
}

bool SqlStore::set_admin(const QString& user_id, bool is_admin) {
    return write(QStringLiteral("UPDATE users SET is_admin = ? WHERE id = ?"),
                 {is_admin ? 1 : 0, user_id});
}

bool SqlStore::update_chips(const QString& user_id, qint64 chips) {
    return write(QStringLiteral("UPDATE users SET chips = ? WHERE id = ?"), {chips, user_id});
}

bool SqlStore::replace_sessions(const Session& s) {
    return transaction([&] {
        return exec(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {s.user_id}) &&
               exec(QStringLiteral("INSERT INTO sessions (token_hash, user_id, created_at, "
                                   "last_used_at) VALUES (?, ?, ?, ?)"),
                    {s.token_hash, s.user_id, s.created_at,
                     s.last_used_at.isEmpty() ? s.created_at : s.last_used_at});
    });
}

bool SqlStore::delete_session(const QString& token_hash) {
    return write(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {token_hash});
}

// A text value. SQLite is handed the UTF-8 as it is, as bytes that the statement casts to text
// (TextStatement): Qt would hand over a QString as UTF-16, which SQLite turns back into UTF-8,
// half the cost of storing a game's state. PostgreSQL takes the text as Qt gives it.
QVariant SqlStore::text_value(const QByteArray& utf8) const {
    return is_sqlite() ? QVariant(utf8) : QVariant(QString::fromUtf8(utf8));
}

// A row is updated first and inserted when there was none: portable across SQLite and
// PostgreSQL. The indexed columns (a status, the game's table) are set by a statement of their
// own that writes only when they differ: setting a column rewrites its index entry even when
// the value stays, a second page for the log at every change that leaves the status alone.
bool SqlStore::save_table(const Table& t) {
    const QVariant game = t.current_game.isEmpty() ? QVariant() : QVariant(t.current_game);
    const QVariant rules = text_value(columns::rules_text(t.rules));
    const QVariant seats = text_value(columns::seats_text(t.seats));
    static const TextStatement update(QStringLiteral(
        "UPDATE tables SET name = ?, capacity = ?, rules = %1, seats = %1, "
        "creator_id = ?, current_game = ?, created_at = ?, version = ? WHERE id = ?"));
    static const TextStatement insert(QStringLiteral(
        "INSERT INTO tables (name, status, capacity, rules, seats, creator_id, "
        "current_game, created_at, version, id) VALUES (?, ?, ?, %1, %1, ?, ?, ?, ?, ?)"));
    // A private table's code is given once, when it is made. A public table's row is written
    // as before there were codes, which a store of before the codes takes too.
    static const TextStatement insert_private(QStringLiteral(
        "INSERT INTO tables (name, status, capacity, rules, seats, creator_id, "
        "current_game, created_at, version, id, code) VALUES (?, ?, ?, %1, %1, ?, ?, ?, ?, ?, "
        "?)"));
    return transaction([&] {
        const bool held = holds_lease(t.id);
        if (held && !lease_guard(t.id)) return false;
        const int updated =
            run(update.in(is_sqlite()), {t.name, t.capacity, rules, seats, t.creator_id, game,
                                         t.created_at, t.version, t.id});
        if (updated < 0) return false;
        // A table another process holds is not this one's to change.
        if (updated > 0 && !held) return lease_guard(t.id);
        if (updated == 0) {
            QVariantList values{t.name,       t.status, t.capacity,   rules,     seats,
                                t.creator_id, game,     t.created_at, t.version, t.id};
            if (t.is_private()) values.append(t.code);
            if (!exec((t.is_private() ? insert_private : insert).in(is_sqlite()), values))
                return false;
            if (!lease_new_table(t.id)) return false;
            _pending_indexed.table_status.insert_or_assign(t.id, t.status);
            return true;
        }
        if (known_table_status(t.id) == t.status) return true;
        if (!exec(QStringLiteral("UPDATE tables SET status = ? WHERE id = ? AND status <> ?"),
                  {t.status, t.id, t.status}))
            return false;
        _pending_indexed.table_status.insert_or_assign(t.id, t.status);
        return true;
    });
}

QString SqlStore::known_table_status(const QString& table_id) const {
    if (const auto it = _pending_indexed.table_status.find(table_id);
        it != _pending_indexed.table_status.end())
        return it->second;
    const auto it = _indexed.table_status.find(table_id);
    return it == _indexed.table_status.end() ? QString() : it->second;
}

std::pair<QString, QString> SqlStore::known_game_columns(const QString& game_id) const {
    if (const auto it = _pending_indexed.game_table_status.find(game_id);
        it != _pending_indexed.game_table_status.end())
        return it->second;
    const auto it = _indexed.game_table_status.find(game_id);
    return it == _indexed.game_table_status.end() ? std::pair<QString, QString>() : it->second;
}

void SqlStore::forget_indexed(const QString& table_id, const QString& game_id) {
    for (IndexedColumns* c : {&_indexed, &_pending_indexed}) {
        c->table_status.erase(table_id);
        c->game_table_status.erase(game_id);
    }
}

bool SqlStore::delete_table(const QString& table_id) {
    forget_indexed(table_id, {});
    // A game that ended is kept; the log of one cut off here would replay nothing.
    const QString unfinished =
        QStringLiteral(" WHERE game_id IN (SELECT id FROM games WHERE table_id = ? AND status <> "
                       "'finished')");
    return transaction([&] {
        return exec(QStringLiteral("DELETE FROM game_log") + unfinished, {table_id}) &&
               exec(QStringLiteral("DELETE FROM game_sets") + unfinished, {table_id}) &&
               exec(QStringLiteral("DELETE FROM games WHERE table_id = ?"), {table_id}) &&
               exec(QStringLiteral("DELETE FROM tables WHERE id = ?"), {table_id});
    });
}

bool SqlStore::save_game(const GameRecord& g) {
    const QVariant engine = text_value(g.engine);
    static const TextStatement update(QStringLiteral(
        "UPDATE games SET engine = %1, created_at = ?, updated_at = ?, version = ? WHERE id = ?"));
    // The players column of the first schema is kept empty: who plays each seat is stored
    // with the engine state.
    static const TextStatement insert(
        QStringLiteral("INSERT INTO games (table_id, status, players, engine, created_at, "
                       "updated_at, version, id) VALUES (?, ?, '[]', %1, ?, ?, ?, ?)"));
    return transaction([&] {
        if (!lease_guard(g.table_id)) return false;
        const int updated =
            run(update.in(is_sqlite()), {engine, g.created_at, g.updated_at, g.version, g.id});
        if (updated < 0) return false;
        const std::pair<QString, QString> columns{g.table_id, g.status};
        if (updated == 0) {
            if (!exec(insert.in(is_sqlite()),
                      {g.table_id, g.status, engine, g.created_at, g.updated_at, g.version, g.id}))
                return false;
        } else if (known_game_columns(g.id) != columns &&
                   !exec(QStringLiteral("UPDATE games SET table_id = ?, status = ? WHERE id = ? "
                                        "AND (table_id <> ? OR status <> ?)"),
                         {g.table_id, g.status, g.id, g.table_id, g.status})) {
            return false;
        }
        _pending_indexed.game_table_status.insert_or_assign(g.id, columns);
        return write_kept(g);
    });
}

namespace {
// An empty text as a value, never as NULL, which a driver may make of a null QString.
QString not_null(const QString& s) {
    return s.isEmpty() ? QStringLiteral("") : s;
}
} // namespace

bool SqlStore::write_kept(const GameRecord& g) {
    static const TextStatement log(
        QStringLiteral("INSERT INTO game_log (game_id, version, part, at_ms, kind, seat, detail) "
                       "VALUES (?, ?, ?, ?, ?, ?, %1)"));
    for (std::size_t i = 0; i < g.log.size(); ++i) {
        const LogEntry& e = g.log[i];
        if (!exec(log.in(is_sqlite()), {g.id, g.version, static_cast<int>(i), e.at_ms, e.kind,
                                        e.seat, text_value(e.detail)}))
            return false;
    }
    if (g.dealt) {
        static const TextStatement set(
            QStringLiteral("INSERT INTO game_sets (game_id, set_no, state) VALUES (?, ?, %1)"));
        if (!exec(set.in(is_sqlite()), {g.id, g.dealt->set_no, text_value(g.dealt->state)}))
            return false;
    }
    if (!g.summary) return true;
    const GameSummary& s = *g.summary;
    static const TextStatement game(QStringLiteral(
        "INSERT INTO game_history (game_id, table_id, table_name, rules, results, started_at, "
        "finished_at, winner_seat, private_table) VALUES (?, ?, ?, %1, %1, ?, ?, ?, ?)"));
    // A text the service left unset (a table whose name it did not know) is stored empty: a NULL
    // would fail the write, and with it the change that ends the game, again and again.
    if (!exec(game.in(is_sqlite()),
              {s.game_id, not_null(s.table_id), not_null(s.table_name), text_value(s.rules),
               text_value(s.results), not_null(s.started_at), not_null(s.finished_at),
               s.winner_seat, s.private_table ? 1 : 0}))
        return false;
    for (const HistorySeat& h : s.seats)
        if (!exec(QStringLiteral("INSERT INTO game_seats (game_id, seat, user_id, name, is_ai, "
                                 "surrendered, placement, score, sets, sets_opened, sets_double, "
                                 "penalty, bot_sets, bot_score, finished_at) VALUES (?, ?, ?, ?, "
                                 "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {s.game_id, h.seat, not_null(h.user_id), not_null(h.name), h.is_ai ? 1 : 0,
                   h.surrendered ? 1 : 0, h.placement, h.score, h.sets, h.sets_opened,
                   h.sets_double, h.penalty, h.bot_sets, h.bot_score, not_null(s.finished_at)}))
            return false;
    return s.private_table || write_ratings(s);
}

bool SqlStore::write_ratings(const GameSummary& s) {
    std::vector<rating::Seat> seats;
    std::vector<QString> people;
    for (const HistorySeat& h : s.seats) {
        rating::Seat seat;
        if (!h.is_ai && !h.user_id.isEmpty()) {
            seat.user_id = h.user_id.toStdString();
            if (std::find(people.begin(), people.end(), h.user_id) == people.end())
                people.push_back(h.user_id);
        }
        seat.placement = h.placement;
        // Away while a bot played some of the seat's sets, or gone for good.
        seat.absent = h.bot_sets > 0 || h.surrendered;
        seats.push_back(std::move(seat));
    }
    if (people.size() < 2) return true;
    // The rows are taken in the order of their ids, so that two processes ending games of the
    // same people at once wait for each other rather than lock each other out. A person's first
    // rated game makes their row; until it commits nobody else reads it.
    std::sort(people.begin(), people.end());
    const rating::Rating start;
    const QString lock = is_sqlite() ? QString() : QStringLiteral(" FOR UPDATE");
    std::map<QString, int> games_before;
    for (const QString& id : people) {
        if (!exec(QStringLiteral("INSERT INTO ratings (user_id, rating, deviation, volatility, "
                                 "points, games) VALUES (?, ?, ?, ?, ?, 0) ON CONFLICT (user_id) "
                                 "DO NOTHING"),
                  {id, start.rating, start.deviation, start.volatility, rating::points(start)}))
            return false;
        bool found = false;
        if (!select(QStringLiteral("SELECT rating, deviation, volatility, games FROM ratings "
                                   "WHERE user_id = ?") +
                        lock,
                    {id},
                    [&](QSqlQuery& q) {
                        if (!q.next()) return;
                        found = true;
                        const rating::Rating r{q.value(0).toDouble(), q.value(1).toDouble(),
                                               q.value(2).toDouble()};
                        for (rating::Seat& seat : seats)
                            if (QString::fromStdString(seat.user_id) == id) seat.before = r;
                        games_before[id] = q.value(3).toInt();
                    }) ||
            !found)
            return false;
    }
    const auto count = [&](int points, int by) {
        return exec(QStringLiteral("INSERT INTO rating_points (points, players) VALUES (?, 0) ON "
                                   "CONFLICT (points) DO NOTHING"),
                    {points}) &&
               exec(QStringLiteral(
                        "UPDATE rating_points SET players = players + ? WHERE points = ?"),
                    {by, points});
    };
    for (const rating::Change& c : rating::game_changes(seats)) {
        const QString id = QString::fromStdString(c.user_id);
        const bool first = games_before[id] == 0;
        const int before = rating::points(c.before);
        const int after = rating::points(c.after);
        if (!exec(QStringLiteral("UPDATE ratings SET rating = ?, deviation = ?, volatility = ?, "
                                 "points = ?, games = games + 1 WHERE user_id = ?"),
                  {c.after.rating, c.after.deviation, c.after.volatility, after, id}) ||
            (!first && before != after && !count(before, -1)) ||
            ((first || before != after) && !count(after, 1)) ||
            !exec(QStringLiteral("INSERT INTO rating_changes (game_id, user_id, rating_before, "
                                 "deviation_before, rating_after, deviation_after, first_game) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {s.game_id, id, c.before.rating, c.before.deviation, c.after.rating,
                   c.after.deviation, first ? 1 : 0}))
            return false;
    }
    return true;
}

namespace {

const QString seat_columns = QStringLiteral(
    "seat, user_id, name, is_ai, surrendered, placement, score, sets, sets_opened, sets_double, "
    "penalty, bot_sets, bot_score");

// Reads `seat_columns` from column `at` on.
HistorySeat seat_of_row(const QSqlQuery& q, int at) {
    HistorySeat h;
    h.seat = q.value(at).toInt();
    h.user_id = q.value(at + 1).toString();
    h.name = q.value(at + 2).toString();
    h.is_ai = q.value(at + 3).toInt() != 0;
    h.surrendered = q.value(at + 4).toInt() != 0;
    h.placement = q.value(at + 5).toInt();
    h.score = q.value(at + 6).toInt();
    h.sets = q.value(at + 7).toInt();
    h.sets_opened = q.value(at + 8).toInt();
    h.sets_double = q.value(at + 9).toInt();
    h.penalty = q.value(at + 10).toInt();
    h.bot_sets = q.value(at + 11).toInt();
    h.bot_score = q.value(at + 12).toInt();
    return h;
}

QByteArray bytes_of(const QVariant& v) {
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

} // namespace

std::vector<HistoryLine> SqlStore::history_of(const QString& user_id, const HistoryCursor& after,
                                              int limit) {
    std::vector<HistoryLine> out;
    // Keyset paging along the index: the page starts where the last one ended, whatever the
    // number of games before it.
    const QString head =
        QStringLiteral("SELECT s.game_id, h.table_name, s.finished_at, "
                       "(SELECT COUNT(*) FROM game_sets g WHERE g.game_id = "
                       "s.game_id), s.") +
        QString(seat_columns).replace(QStringLiteral(", "), QStringLiteral(", s.")) +
        QStringLiteral(" FROM game_seats s JOIN game_history h ON h.game_id = "
                       "s.game_id WHERE s.user_id = ?");
    const QString tail = QStringLiteral(" ORDER BY s.finished_at DESC, s.game_id DESC LIMIT ?");
    const bool first = after.empty();
    const QString sql = first ? head + tail
                              : head +
                                    QStringLiteral(" AND (s.finished_at < ? OR (s.finished_at "
                                                   "= ? AND s.game_id < ?))") +
                                    tail;
    const QVariantList values =
        first ? QVariantList{user_id, limit}
              : QVariantList{user_id, after.finished_at, after.finished_at, after.game_id, limit};
    select(sql, values, [&](QSqlQuery& q) {
        while (q.next()) {
            HistoryLine line;
            line.game_id = q.value(0).toString();
            line.table_name = q.value(1).toString();
            line.finished_at = q.value(2).toString();
            line.sets = q.value(3).toInt();
            line.seat = seat_of_row(q, 4);
            out.push_back(std::move(line));
        }
    });
    return out;
}

std::optional<KeptGame> SqlStore::kept_game(const QString& game_id) {
    std::optional<KeptGame> out;
    const bool found = select(
        QStringLiteral("SELECT table_id, table_name, rules, results, started_at, finished_at, "
                       "winner_seat, private_table FROM game_history WHERE game_id = ?"),
        {game_id}, [&](QSqlQuery& q) {
            if (!q.next()) return;
            out.emplace();
            GameSummary& s = out->summary;
            s.game_id = game_id;
            s.table_id = q.value(0).toString();
            s.table_name = q.value(1).toString();
            s.rules = bytes_of(q.value(2));
            s.results = bytes_of(q.value(3));
            s.private_table = q.value(7).toInt() != 0;
            s.started_at = q.value(4).toString();
            s.finished_at = q.value(5).toString();
            s.winner_seat = q.value(6).toInt();
        });
    if (!found || !out) return std::nullopt;
    const bool read =
        select(QStringLiteral("SELECT ") + seat_columns +
                   QStringLiteral(" FROM game_seats WHERE game_id = ? ORDER BY seat"),
               {game_id},
               [&](QSqlQuery& q) {
                   while (q.next())
                       out->summary.seats.push_back(seat_of_row(q, 0));
               }) &&
        select(QStringLiteral("SELECT set_no, state FROM game_sets WHERE game_id = ? ORDER BY "
                              "set_no"),
               {game_id},
               [&](QSqlQuery& q) {
                   while (q.next())
                       out->sets.push_back({q.value(0).toInt(), bytes_of(q.value(1))});
               }) &&
        select(QStringLiteral("SELECT at_ms, kind, seat, detail, version FROM game_log WHERE "
                              "game_id = ? ORDER BY version, part"),
               {game_id}, [&](QSqlQuery& q) {
                   while (q.next())
                       out->log.push_back({q.value(0).toLongLong(), q.value(1).toString(),
                                           q.value(2).toInt(), bytes_of(q.value(3)),
                                           q.value(4).toLongLong()});
               });
    if (!read) return std::nullopt;
    return out;
}

HistoryStats SqlStore::history_stats(const QString& user_id) {
    HistoryStats out;
    select(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN placement = 1 THEN 1 ELSE 0 "
                          "END), 0), COALESCE(SUM(placement), 0), COALESCE(SUM(sets), 0), "
                          "COALESCE(SUM(sets_opened), 0), COALESCE(SUM(sets_double), 0), "
                          "COALESCE(SUM(penalty), 0), COALESCE(SUM(bot_sets), 0), "
                          "COALESCE(SUM(bot_score), 0) FROM game_seats WHERE user_id = ?"),
           {user_id}, [&](QSqlQuery& q) {
               if (!q.next()) return;
               out.games = q.value(0).toInt();
               out.wins = q.value(1).toInt();
               out.placement_sum = q.value(2).toLongLong();
               out.sets = q.value(3).toLongLong();
               out.sets_opened = q.value(4).toLongLong();
               out.sets_double = q.value(5).toLongLong();
               out.penalty = q.value(6).toLongLong();
               out.bot_sets = q.value(7).toLongLong();
               out.bot_score = q.value(8).toLongLong();
           });
    return out;
}

bool SqlStore::save_settings(const Settings& s) {
    return transaction([&] {
        for (const auto& [name, value] :
             {std::pair{QStringLiteral("maxOpenTables"), s.max_open_tables},
              std::pair{QStringLiteral("nextTableNumber"), s.next_table_number}}) {
            // One statement: a delete and an insert of two processes at once would meet at
            // the insert, and the later one fail on the name.
            if (!exec(QStringLiteral("INSERT INTO settings (name, value) VALUES (?, ?) ON "
                                     "CONFLICT (name) DO UPDATE SET value = excluded.value"),
                      {name, QString::number(value)}))
                return false;
        }
        return true;
    });
}

std::optional<int> SqlStore::take_table_number(int own) {
    // The update locks the row until the transaction ends, so a second process waits and
    // then reads the number this one left.
    const QString name = QStringLiteral("nextTableNumber");
    if (!exec(QStringLiteral("INSERT INTO settings (name, value) VALUES (?, ?) ON CONFLICT "
                             "(name) DO NOTHING"),
              {name, QString::number(own)}) ||
        run(QStringLiteral("UPDATE settings SET value = CAST(CAST(value AS INTEGER) + 1 AS "
                           "VARCHAR(16)) WHERE name = ?"),
            {name}) != 1)
        return std::nullopt;
    std::optional<int> taken;
    select(QStringLiteral("SELECT value FROM settings WHERE name = ?"), {name}, [&](QSqlQuery& q) {
        if (q.next()) taken = q.value(0).toInt() - 1;
    });
    return taken;
}

namespace {

const QString standing_columns =
    QStringLiteral("SELECT user_id, rating, deviation, volatility, games FROM ratings WHERE ");

Standing standing_of_row(const QSqlQuery& q) {
    Standing st;
    st.user_id = q.value(0).toString();
    st.rating = {q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()};
    st.games = q.value(4).toInt();
    return st;
}

} // namespace

std::vector<Standing> SqlStore::standings(const std::optional<Standing>& after, int limit) {
    std::vector<Standing> out;
    const auto take = [&](QSqlQuery& q) {
        while (q.next())
            out.push_back(standing_of_row(q));
    };
    const qint64 from = after ? after->place : 0;
    // Along the index from where the page starts: first the rest of the cursor's point, then
    // the points below it. Each part is one range of the index, so the page costs the same
    // wherever it starts.
    const QString order = QStringLiteral(" ORDER BY points DESC, user_id LIMIT ?");
    bool read = true;
    if (after) {
        const int p = rating::points(after->rating);
        read = select(standing_columns + QStringLiteral("points = ? AND user_id > ?") + order,
                      {p, after->user_id, limit}, take);
        if (read && int(out.size()) < limit)
            read = select(standing_columns + QStringLiteral("points < ?") + order,
                          {p, limit - int(out.size())}, take);
    } else {
        read = select(standing_columns + QStringLiteral("1 = 1") + order, {limit}, take);
    }
    if (!read) return {};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].place = from + qint64(i) + 1;
    return out;
}

std::optional<Standing> SqlStore::standing_of(const QString& user_id) {
    std::optional<Standing> out;
    if (!select(standing_columns + QStringLiteral("user_id = ?"), {user_id},
                [&](QSqlQuery& q) {
                    if (q.next()) out = standing_of_row(q);
                }) ||
        !out || out->games == 0)
        return std::nullopt;
    // The place: everybody at a higher point, from one row per point, and those at the same
    // point before the person by id, from the index.
    const int p = rating::points(out->rating);
    qint64 above = 0;
    const bool counted =
        select(QStringLiteral("SELECT COALESCE(SUM(players), 0) FROM rating_points WHERE points "
                              "> ?"),
               {p},
               [&](QSqlQuery& q) {
                   if (q.next()) above += q.value(0).toLongLong();
               }) &&
        select(QStringLiteral("SELECT COUNT(*) FROM ratings WHERE points = ? AND user_id < ?"),
               {p, user_id}, [&](QSqlQuery& q) {
                   if (q.next()) above += q.value(0).toLongLong();
               });
    if (!counted) return std::nullopt;
    out->place = above + 1;
    return out;
}

std::vector<Standing> SqlStore::standings_around(const Standing& of, int count) {
    // Those just above, nearest first, then read back in the order of the standings.
    std::vector<Standing> above;
    const int p = rating::points(of.rating);
    const auto take = [](std::vector<Standing>& into) {
        return [&into](QSqlQuery& q) {
            while (q.next())
                into.push_back(standing_of_row(q));
        };
    };
    bool read = select(standing_columns +
                           QStringLiteral("points = ? AND user_id < ? ORDER BY points, user_id "
                                          "DESC LIMIT ?"),
                       {p, of.user_id, count}, take(above));
    if (read && int(above.size()) < count)
        read = select(standing_columns +
                          QStringLiteral("points > ? ORDER BY points, user_id DESC LIMIT ?"),
                      {p, count - int(above.size())}, take(above));
    if (!read) return {};
    std::vector<Standing> out(above.rbegin(), above.rend());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].place = of.place - qint64(out.size() - i);
    out.push_back(of);
    for (const Standing& below : standings(of, count))
        out.push_back(below);
    return out;
}

std::vector<RatingChange> SqlStore::rating_changes(const QString& game_id) {
    std::vector<RatingChange> out;
    select(QStringLiteral("SELECT user_id, rating_before, deviation_before, rating_after, "
                          "deviation_after, first_game FROM rating_changes WHERE game_id = ? "
                          "ORDER BY user_id"),
           {game_id}, [&](QSqlQuery& q) {
               while (q.next()) {
                   RatingChange c;
                   c.user_id = q.value(0).toString();
                   c.before = {q.value(1).toDouble(), q.value(2).toDouble(), 0.0};
                   c.after = {q.value(3).toDouble(), q.value(4).toDouble(), 0.0};
                   c.first = q.value(5).toInt() != 0;
                   out.push_back(std::move(c));
               }
           });
    return out;
}

FriendLinks SqlStore::friend_links(const QString& user_id) {
    FriendLinks out;
    const auto ids = [&](const char* sql, std::vector<QString>& into) {
        select(QString::fromLatin1(sql), {user_id}, [&](QSqlQuery& q) {
            while (q.next())
                into.push_back(q.value(0).toString());
        });
    };
    ids("SELECT friend_id FROM friends WHERE user_id = ? ORDER BY since, friend_id", out.friends);
    ids("SELECT from_id FROM friend_requests WHERE to_id = ? ORDER BY created_at, from_id",
        out.requests_in);
    ids("SELECT to_id FROM friend_requests WHERE from_id = ? ORDER BY created_at, to_id",
        out.requests_out);
    ids("SELECT blocked_id FROM blocks WHERE user_id = ? ORDER BY created_at, blocked_id",
        out.blocked);
    return out;
}

bool SqlStore::put_friend_request(const QString& from_id, const QString& to_id, const QString& at) {
    return write(QStringLiteral("INSERT INTO friend_requests (to_id, from_id, created_at) VALUES "
                                "(?, ?, ?) ON CONFLICT (to_id, from_id) DO NOTHING"),
                 {to_id, from_id, at});
}

bool SqlStore::drop_friend_request(const QString& from_id, const QString& to_id) {
    return write(QStringLiteral("DELETE FROM friend_requests WHERE to_id = ? AND from_id = ?"),
                 {to_id, from_id});
}

bool SqlStore::befriend(const QString& a, const QString& b, const QString& at) {
    return transaction([&] {
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}})
            if (!exec(QStringLiteral("INSERT INTO friends (user_id, friend_id, since) VALUES (?, "
                                     "?, ?) ON CONFLICT (user_id, friend_id) DO NOTHING"),
                      {x, y, at}) ||
                !exec(QStringLiteral("DELETE FROM friend_requests WHERE to_id = ? AND from_id = ?"),
                      {x, y}))
                return false;
        return true;
    });
}

bool SqlStore::unfriend(const QString& a, const QString& b) {
    return write(QStringLiteral("DELETE FROM friends WHERE (user_id = ? AND friend_id = ?) OR "
                                "(user_id = ? AND friend_id = ?)"),
                 {a, b, b, a});
}

bool SqlStore::block(const QString& user_id, const QString& other_id, const QString& at) {
    return transaction([&] {
        return exec(QStringLiteral("INSERT INTO blocks (user_id, blocked_id, created_at) VALUES "
                                   "(?, ?, ?) ON CONFLICT (user_id, blocked_id) DO NOTHING"),
                    {user_id, other_id, at}) &&
               exec(QStringLiteral("DELETE FROM friends WHERE (user_id = ? AND friend_id = ?) OR "
                                   "(user_id = ? AND friend_id = ?)"),
                    {user_id, other_id, other_id, user_id}) &&
               exec(QStringLiteral("DELETE FROM friend_requests WHERE (to_id = ? AND from_id = ?) "
                                   "OR (to_id = ? AND from_id = ?)"),
                    {user_id, other_id, other_id, user_id}) &&
               exec(QStringLiteral("DELETE FROM invitations WHERE (to_id = ? AND from_id = ?) OR "
                                   "(to_id = ? AND from_id = ?)"),
                    {user_id, other_id, other_id, user_id});
    });
}

bool SqlStore::unblock(const QString& user_id, const QString& other_id) {
    return write(QStringLiteral("DELETE FROM blocks WHERE user_id = ? AND blocked_id = ?"),
                 {user_id, other_id});
}

bool SqlStore::put_invitation(const Invitation& i) {
    // Asked again, the invitation is the newer one.
    return transaction([&] {
        return exec(QStringLiteral("DELETE FROM invitations WHERE to_id = ? AND table_id = ?"),
                    {i.to_id, i.table_id}) &&
               exec(QStringLiteral("INSERT INTO invitations (to_id, table_id, from_id, "
                                   "created_at) VALUES (?, ?, ?, ?)"),
                    {i.to_id, i.table_id, i.from_id, i.created_at});
    });
}

bool SqlStore::drop_invitation(const QString& to_id, const QString& table_id) {
    return write(QStringLiteral("DELETE FROM invitations WHERE to_id = ? AND table_id = ?"),
                 {to_id, table_id});
}

std::vector<Invitation> SqlStore::invitations_to(const QString& user_id) {
    std::vector<Invitation> out;
    select(QStringLiteral("SELECT to_id, table_id, from_id, created_at FROM invitations WHERE "
                          "to_id = ? ORDER BY created_at, table_id"),
           {user_id}, [&](QSqlQuery& q) {
               while (q.next())
                   out.push_back({q.value(0).toString(), q.value(1).toString(),
                                  q.value(2).toString(), q.value(3).toString()});
           });
    return out;
}

bool SqlStore::record_admin_watch(const AdminWatch& w) {
    return write(QStringLiteral("INSERT INTO admin_watches (admin_id, game_id, table_id, at) "
                                "VALUES (?, ?, ?, ?)"),
                 {w.admin_id, w.game_id, not_null(w.table_id), w.at});
}

std::vector<AdminWatch> SqlStore::admin_watches(int limit) {
    std::vector<AdminWatch> out;
    select(QStringLiteral("SELECT admin_id, game_id, table_id, at FROM admin_watches ORDER BY at "
                          "DESC LIMIT ?"),
           {limit}, [&](QSqlQuery& q) {
               while (q.next())
                   out.push_back(AdminWatch{q.value(0).toString(), q.value(1).toString(),
                                            q.value(2).toString(), q.value(3).toString()});
           });
    return out;
}

std::optional<User> SqlStore::find_user_by_name(const QString& username) {
    QString id;
    select(QStringLiteral("SELECT id FROM users WHERE username_key = ?"), {username.toCaseFolded()},
           [&](QSqlQuery& q) {
               if (q.next()) id = q.value(0).toString();
           });
    if (id.isEmpty()) return std::nullopt;
    return find_user(id);
}

} // namespace vorta::server
