// The store, on SQLite or PostgreSQL: records come back as they were written, a failed transaction
// leaves nothing behind, and the schema moves forward by its migrations and never backward.

#include "server/common/clock.h"
#include "server/store/sql_store.h"
#include "server_test_main.h"
#include "stores_under_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

// An empty store of its own for one test, reopened through `config` as often as it likes.
struct FreshStore {
    QTemporaryDir dir;
    TestStore store = fresh_store(dir.path());
    const SqlStoreConfig& config = store.config;
};

User user(const QString& id, const QString& name) {
    return User{
        id,    name, name + QStringLiteral("@example.com"),     QStringLiteral("$argon2id$x"),
        false, 1000, QStringLiteral("2026-01-02T03:04:05.006Z")};
}

// A look at the store from outside, as an operator's sqlite3 or psql would see it; invalid
// when the query fails.
QVariant scalar(const FreshStore& fresh, const QString& sql) {
    return run_sql(fresh.store, {sql}).value;
}

const QString ali_id = QStringLiteral("6b0000000000000000000001");

// A table of ali's.
Table table_of_ali(const QString& id, const QString& status = {}) {
    Table t;
    t.id = id;
    t.name = QStringLiteral("Masa 1");
    if (!status.isEmpty()) t.status = status;
    t.creator_id = ali_id;
    t.created_at = QStringLiteral("2026-01-02T03:04:05.006Z");
    return t;
}

} // namespace

class TestServerStore : public QObject {
    Q_OBJECT
private slots:
    void records_come_back_as_written();
    void values_keep_their_kinds_on_disk();
    void failed_transaction_leaves_nothing();
    void statuses_are_stored_after_a_failed_change_data();
    void statuses_are_stored_after_a_failed_change();
    void file_is_wal_with_foreign_keys();
    void fresh_store_is_at_the_latest_version();
    void upgrade_runs_only_the_new_steps();
    void private_codes_are_unique_among_open_tables();
    void failing_step_is_rolled_back();
    void newer_schema_is_refused();
    void database_restart_is_outlived_data();
    void database_restart_is_outlived();
    void times_are_written_as_qt_writes_them_data();
    void times_are_written_as_qt_writes_them();
};

void TestServerStore::records_come_back_as_written() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    User ali = user(ali_id, QStringLiteral("Ayşe"));
    ali.chips = 5'000'000'000; // past 32 bits
    Table t;
    t.id = QStringLiteral("6b00000000000000000000aa");
    t.name = QStringLiteral("Masa 7");
    t.status = QStringLiteral("playing");
    t.rules = TableRules{13, 101, false, 30, 250, 2, 3};
    t.capacity = 3;
    t.seats = {Seat{0, ali_id, true, false, {}}, Seat{2, {}, true, true, QStringLiteral("Bot 3")}};
    t.creator_id = ali_id;
    t.current_game = QStringLiteral("6b00000000000000000000bb");
    t.created_at = QStringLiteral("2026-01-02T03:04:05.006Z");
    GameRecord g;
    g.id = t.current_game;
    g.table_id = t.id;
    g.engine =
        QJsonDocument(QJsonObject{{"currentTurnSeat", 2}, {"deck", QJsonArray{"S-A#1", "JOKER#2"}}})
            .toJson(QJsonDocument::Compact);
    g.created_at = g.updated_at = t.created_at;
    g.version = 3'000'000'000; // past 32 bits
    {
        SqlStore store(fresh.config);
        QVERIFY(store.open());
        QVERIFY(store.insert_user(ali));
        QVERIFY(store.set_admin(ali_id, true));
        QVERIFY(store.replace_sessions(
            Session{QStringLiteral("aa"), ali_id, t.created_at, t.created_at}));
        QVERIFY(store.replace_sessions(
            Session{QStringLiteral("bb"), ali_id, t.created_at, t.created_at}));
        QVERIFY(store.save_table(t));
        QVERIFY(store.save_game(g));
        t.name = QStringLiteral("Masa 8"); // a second save updates the row
        t.version = 2;
        QVERIFY(store.save_table(t));
        QVERIFY(store.save_settings(Settings{42, 8}));
    }
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    StoredState s;
    QVERIFY(store.load(s));
    QCOMPARE(s.users.size(), size_t(1));
    QCOMPARE(s.users[0].username, QStringLiteral("Ayşe"));
    QCOMPARE(s.users[0].chips, ali.chips);
    QCOMPARE(s.users[0].is_admin, true);
    QCOMPARE(s.users[0].password_hash, ali.password_hash);
    QCOMPARE(s.sessions.size(), size_t(1)); // one sign-in per user
    QCOMPARE(s.sessions[0].token_hash, QStringLiteral("bb"));
    QCOMPARE(s.tables.size(), size_t(1));
    const Table& lt = s.tables[0];
    QCOMPARE(lt.name, QStringLiteral("Masa 8"));
    QCOMPARE(lt.rules.set_count, 13);
    QCOMPARE(lt.rules.escalating, false);
    QCOMPARE(lt.rules.entry_chips, 250);
    QCOMPARE(lt.seats.size(), size_t(2));
    QCOMPARE(lt.seats[1].ai_name, QStringLiteral("Bot 3"));
    QCOMPARE(lt.seats[1].seat_index, 2);
    QCOMPARE(lt.current_game, g.id);
    QCOMPARE(lt.version, 2);
    QCOMPARE(s.games.size(), size_t(1));
    QCOMPARE(s.games[0].engine, g.engine);
    QCOMPARE(s.games[0].version, g.version);
    QCOMPARE(s.settings.max_open_tables, 42);
    QCOMPARE(s.settings.next_table_number, 8);
    // a closed table and a finished game stay on disk, read one by one when asked for
    t.status = QStringLiteral("finished");
    g.status = QStringLiteral("finished");
    QVERIFY(store.save_table(t) && store.save_game(g));
    StoredState open_only;
    QVERIFY(store.load(open_only));
    QVERIFY(open_only.tables.empty() && open_only.games.empty());
    QCOMPARE(store.find_table(t.id)->seats.size(), size_t(2));
    QCOMPARE(store.find_game(g.id)->engine, g.engine);
    QCOMPARE(store.closed_tables().size(), size_t(1));
    QVERIFY(!store.find_game(t.id));
    // deleting the table takes its games with it
    QVERIFY(store.delete_table(t.id));
    StoredState after;
    QVERIFY(store.load(after));
    QVERIFY(!store.find_table(t.id) && !store.find_game(g.id));
}

