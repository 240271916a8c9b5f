#pragma once
// A PostgreSQL server of the test program's own: a cluster made by initdb in a scratch folder,
// listening on a unix socket in that folder only (no TCP port to collide with other runs),
// logins by password, stopped at the end. Run as root, as CI does, the server runs as the
// `postgres` user, since PostgreSQL refuses to run as root.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace vorta::server::testing {

class ScratchPostgres {
public:
    // `bin_dir` holds initdb and postgres (Debian: /usr/lib/postgresql/<version>/bin). Tests
    // skip the syncs to disk; `durable` keeps them, as a server in production does, for
    // benchmarks.
    explicit ScratchPostgres(QString bin_dir, bool durable = false);
    ~ScratchPostgres();
    ScratchPostgres(const ScratchPostgres&) = delete;
    ScratchPostgres& operator=(const ScratchPostgres&) = delete;

    // Makes the cluster and starts the server; false with error() when either failed.
    bool start();
    void stop();
    // Stops the server and starts it again on the same cluster, as an operator's restart does.
    bool restart();
    QString error() const { return _error; }

    struct Login {
        QString host; // the folder of the server's socket
        int port = 0;
        QString database;
        QString user;
        QString password;
    };
    // A new role with a schema of its own, where its tables go (a role's search path starts
    // with the schema of its name): an empty store for every test that asks for one.
    std::optional<Login> new_login();

private:
    bool run_initdb();
    bool launch();
    void halt();
    bool wait_until_ready();
    bool admin_exec(const QString& sql);
    QString log_tail() const;

    QString _bin_dir;
    bool _durable;
    std::unique_ptr<QTemporaryDir> _dir;
    QProcess _server;
    QStringList _server_args;
    QString _password;
    QString _admin_connection;
    int _logins = 0;
    QString _error;
};

} // namespace vorta::server::testing
