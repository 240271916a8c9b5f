/*
 * Picks the store the server's tests run on and looks into it from outside the server.
 * TestStoreScope starts the scratch server and leaves it in the global `scratch`, where
 * fresh_store() and restart_postgres() find it, so on PostgreSQL the scope has to come first; a
 * SQLite run leaves `scratch` null. The settings fresh_store() returns are what stored_bytes() and
 * run_sql() later connect with, apart from SQLite's bytes, which are read straight from the files.
 */
#include "stores_under_test.h"

#include "scratch_postgres.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>
#include <memory>

namespace vorta::server::testing {

namespace {

// The scratch server of this test program, while its TestStoreScope lives.
std::unique_ptr<ScratchPostgres> scratch;

QString postgres_bin_dir() {
    const QString given = qEnvironmentVariable("VORTA_PG_BIN");
    return given.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : given;
}

// Both halves are needed: initdb to create a server, and Qt's QPSQL plugin to connect to it.
bool postgres_installed() {
    return QFileInfo(QDir(postgres_bin_dir()).filePath(QStringLiteral("initdb"))).isExecutable() &&
           QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"));
}

} // namespace

bool on_postgres() {
    return qEnvironmentVariable("VORTA_TEST_STORE") == u"postgres";
}

TestStore fresh_store(const QString& data_dir) {
    TestStore out;
    if (!on_postgres()) {
        out.config.database = QDir(data_dir).filePath(QStringLiteral("vorta.sqlite"));
        out.arguments = {QStringLiteral("--data"), data_dir};
        return out;
    }
    // Null when no TestStoreScope lives; the caller gets the reason in `error` instead of a null
    // dereference.
    if (!scratch) {
        out.error = QStringLiteral("no scratch PostgreSQL: the test's main() holds none");
        return out;
    }
    const std::optional<ScratchPostgres::Login> login = scratch->new_login();
    if (!login) {
        out.error = scratch->error();
        return out;
    }
    out.config.driver = QStringLiteral("QPSQL");
    out.config.host = login->host;
    out.config.port = login->port;
    out.config.database = login->database;
    out.config.user = login->user;
    out.config.password = login->password;
    // The password is handed over beside the arguments, which carry host, port, database and user
    // alone.
    out.password = login->password;
    out.arguments = {QStringLiteral("--data"),        data_dir,
                     QStringLiteral("--pg-host"),     login->host,
                     QStringLiteral("--pg-port"),     QString::number(login->port),
                     QStringLiteral("--pg-database"), login->database,
                     QStringLiteral("--pg-user"),     login->user};
    return out;
}

bool restart_postgres() {
    return scratch && scratch->restart();
}

namespace {

// Runs `use` on a connection of its own to `store`, closed again afterwards.
template <typename Use> void with_connection(const TestStore& store, Use use) {
    // The UUID keeps names apart: addDatabase() with a name already in use would replace that
    // connection.
    const QString name = QStringLiteral("vorta-inspect-") + QUuid::createUuid().toString();
    {
        // The inner block destroys `db` before removeDatabase(), which must not run while a
        // QSqlDatabase still refers to the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(store.config.driver, name);
        db.setHostName(store.config.host);
        if (store.config.port > 0) db.setPort(store.config.port);
        db.setDatabaseName(store.config.database);
        db.setUserName(store.config.user);
        db.setPassword(store.config.password);
        if (db.open()) use(db);
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QByteArray stored_bytes(const TestStore& store) {
    QByteArray out;
    if (store.config.driver == u"QSQLITE") {
        // Reads the whole folder, so a journal beside the database counts too, as does any other
        // file there.
        const QDir folder = QFileInfo(store.config.database).dir();
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile f(folder.filePath(name));
            if (f.open(QIODevice::ReadOnly)) out += f.readAll();
        }
        return out;
    }
    with_connection(store, [&](QSqlDatabase& db) {
        QSqlQuery tables(db);
        tables.exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                   "table_schema = current_schema()"));
        QStringList names;
        while (tables.next())
            names << tables.value(0).toString();
        for (const QString& table : names) {
            QSqlQuery rows(db);
            // `r` is the table's alias, so the cast turns a whole row into one text, whatever its
            // columns are.
            rows.exec(QStringLiteral("SELECT CAST(r AS TEXT) FROM %1 r").arg(table));
            while (rows.next())
                out += rows.value(0).toString().toUtf8() + '\n';
        }
    });
    return out;
}

SqlRun run_sql(const TestStore& store, const QStringList& statements) {
    SqlRun out;
    with_connection(store, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        for (const QString& sql : statements) {
            // The first failure ends the run with ok still false; `value` and `changed` keep what
            // earlier statements left.
            if (!q.exec(sql)) {
                qWarning().noquote() << "on the store:" << sql << q.lastError().text();
                return;
            }
            // Overwritten by each statement, unlike `value`: an UPDATE of 3 rows followed by a
            // SELECT leaves changed at 0.
            out.changed = q.isSelect() ? 0 : q.numRowsAffected();
            if (q.isSelect() && q.next()) out.value = q.value(0);
        }
        out.ok = true;
    });
    return out;
}

TestStoreScope::TestStoreScope() {
    if (!on_postgres()) return;
    const bool required = qEnvironmentVariable("VORTA_REQUIRE_PEERS") == u"1";
    if (!postgres_installed()) {
        std::fprintf(stderr,
                     "%s: PostgreSQL (%s) or Qt's driver for it is missing: run tools/setup\n",
                     required ? "FAIL" : "SKIP", qPrintable(postgres_bin_dir()));
        _exit_code = required ? 1 : 77;
        return;
    }
    scratch = std::make_unique<ScratchPostgres>(postgres_bin_dir());
    // A failed start gives 1 even where PostgreSQL is not required; only a missing installation
    // can be skipped.
    if (!scratch->start()) {
        std::fprintf(stderr, "FAIL: the scratch PostgreSQL did not start: %s\n",
                     qPrintable(scratch->error()));
        _exit_code = 1;
    }
}

TestStoreScope::~TestStoreScope() {
    scratch.reset();
}

} // namespace vorta::server::testing
