#include "program_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrlQuery>
#include <csignal>
#include <string_view>
#include <unistd.h>

namespace vorta::server::testing {

ProcessUsage usage_of(qint64 pid) {
    ProcessUsage u;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The fields after the command name, which is in parentheses and may hold spaces.
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const long ticks = sysconf(_SC_CLK_TCK);
        if (f.size() > 13 && ticks > 0)
            u.cpu_ms = (f[11].toLongLong() + f[12].toLongLong()) * 1000 / ticks;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                u.rss_kib = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return u;
}

namespace {

// VORTA_SERVER_PROGRAM points at another build of the program, such as one from before a
// change, to see a test fail there.
QString other_build() {
    return qEnvironmentVariable("VORTA_SERVER_PROGRAM");
}

QString program() {
    return other_build().isEmpty() ? QStringLiteral(VORTA_SERVER_BINARY) : other_build();
}

// The options another build knows, from its --help.
const QSet<QString>& options_of_other_build() {
    static const QSet<QString> known = [] {
        QSet<QString> out;
        QProcess help;
        help.start(program(), {QStringLiteral("--help")});
        help.waitForFinished(10000);
        const QString text = QString::fromUtf8(help.readAllStandardOutput());
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("--([a-z0-9-]+)")).globalMatch(text);
        while (it.hasNext())
            out.insert(it.next().captured(1));
        return out;
    }();
    return known;
}

// `args` without the options another build does not know, each with its value: that build
// runs as it would have run, and a test of a limit it lacks fails on what it does.
QStringList known_to_program(const QStringList& args) {
    if (other_build().isEmpty()) return args;
    QStringList out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(u"--") || options_of_other_build().contains(a.mid(2))) {
            out.append(a);
            continue;
        }
        static QSet<QString> told;
        if (!told.contains(a)) {
            told.insert(a);
            qInfo().noquote() << "the other build has no" << a << "and runs without it";
        }
        if (i + 1 < args.size() && !args[i + 1].startsWith(u"--")) ++i;
    }
    return out;
}

} // namespace

ServerProgram::ServerProgram(QStringList args)
    : _store(fresh_store(_dir.path())), _args(std::move(args)) {
    // PostgreSQL's password goes where an operator puts it, never on the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!_store.password.isEmpty())
        env.insert(QStringLiteral("VORTA_PG_PASSWORD"), _store.password);
    _process.setProcessEnvironment(env);
}

ServerProgram::~ServerProgram() {
    stop(true);
}

QStringList ServerProgram::arguments(const QStringList& extra) const {
    // The store's options carry the data folder, and on PostgreSQL where its server is.
    QStringList args =
        QStringList{"--port", "0", "--pwhash-ops", "1", "--pwhash-mem", "8"} + _store.arguments;
    for (const char* limit : {"logins", "logins-per-address", "signups-per-address", "chat",
                              "chat-per-address", "tables", "tables-per-address"})
        args << QStringLiteral("--limit-") + QString::fromLatin1(limit) << QStringLiteral("0");
    if (qEnvironmentVariable("VORTA_EVENT_LOOP") == u"qt")
        args << QStringLiteral("--event-loop") << QStringLiteral("qt");
    // Later options win, so a test's own limits come after these.
    return known_to_program(args + _args + extra);
}

int ServerProgram::open_sockets() const {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid()));
    int out = 0;
    for (const QString& fd :
         fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        // The link reads "socket:[inode]", which QFile::symLinkTarget would make a path of.
        char target[64] = {};
        const ssize_t n =
            ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        if (n > 0 && std::string_view(target, static_cast<size_t>(n)).starts_with("socket:")) ++out;
    }
    return out;
}

bool ServerProgram::start(const QStringList& extra) {
    stop(true);
    if (!_store.ok()) {
        qWarning().noquote() << "no store for vorta-server:" << _store.error;
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    _process.start(program(), arguments(extra));
    if (!_process.waitForStarted(10000)) return false;
    (void)QTest::qWaitFor(
        [&] { return _process.canReadLine() || _process.state() != QProcess::Running; }, 30000);
    _start_ms = clock.elapsed();
    const QString line = QString::fromUtf8(_process.readLine());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("listening on [^ ]*:(\\d+)")).match(line);
    if (!m.hasMatch()) {
        qWarning().noquote() << "vorta-server did not start:" << line << log();
        return false;
    }
    _port = static_cast<quint16>(m.captured(1).toUInt());
    return true;
}

void ServerProgram::stop(bool kill) {
    if (_process.state() == QProcess::NotRunning) return;
    if (kill)
        _process.kill();
    else
        ::kill(static_cast<pid_t>(_process.processId()), SIGTERM);
    if (!_process.waitForFinished(10000)) {
        _process.kill();
        _process.waitForFinished(5000);
    }
    log();
    _port = 0;
}

int ServerProgram::run_to_end(const QStringList& extra) {
    stop(true);
    if (!_store.ok()) return -1;
    _process.start(program(), arguments(extra));
    if (!_process.waitForFinished(20000)) {
        _process.kill();
        _process.waitForFinished(5000);
        return -1;
    }
    log();
    return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
}

QString ServerProgram::log() {
    _log += QString::fromUtf8(_process.readAllStandardError());
    return _log;
}

Reply ServerProgram::request(const QByteArray& method, const QString& path, const QJsonObject& body,
                             const QString& token) {
    return http_request(_net, _port, method, path, body, token);
}

Account ServerProgram::sign_up(const QString& name) {
    return account_of(request("POST", QStringLiteral("/api/auth/signup"), sign_up_body(name)),
                      name);
}

QString ServerProgram::ws_url(const QString& token) const {
    return channel_url(_port, token);
}

} // namespace vorta::server::testing
