// The leases of the processes of a cluster: one owner per table, fenced by an epoch that every
// write checks in its own transaction. Only PostgreSQL serves a cluster, so the statements are
// its own; a store that never holds leases never runs them.

#include "sql_store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace vorta::server {

namespace {

// The store's clock in milliseconds: every process reads the same one.
const QString now_ms =
    QStringLiteral("CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)");

QString with_now(QString sql) {
    return sql.replace(QStringLiteral("NOW_MS"), now_ms);
}

// The statuses of a table that is still open: only open tables are held.
constexpr char open_statuses[] = "('waiting', 'ready', 'playing')";

} // namespace

bool SqlStore::hold_leases(LeaseHolder holder, std::function<void(const QStringList&)> lost) {
    // The leases belong to a cluster alone, so they are made by its first process rather than
    // by a step of the schema every store runs. Two processes that start at once may both try.
    const QString create = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS leases (table_id VARCHAR(24) PRIMARY KEY REFERENCES "
        "tables(id) ON DELETE CASCADE, owner VARCHAR(64) NOT NULL, address TEXT NOT NULL, "
        "epoch BIGINT NOT NULL, renewed_at BIGINT NOT NULL, expires_at BIGINT NOT NULL)");
    if (!exec_plain(create) && !exec_plain(create)) return false;
    if (!exec_plain(QStringLiteral("CREATE INDEX IF NOT EXISTS leases_owner ON leases(owner)")) &&
        !exec_plain(QStringLiteral("CREATE INDEX IF NOT EXISTS leases_owner ON leases(owner)")))
        return false;
    _holder = std::move(holder);
    if (!lease_session()) {
        _holder.reset();
        return false;
    }
    _lease_lost = std::move(lost);
    _last_renewal = std::chrono::steady_clock::now();
    return true;
}

bool SqlStore::lease_session() {
    // A write holds its table's lease row locked until it commits. A process stalled in the
    // middle of one (paused, swapped out) would hold it, and with it every takeover, for as
    // long as it stalls: the store ends such a session once a lease has gone by, and the
    // process, when it wakes, finds its write failed.
    return exec_plain(QStringLiteral("SET idle_in_transaction_session_timeout = %1")
                          .arg(std::max<qint64>(_holder->lease_ms, 1000)));
}

bool SqlStore::select_once(const QString& sql, const QVariantList& values,
                           const std::function<void(QSqlQuery&)>& rows) {
    QSqlQuery q(QSqlDatabase::database(_connection_name, false));
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (qsizetype i = 0; ok && i < values.size(); ++i)
        q.bindValue(static_cast<int>(i), values[i]);
    if (!ok || !q.exec()) {
        _last_error = q.lastError().text();
        return false;
    }
    rows(q);
    return true;
}

void SqlStore::set_lease_address(const QString& address) {
    if (_holder) _holder->address = address;
}

bool SqlStore::holds_lease(const QString& table_id) const {
    return !_holder || _epochs.contains(table_id) || _pending_epochs.contains(table_id);
}

bool SqlStore::lease_guard(const QString& table_id) {
    if (!_holder) return true;
    if (std::find(_checked_in_transaction.begin(), _checked_in_transaction.end(), table_id) !=
        _checked_in_transaction.end())
        return true;
    qint64 epoch = 0;
    if (const auto it = _pending_epochs.find(table_id); it != _pending_epochs.end())
        epoch = it->second;
    else if (const auto held = _epochs.find(table_id); held != _epochs.end())
        epoch = held->second;
    // The write notes the owner alive: a process that takes the table after it gives the
    // player on turn back the time from here on.
    const int rows =
        epoch == 0 ? 0
                   : run(with_now(QStringLiteral("UPDATE leases SET renewed_at = NOW_MS WHERE "
                                                 "table_id = ? AND owner = ? AND epoch = ?")),
                         {table_id, _holder->owner, epoch});
    if (rows < 0) return false;
    if (rows == 0) {
        _epochs.erase(table_id);
        _pending_epochs.erase(table_id);
        _lost_leases.append(table_id);
        _last_error = QStringLiteral("the table %1 is held by another process").arg(table_id);
        return false;
    }
    _checked_in_transaction.push_back(table_id);
    return true;
}

bool SqlStore::lease_new_table(const QString& table_id) {
    if (!_holder) return true;
    if (!exec(with_now(QStringLiteral("INSERT INTO leases (table_id, owner, address, epoch, "
                                      "renewed_at, expires_at) VALUES (?, ?, ?, 1, NOW_MS, "
                                      "NOW_MS + ?)")),
              {table_id, _holder->owner, _holder->address, _holder->lease_ms}))
        return false;
    _pending_epochs.insert_or_assign(table_id, 1);
    _checked_in_transaction.push_back(table_id);
    return true;
}

void SqlStore::settle_leases(bool committed) {
    if (committed)
        for (auto& [id, epoch] : _pending_epochs)
            _epochs.insert_or_assign(id, epoch);
    _pending_epochs.clear();
    _checked_in_transaction.clear();
}

void SqlStore::tell_lost_leases() {
    if (_lost_leases.isEmpty()) return;
    QStringList lost;
    lost.swap(_lost_leases);
    lost.removeDuplicates();
    if (_lease_lost) _lease_lost(lost);
}