// SQLite keeps each value with its kind, and files written before must read like files written
// now: the documents as text (an operator's json_extract reads them), numbers as integers
// (past 32 bits too), names as text, an empty reference as null.
void TestServerStore::values_keep_their_kinds_on_disk() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    if (fresh.config.driver != u"QSQLITE") QSKIP("SQLite's own kinds of value");
    User ali = user(ali_id, QStringLiteral("Ayşe"));
    ali.chips = 5'000'000'000;
    Table t = table_of_ali(QStringLiteral("6b00000000000000000000aa"));
    t.seats = {Seat{0, ali_id, true, false, {}}};
    GameRecord g;
    g.id = QStringLiteral("6b00000000000000000000bb");
    g.table_id = t.id;
    g.engine = "{\"phase\":0}";
    g.created_at = g.updated_at = t.created_at;
    {
        SqlStore store(fresh.config);
        QVERIFY(store.open());
        QVERIFY(store.insert_user(ali) && store.save_table(t) && store.save_game(g));
    }
    const struct {
        const char* sql;
        QVariant kind;
    } rows[] = {
        {"SELECT typeof(seats) || typeof(rules) FROM tables", "texttext"},
        {"SELECT typeof(name) || typeof(capacity) || typeof(current_game) FROM tables",
         "textintegernull"},
        {"SELECT typeof(chips) || ':' || chips FROM users", "integer:5000000000"},
        {"SELECT typeof(username) || ':' || username FROM users", QStringLiteral("text:Ayşe")},
        {"SELECT typeof(engine) || typeof(status) FROM games", "texttext"},
    };
    for (const auto& row : rows)
        QCOMPARE(scalar(fresh, QString::fromLatin1(row.sql)).toString(), row.kind.toString());
}

void TestServerStore::failed_transaction_leaves_nothing() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    QVERIFY(store.insert_user(user(ali_id, QStringLiteral("ali"))));
    const Table t = table_of_ali(QStringLiteral("6b00000000000000000000aa"));
    QVERIFY(store.transaction([&] { return store.save_table(t) && store.save_settings({9, 2}); }));
    QVERIFY(store.delete_table(t.id));
    const bool committed = store.transaction([&] {
        return store.save_table(t) && store.save_settings(Settings{77, 3}) &&
               store.insert_user(user(ali_id, QStringLiteral("ali"))); // the same id again
    });
    QVERIFY(!committed);
    StoredState s;
    QVERIFY(store.load(s));
    QVERIFY(s.tables.empty());
    QCOMPARE(s.settings.max_open_tables, 9); // as committed before, not as in the failed one
    QVERIFY(store.transaction([&] { return store.save_table(t); })); // usable afterwards
}

// A save leaves a status it knows to be stored alone; what it knows must follow the
// commits, not the writes of a transaction that was rolled back.
void TestServerStore::statuses_are_stored_after_a_failed_change_data() {
    QTest::addColumn<bool>("game"); // the game's status, else the table's
    QTest::newRow("table") << false;
    QTest::newRow("game") << true;
}

