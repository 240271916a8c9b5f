/*
 * Runs a private PostgreSQL cluster for the tests. start() makes the scratch folder, runs initdb
 * in it, launches postgres, creates the store database and leaves an admin connection open, over
 * which new_login() makes its roles. restart() goes through the same launch() as start(), so the
 * arguments and log redirection set up once serve again, and it shares halt() with stop(). A step
 * that fails leaves its reason in _error, and what was made by then stays until stop(), which the
 * destructor calls.
 */
#include "scratch_postgres.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vorta::server::testing {

namespace {

const QString superuser = QStringLiteral("vorta");
const QString store_database = QStringLiteral("vorta");
// libpq looks for .s.PGSQL.5432 in the folder given as host, so the server and its clients must
// agree on this number. With a 20-byte folder such as /tmp/vorta-pg-AbCdEf the socket's full path
// is 34 bytes.
constexpr int socket_port = 5432; // names the socket file; no TCP port is opened

// Who the server's programs run as: the `postgres` user when the tests run as root.
struct RunAs {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Without root the result changes nothing; as root it carries the ids of postgres, and nullopt
// means that this user does not exist.
std::optional<RunAs> run_as() {
    if (geteuid() != 0) return RunAs{};
    const passwd* pw = getpwnam("postgres");
    if (!pw) return std::nullopt;
    return RunAs{true, pw->pw_uid, pw->pw_gid};
}

// The programs take the server's user and, should the test program die without stopping
// them, a fast shutdown with it. The death signal goes last: a change of user clears it.
void prepare_child(QProcess& p, RunAs as) {
    // The modifier runs in the child between fork and exec, so it keeps to plain system calls and
    // its own copy of the ids.
    p.setChildProcessModifier([as] {
        // The groups go before the user: once setuid has given up root, setgid and setgroups would
        // be refused. A failure ends the child, so the program does not run as root by mistake.
        if (as.change && (setgid(as.gid) != 0 || setgroups(0, nullptr) != 0 || setuid(as.uid) != 0))
            _exit(126);
        // The signal is tied to the thread that started the child, so that thread has to outlive
        // the server.
        prctl(PR_SET_PDEATHSIG, SIGINT);
    });
}

bool give_to(const QString& path, RunAs as) {
    return !as.change || chown(QFile::encodeName(path).constData(), as.uid, as.gid) == 0;
}

// Four 64-bit numbers in hex without padding, so at most 64 characters. Digits and the letters a
// to f need no escaping in SQL or in the password file.
QString random_password() {
    QString out;
    for (int i = 0; i < 4; ++i)
        out += QString::number(QRandomGenerator::system()->generate64(), 16);
    return out;
}

} // namespace

ScratchPostgres::ScratchPostgres(QString bin_dir, bool durable)
    : _bin_dir(std::move(bin_dir)), _durable(durable) {}

ScratchPostgres::~ScratchPostgres() {
    stop();
}

bool ScratchPostgres::start() {
    for (const char* program : {"initdb", "postgres"}) {
        if (!QFileInfo(QDir(_bin_dir).filePath(QString::fromLatin1(program))).isExecutable()) {
            _error = QStringLiteral("no PostgreSQL server programs in \"%1\": run tools/setup")
                         .arg(_bin_dir);
            return false;
        }
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        _error = QStringLiteral("Qt's PostgreSQL driver is missing: run tools/setup");
        return false;
    }
    // run_initdb() dereferences run_as() unchecked, so a missing user has to be caught here.
    const std::optional<RunAs> as = run_as();
    if (!as) {
        _error = QStringLiteral("running as root, the server needs the user postgres");
        return false;
    }
    // Short, so that the socket's path stays within the 107 bytes a unix socket allows.
    _dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/vorta-pg-XXXXXX"));
    // QTemporaryDir admits the owner alone, so the server's user must own the folder before initdb
    // can write in it.
    if (!_dir->isValid() || !give_to(_dir->path(), *as)) {
        _error = QStringLiteral("cannot make the scratch folder for PostgreSQL");
        return false;
    }
    _password = random_password();
    if (!run_initdb()) return false;

    _server_args = QStringList{"-D", _dir->filePath(QStringLiteral("data")),
                               "-k", _dir->path(),
                               "-p", QString::number(socket_port),
                               "-c", "listen_addresses=",
                               "-c", "max_connections=60",
                               "-c", "shared_buffers=16MB"};
    // A test's cluster is thrown away at its end: no sync to disk is worth waiting for.
    if (!_durable)
        _server_args << "-c"
                     << "fsync=off";
    const QString log = _dir->filePath(QStringLiteral("server.log"));
    // The file is emptied once, here. Both channels append, so they do not overwrite each other
    // and a restart adds to the log that log_tail() reads.
    QFile(log).open(QIODevice::WriteOnly);
    give_to(log, *as);
    _server.setStandardOutputFile(log, QIODevice::Append);
    _server.setStandardErrorFile(log, QIODevice::Append);
    prepare_child(_server, *as);
    if (!launch()) return false;

    // The store's database does not exist yet, so the first connection goes to the database
    // postgres, which initdb provides.
    QSqlDatabase setup =
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("vorta-pg-setup"));
    // A host that begins with a slash makes libpq use the unix socket in that folder.
    setup.setHostName(_dir->path());
    setup.setPort(socket_port);
    setup.setDatabaseName(QStringLiteral("postgres"));
    setup.setUserName(superuser);
    setup.setPassword(_password);
    bool made = false;
    if (setup.open()) {
        QSqlQuery q(setup);
        made = q.exec(QStringLiteral("CREATE DATABASE ") + store_database);
        if (!made) _error = q.lastError().text();
    } else {
        _error = setup.lastError().text();
    }
    // Qt wants no handle left on a connection when it is removed: the query ended with its block,
    // and this assignment drops the last handle. It runs after a failure too.
    setup = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("vorta-pg-setup"));
    if (!made) return false;

    // Qt keeps connections by name for the whole program, so the UUID keeps two clusters apart.
    // The name is stored before the connection opens, so stop() also removes one that failed to
    // open.
    _admin_connection = QStringLiteral("vorta-pg-admin-") + QUuid::createUuid().toString();
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), _admin_connection);
    admin.setHostName(_dir->path());
    admin.setPort(socket_port);
    admin.setDatabaseName(store_database);
    admin.setUserName(superuser);
    admin.setPassword(_password);
    if (!admin.open()) {
        _error = admin.lastError().text();
        return false;
    }
    return true;
}