std::optional<LeaseRow> SqlStore::lease_of(const QString& table_id) {
    if (!_holder) return std::nullopt;
    std::optional<LeaseRow> out;
    const bool read = select(with_now(QStringLiteral("SELECT owner, address, epoch, renewed_at, "
                                                     "expires_at, NOW_MS FROM leases WHERE "
                                                     "table_id = ?")),
                             {table_id}, [&](QSqlQuery& q) {
                                 if (!q.next()) return;
                                 out = LeaseRow{table_id,
                                                q.value(0).toString(),
                                                q.value(1).toString(),
                                                q.value(2).toLongLong(),
                                                q.value(3).toLongLong(),
                                                q.value(4).toLongLong(),
                                                q.value(5).toLongLong()};
                             });
    return read ? out : std::nullopt;
}

std::optional<qint64> SqlStore::take_lease(const QString& table_id) {
    if (!_holder) return 0;
    std::optional<qint64> lost_ms;
    qint64 epoch = 0;
    const bool taken = transaction([&] {
        lost_ms.reset();
        std::optional<LeaseRow> row;
        // Locked until the end: of two processes that take at once, the second sees the
        // first's lease when its turn comes. A row locked now is one its owner is writing
        // with, so the owner lives: the take gives up at once rather than wait.
        if (!select_once(with_now(QStringLiteral("SELECT owner, epoch, renewed_at, expires_at, "
                                                 "NOW_MS FROM leases WHERE table_id = ? FOR "
                                                 "UPDATE NOWAIT")),
                         {table_id}, [&](QSqlQuery& q) {
                             if (q.next())
                                 row = LeaseRow{table_id,
                                                q.value(0).toString(),
                                                {},
                                                q.value(1).toLongLong(),
                                                q.value(2).toLongLong(),
                                                q.value(3).toLongLong(),
                                                q.value(4).toLongLong()};
                         }))
            return false;
        if (row && row->owner != _holder->owner && !row->expired()) return false;
        if (!row) {
            epoch = 1;
            lost_ms = 0;
            // Only an open table is taken: a closed one needs no owner.
            return run(with_now(QStringLiteral("INSERT INTO leases (table_id, owner, address, "
                                               "epoch, renewed_at, expires_at) SELECT id, ?, ?, "
                                               "1, NOW_MS, NOW_MS + ? FROM tables WHERE id = ? "
                                               "AND status IN ")) +
                           QLatin1String(open_statuses),
                       {_holder->owner, _holder->address, _holder->lease_ms, table_id}) == 1;
        }
        epoch = row->epoch + 1;
        lost_ms =
            row->owner == _holder->owner ? 0 : std::max<qint64>(row->now - row->renewed_at, 0);
        return exec(with_now(QStringLiteral("UPDATE leases SET owner = ?, address = ?, epoch = ?, "
                                            "renewed_at = NOW_MS, expires_at = NOW_MS + ? WHERE "
                                            "table_id = ?")),
                    {_holder->owner, _holder->address, epoch, _holder->lease_ms, table_id});
    });
    if (!taken) return std::nullopt;
    _epochs.insert_or_assign(table_id, epoch);
    return lost_ms;
}

QStringList SqlStore::renew_leases(bool* reached) {
    QStringList lost;
    if (reached) *reached = false;
    if (!_holder) return lost;
    // Closed tables need no owner any more; they are let go of, not lost.
    select(QStringLiteral("DELETE FROM leases WHERE owner = ? AND table_id IN (SELECT id FROM "
                          "tables WHERE status NOT IN ") +
               QLatin1String(open_statuses) + QStringLiteral(") RETURNING table_id"),
           {_holder->owner}, [&](QSqlQuery& q) {
               while (q.next())
                   _epochs.erase(q.value(0).toString());
           });
    std::unordered_map<QString, qint64> renewed;
    const bool done =
        select(with_now(QStringLiteral("UPDATE leases SET renewed_at = NOW_MS, "
                                       "expires_at = NOW_MS + ? WHERE owner = ? "
                                       "RETURNING table_id, epoch")),
               {_holder->lease_ms, _holder->owner}, [&](QSqlQuery& q) {
                   while (q.next())
                       renewed.emplace(q.value(0).toString(), q.value(1).toLongLong());
               });
    const auto now = std::chrono::steady_clock::now();
    if (!done) {
        // Unrenewed for a whole lease, every table may have another owner by now: none is
        // taken as this process's any more, and its timers stop, until a take succeeds again.
        if (now - _last_renewal < std::chrono::milliseconds(_holder->lease_ms)) return lost;
        for (const auto& [id, epoch] : _epochs)
            lost.append(id);
        _epochs.clear();
        return lost;
    }
    _last_renewal = now;
    if (reached) *reached = true;
    for (auto it = _epochs.begin(); it != _epochs.end();) {
        const auto found = renewed.find(it->first);
        if (found != renewed.end() && found->second == it->second) {
            ++it;
            continue;
        }
        lost.append(it->first);
        it = _epochs.erase(it);
    }
    return lost;
}

QStringList SqlStore::free_leases() {
    QStringList out;
    if (!_holder) return out;
    select(with_now(QStringLiteral("SELECT t.id FROM tables t LEFT JOIN leases l ON l.table_id = "
                                   "t.id WHERE t.status IN ")) +
               QLatin1String(open_statuses) +
               with_now(QStringLiteral(" AND (l.table_id IS NULL OR l.expires_at < NOW_MS) ORDER "
                                       "BY t.created_at")),
           {}, [&](QSqlQuery& q) {
               while (q.next())
                   out.append(q.value(0).toString());
           });
    return out;
}

bool SqlStore::release_leases() {
    if (!_holder) return true;
    const bool done = exec(with_now(QStringLiteral("UPDATE leases SET renewed_at = NOW_MS, "
                                                   "expires_at = NOW_MS - 1 WHERE owner = ?")),
                           {_holder->owner});
    _epochs.clear();
    return done;
}

} // namespace vorta::server