void TestServerStore::statuses_are_stored_after_a_failed_change() {
    QFETCH(bool, game);
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    QVERIFY(store.insert_user(user(ali_id, QStringLiteral("ali"))));
    Table t = table_of_ali(QStringLiteral("6b00000000000000000000aa"), QStringLiteral("playing"));
    GameRecord g;
    g.id = QStringLiteral("6b00000000000000000000bb");
    g.table_id = t.id;
    g.engine = "{}";
    g.created_at = g.updated_at = t.created_at;
    QVERIFY(store.save_table(t) && store.save_game(g));
    const auto save = [&](const QString& status) {
        if (game) {
            g.status = status;
            return store.save_game(g);
        }
        t.status = status;
        return store.save_table(t);
    };
    const auto stored = [&] {
        return game ? store.find_game(g.id)->status : store.find_table(t.id)->status;
    };
    QVERIFY(!store.transaction([&] { return save(QStringLiteral("finished")) && false; }));
    QCOMPARE(stored(), QStringLiteral("playing"));
    QVERIFY(save(QStringLiteral("finished")));
    QCOMPARE(stored(), QStringLiteral("finished"));
    QVERIFY(save(QStringLiteral("playing")));
    QVERIFY(save(QStringLiteral("playing")));
    QCOMPARE(stored(), QStringLiteral("playing"));
}

void TestServerStore::file_is_wal_with_foreign_keys() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    if (!on_postgres())
        QCOMPARE(scalar(fresh, "PRAGMA journal_mode").toString(), QStringLiteral("wal"));
    // a table whose creator is no user is refused
    Table orphan;
    orphan.id = QStringLiteral("6b00000000000000000000aa");
    orphan.creator_id = QStringLiteral("6b00000000000000000000ff");
    QVERIFY(!store.save_table(orphan));
    QVERIFY(!store.last_error().isEmpty());
}

void TestServerStore::fresh_store_is_at_the_latest_version() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    const int latest = static_cast<int>(schema_migrations().size());
    {
        SqlStore store(fresh.config);
        QVERIFY(store.open());
        QCOMPARE(store.schema_version(), latest);
        QVERIFY(store.insert_user(user(ali_id, QStringLiteral("ali"))));
    }
    // reopening runs no step again
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    QCOMPARE(store.schema_version(), latest);
    QCOMPARE(scalar(fresh, "SELECT COUNT(*) FROM schema_version").toInt(), latest);
    StoredState s;
    QVERIFY(store.load(s));
    QCOMPARE(s.users.size(), size_t(1));
}

void TestServerStore::upgrade_runs_only_the_new_steps() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    {
        SqlStore store(fresh.config);
        QVERIFY(store.open());
        QVERIFY(store.insert_user(user(ali_id, QStringLiteral("ali"))));
    }
    std::vector<Migration> next = schema_migrations();
    next.push_back({QStringLiteral("ALTER TABLE users ADD COLUMN nickname TEXT"),
                    QStringLiteral("UPDATE users SET nickname = username || '!'")});
    SqlStore store(fresh.config, next);
    QVERIFY2(store.open(), qPrintable(store.last_error()));
    QCOMPARE(store.schema_version(), static_cast<int>(next.size()));
    QCOMPARE(scalar(fresh, "SELECT nickname FROM users").toString(), QStringLiteral("ali!"));
    StoredState s;
    QVERIFY(store.load(s));
    QCOMPARE(s.users.size(), size_t(1));
}

// A store from before private tables: its tables come up public, and from then on a code is
// held by one open table at a time and free again once that table has closed.
void TestServerStore::private_codes_are_unique_among_open_tables() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    const std::vector<Migration>& all = schema_migrations();
    const auto codes_step = std::find_if(all.begin(), all.end(), [](const Migration& m) {
        return !m.empty() && m.front().contains(QLatin1String("ADD COLUMN code"));
    });
    QVERIFY(codes_step != all.end());
    const std::vector<Migration> before(all.begin(), codes_step);
    {
        SqlStore store(fresh.config, before);
        QVERIFY(store.open());
        QVERIFY(store.insert_user(user(ali_id, QStringLiteral("ali"))));
        // the rows as the program before wrote them
        QVERIFY(run_sql(fresh.store,
                        {QStringLiteral("INSERT INTO tables (id, name, status, capacity, rules, "
                                        "seats, creator_id, created_at) VALUES "
                                        "('6b00000000000000000000aa', 'Masa 1', 'waiting', 4, "
                                        "'{}', '[]', '%1', '2026-01-02T03:04:05.006Z')")
                             .arg(ali_id)})
                    .ok);
    }
    SqlStore store(fresh.config);
    QVERIFY2(store.open(), qPrintable(store.last_error()));
    StoredState s;
    QVERIFY(store.load(s));
    QCOMPARE(s.tables.size(), size_t(1));
    QVERIFY(!s.tables[0].is_private());

    Table first = table_of_ali(QStringLiteral("6b00000000000000000000bb"));
    first.code = QStringLiteral("ABCDEF");
    QVERIFY(store.save_table(first));
    Table second = table_of_ali(QStringLiteral("6b00000000000000000000cc"));
    second.code = first.code;
    QVERIFY(!store.save_table(second));
    first.status = QStringLiteral("finished");
    ++first.version;
    QVERIFY2(store.save_table(first), qPrintable(store.last_error()));
    QVERIFY2(store.save_table(second), qPrintable(store.last_error()));
    QCOMPARE(store.find_table(first.id)->code, first.code);
    QCOMPARE(store.find_table(second.id)->code, first.code);
}