bool ScratchPostgres::run_initdb() {
    const RunAs as = *run_as();
    const QString pwfile = _dir->filePath(QStringLiteral("superuser-password"));
    {
        // The inner block closes the file, and so flushes it, before initdb reads it.
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly) || f.write(_password.toLatin1() + '\n') < 0) {
            _error = QStringLiteral("cannot write the password file for initdb");
            return false;
        }
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // With access cut to the owner, initdb can read the password only if its user owns the file.
    give_to(pwfile, as);
    QProcess initdb;
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    prepare_child(initdb, as);
    // C.UTF-8 is on every Debian machine; the other locales need not be.
    initdb.start(QDir(_bin_dir).filePath(QStringLiteral("initdb")),
                 {"-D", _dir->filePath(QStringLiteral("data")), "-U", superuser,
                  "--pwfile=" + pwfile, "--auth=scram-sha-256", "--encoding=UTF8",
                  "--locale=C.UTF-8", "--no-sync", "--no-instructions"});
    // False after two minutes or when initdb could not be started at all. The password file goes
    // in either case, and a process still running is killed when the local QProcess is destroyed.
    const bool finished = initdb.waitForFinished(120000);
    QFile::remove(pwfile);
    if (!finished || initdb.exitStatus() != QProcess::NormalExit || initdb.exitCode() != 0) {
        _error = QStringLiteral("initdb failed: %1")
                     .arg(QString::fromLocal8Bit(initdb.readAll()).right(2000));
        return false;
    }
    return true;
}

