#pragma once
// Which store the server's suites run on: SQLite, a file in the test's data folder, by default;
// a scratch PostgreSQL server of the test program's own when VORTA_TEST_STORE=postgres (the
// *_postgres variants in ctest), with an empty store for each test that asks for one.

#include "server/store/sql_store.h"

#include <QStringList>
#include <QVariant>

namespace vorta::server::testing {

bool on_postgres();

struct TestStore {
    SqlStoreConfig config;
    QStringList arguments; // the same store on the program's command line
    QString password;      // PostgreSQL: what the program reads from VORTA_PG_PASSWORD
    QString error;         // why there is no store; empty when there is one
    bool ok() const { return error.isEmpty(); }
};
// A new, empty store. SQLite's is the file vorta.sqlite in `data_dir`.
TestStore fresh_store(const QString& data_dir);

// PostgreSQL: restarts the scratch server, which ends every connection to it.
bool restart_postgres();

// Every row the store holds, as text, for tests that look at what is kept and what is not.
QByteArray stored_bytes(const TestStore& store);

// Statements run on the store one after another, as an operator's own client would run them.
struct SqlRun {
    bool ok = false; // every statement ran
    QVariant value;  // the first value of the last statement that returned a row
    int changed = 0; // the rows the last statement changed
};
SqlRun run_sql(const TestStore& store, const QStringList& statements);

// What a test program's main() holds while its tests run: in the PostgreSQL variants, the
// scratch server, started before the first test and stopped after the last.
class TestStoreScope {
public:
    TestStoreScope();
    ~TestStoreScope();
    TestStoreScope(const TestStoreScope&) = delete;
    TestStoreScope& operator=(const TestStoreScope&) = delete;
    // How main() ends before any test when there is no store to run on: 77, which ctest counts
    // as skipped, when PostgreSQL is missing from a machine whose run does not demand it;
    // 1 when the run demands it (VORTA_REQUIRE_PEERS=1, as in CI) or it did not start. 0 when
    // the tests can run.
    int exit_code() const { return _exit_code; }

private:
    int _exit_code = 0;
};

} // namespace vorta::server::testing
