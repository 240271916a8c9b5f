#pragma once
// The real vorta-server program on 127.0.0.1 port 0 with its own data folder, as an operator
// runs it: for what only shows from outside (its memory and processor time, its sockets, its
// log, the files it leaves, how it starts and stops). It runs on the store and the event loop
// the suite runs on (stores_under_test.h, VORTA_EVENT_LOOP).

#include "server_fixture.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace vorta::server::testing {

// Under a sanitizer every step is many times slower and freed memory is held aside for a
// while: figures of time and memory hold in the optimised build only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool figures_hold = false;
#else
inline constexpr bool figures_hold = true;
#endif

// What /proc tells of a running process.
struct ProcessUsage {
    qint64 cpu_ms = 0; // user and system time so far
    qint64 rss_kib = 0;
};
ProcessUsage usage_of(qint64 pid);

class ServerProgram {
public:
    // `args` go on every start, after the fixture's own (port 0, the store, cheap password
    // hashes, limits high enough for tests that are not about them). Run as another build
    // (VORTA_SERVER_PROGRAM), options that build does not know are left out.
    explicit ServerProgram(QStringList args = {});
    ~ServerProgram();

    // Starts the program and waits until it listens; false (with the log kept) otherwise.
    bool start(const QStringList& extra = {});
    // Stops it the way an operator does (SIGTERM); `kill` takes it down with SIGKILL instead.
    void stop(bool kill = false);
    // Runs the program on the data folder to its end, for starts that must fail; the exit code.
    int run_to_end(const QStringList& extra = {});

    quint16 port() const { return _port; }
    qint64 pid() const { return _process.processId(); }
    QString data_dir() const { return _dir.path(); }
    // Its store, the same across restarts: on PostgreSQL a fresh one of the scratch server.
    const TestStore& store() const { return _store; }
    // SQLite's file, for what is SQLite's own (its log, a file damaged on disk).
    QString store_path() const { return _dir.filePath(QStringLiteral("vorta.sqlite")); }
    // The sockets the program holds open now: its listener, its clients' connections, its
    // store's. A connection it has let go of is no longer among them.
    int open_sockets() const;
    // Everything the program wrote to its standard error so far, over all its runs.
    QString log();
    // Milliseconds from the start of the program to its first line.
    qint64 start_ms() const { return _start_ms; }

    Reply request(const QByteArray& method, const QString& path, const QJsonObject& body = {},
                  const QString& token = {});
    Account sign_up(const QString& name);
    QString ws_url(const QString& token) const;

private:
    QStringList arguments(const QStringList& extra) const;

    QTemporaryDir _dir;
    TestStore _store;
    QStringList _args;
    QProcess _process;
    QString _log;
    quint16 _port = 0;
    qint64 _start_ms = 0;
    QNetworkAccessManager _net;
};

} // namespace vorta::server::testing