bool ScratchPostgres::launch() {
    _server.start(QDir(_bin_dir).filePath(QStringLiteral("postgres")), _server_args);
    // This shows only that the program was executed; whether it takes connections is for
    // wait_until_ready() to find out.
    if (!_server.waitForStarted(10000)) {
        _error = QStringLiteral("postgres did not start: %1").arg(_server.errorString());
        return false;
    }
    return wait_until_ready();
}

void ScratchPostgres::halt() {
    if (_server.state() == QProcess::NotRunning) return;
    // SIGINT: PostgreSQL's fast shutdown, which ends the sessions still open.
    ::kill(static_cast<pid_t>(_server.processId()), SIGINT);
    // Thirty seconds for an orderly end, then SIGKILL and a short wait to collect the process.
    if (!_server.waitForFinished(30000)) {
        _server.kill();
        _server.waitForFinished(5000);
    }
}

bool ScratchPostgres::restart() {
    halt();
    if (!launch()) return false;
    // The old session ended with the server, so the connection is closed and opened again under
    // its name. Passing false keeps database() from opening it by itself. Roles already handed out
    // stay valid, since the cluster is the same.
    QSqlDatabase admin = QSqlDatabase::database(_admin_connection, false);
    admin.close();
    if (!admin.open()) {
        _error = admin.lastError().text();
        return false;
    }
    return true;
}

// As pg_ctl does: the server notes "ready" in its pid file once it takes connections.
bool ScratchPostgres::wait_until_ready() {
    const QString pid_file = _dir->filePath(QStringLiteral("data/postmaster.pid"));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        if (_server.state() != QProcess::Running) {
            _error = QStringLiteral("postgres stopped at its start: %1").arg(log_tail());
            return false;
        }
        QFile f(pid_file);
        // Until postgres has made the file the open fails, and the loop tries again 10 ms later.
        if (f.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = f.readAll().split('\n');
            // The state is the eighth line, index 7, padded with blanks, hence trimmed(). The size
            // check covers a file that is not fully written yet.
            if (lines.size() > 7 && lines[7].trimmed() == "ready") return true;
        }
        QThread::msleep(10);
    }
    _error = QStringLiteral("postgres was not ready within a minute: %1").arg(log_tail());
    return false;
}

QString ScratchPostgres::log_tail() const {
    QFile f(_dir->filePath(QStringLiteral("server.log")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll()).right(2000);
}

// Needs the admin connection that start() leaves open.
bool ScratchPostgres::admin_exec(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(_admin_connection, false));
    if (!q.exec(sql)) {
        _error = q.lastError().text();
        return false;
    }
    return true;
}

std::optional<ScratchPostgres::Login> ScratchPostgres::new_login() {
    // Counts up before the role is made, giving store_1, store_2 and so on. A failed attempt uses
    // up its number, so a role left half made does not clash with the next.
    const QString role = QStringLiteral("store_%1").arg(++_logins);
    // The password is the harness's own random hex, never outside input.
    if (!admin_exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, _password)) ||
        !admin_exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %1").arg(role)))
        return std::nullopt;
    return Login{_dir->path(), socket_port, store_database, role, _password};
}

void ScratchPostgres::stop() {
    if (!_admin_connection.isEmpty()) {
        {
            // The handle lives in a block of its own so that it is gone before removeDatabase().
            QSqlDatabase admin = QSqlDatabase::database(_admin_connection, false);
            if (admin.isValid()) admin.close();
        }
        QSqlDatabase::removeDatabase(_admin_connection);
        _admin_connection.clear();
    }
    halt();
    // The folder holds the data, the socket and the log, so it is deleted after the server has
    // ended.
    _dir.reset();
}

} // namespace vorta::server::testing
