#pragma once
// The real vorta-server program on 127.0.0.1 port 0 with its own data folder, as an operator
// runs it: for what only shows from outside (its memory and processor time, its log, the
// files it leaves, how it starts and stops).

#include "server_fixture.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace vorta::server::testing {

// What /proc tells of a running process.
struct ProcessUsage {
    qint64 cpu_ms = 0; // user and system time so far
    qint64 rss_kib = 0;
};
ProcessUsage usage_of(qint64 pid);

class ServerProgram {
public:
    // `args` go on every start, after the fixture's own (port 0, the data folder, cheap
    // password hashes, limits high enough for tests that are not about them).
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
    QString store_path() const { return _dir.filePath(QStringLiteral("vorta.sqlite")); }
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
    QStringList _args;
    QProcess _process;
    QString _log;
    quint16 _port = 0;
    qint64 _start_ms = 0;
    QNetworkAccessManager _net;
};

} // namespace vorta::server::testing