void TestServerStore::failing_step_is_rolled_back() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    std::vector<Migration> broken = schema_migrations();
    broken.push_back(
        {QStringLiteral("CREATE TABLE extra (x INTEGER)"), QStringLiteral("THIS IS NOT SQL")});
    {
        SqlStore store(fresh.config, broken);
        QVERIFY(!store.open());
        QVERIFY(!store.last_error().isEmpty());
    }
    // the good steps stay, the broken one left nothing
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    QCOMPARE(store.schema_version(), static_cast<int>(schema_migrations().size()));
    QVERIFY(!scalar(fresh, "SELECT COUNT(*) FROM extra").isValid());
}

void TestServerStore::newer_schema_is_refused() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    std::vector<Migration> newer = schema_migrations();
    newer.push_back({QStringLiteral("CREATE TABLE extra (x INTEGER)")});
    {
        SqlStore store(fresh.config, newer);
        QVERIFY(store.open());
    }
    SqlStore store(fresh.config);
    QVERIFY(!store.open());
    QVERIFY(store.last_error().contains(QString::number(newer.size())));
}

// A PostgreSQL server restarted under a running store ends its connection; the next change
// connects again instead of failing until the store itself is opened again.
void TestServerStore::database_restart_is_outlived_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("between transactions") << "between";
    QTest::newRow("inside a transaction") << "inside";
    QTest::newRow("before a read") << "read";
}

// PostgreSQL restarts and ends the store's connection. The store connects again; a
// transaction the restart broke off had kept nothing and is run again whole.
void TestServerStore::database_restart_is_outlived() {
    QFETCH(QString, when);
    if (!on_postgres()) QSKIP("a SQLite file has no server to restart");
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    QVERIFY(store.insert_user(user(ali_id, QStringLiteral("ali"))));
    const Table past =
        table_of_ali(QStringLiteral("6a0000000000000000000001"), QStringLiteral("finished"));
    QVERIFY(store.save_table(past));
    if (when != u"inside") QVERIFY(restart_postgres());
    if (when == u"read") {
        const std::optional<Table> found = store.find_table(past.id);
        QVERIFY2(found, qPrintable(store.last_error()));
        QCOMPARE(found->name, past.name);
        return;
    }
    bool restarted = false;
    const bool stored = store.transaction([&] {
        if (!store.insert_user(user(QStringLiteral("6b0000000000000000000002"), "veli")))
            return false;
        if (when == u"inside" && !restarted) {
            restarted = true; // once: the second run goes through
            if (!restart_postgres()) return false;
        }
        return store.insert_user(user(QStringLiteral("6b0000000000000000000003"), "can"));
    });
    QVERIFY2(stored, qPrintable(store.last_error()));
    StoredState s;
    QVERIFY(store.load(s));
    QCOMPARE(s.users.size(), size_t(3));
}

// Every stored record notes its times in one ISO form, written without Qt's date classes:
// it must read back as Qt writes it, to the millisecond.
void TestServerStore::times_are_written_as_qt_writes_them_data() {
    QTest::addColumn<qint64>("ms");
    QTest::newRow("epoch") << qint64{0};
    QTest::newRow("leap day, small milliseconds") << qint64{1'709'164'800'007};
    QTest::newRow("last millisecond of a year") << qint64{1'735'689'599'999};
    QTest::newRow("now-ish") << qint64{1'798'640'533'123};
}

void TestServerStore::times_are_written_as_qt_writes_them() {
    QFETCH(qint64, ms);
    QCOMPARE(iso_of(ms), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs));
}

VORTA_SERVER_TEST_MAIN(TestServerStore)
#include "test_server_store.moc"
