#include "program_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>
#include <csignal>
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
// The program under test; VORTA_SERVER_PROGRAM points at another build of it, such as one
// from before a change, to see a test fail there.
QString program() {
    const QString other = qEnvironmentVariable("VORTA_SERVER_PROGRAM");
    return other.isEmpty() ? QStringLiteral(VORTA_SERVER_BINARY) : other;
}
} // namespace

ServerProgram::ServerProgram(QStringList args) : _args(std::move(args)) {}

ServerProgram::~ServerProgram() {
    stop(true);
}

QStringList ServerProgram::arguments(const QStringList& extra) const {
    QStringList args{"--port", "0", "--data", _dir.path(), "--pwhash-ops", "1", "--pwhash-mem", "8"};
    for (const char* limit : {"logins", "logins-per-address", "signups-per-address", "chat",
                              "chat-per-address", "tables", "tables-per-address"})
        args << QStringLiteral("--limit-") + QString::fromLatin1(limit) << QStringLiteral("0");
    // Later options win, so a test's own limits come after these.
    return args + _args + extra;
}

bool ServerProgram::start(const QStringList& extra) {
    stop(true);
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

Reply ServerProgram::request(const QByteArray& method, const QString& path,
                             const QJsonObject& body, const QString& token) {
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
