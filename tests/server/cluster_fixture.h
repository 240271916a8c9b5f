#pragma once
// What the cluster suites share: the Redis and the haproxy of a test's cluster, a whole
// cluster behind its proxy, and what a lobby lists.

#include "program_fixture.h"
#include "server_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace vorta::server::testing {

// The processes of a cluster share the test's machine with each other, PostgreSQL and Redis,
// in CI on two cores under the sanitizers: a condition the suites wait for gets this long.
inline constexpr int CLUSTER_WAIT_MS = 20000;

// redis-server on 127.0.0.1 at a port that was free, keeping nothing on disk.
class ScratchRedis {
public:
    ScratchRedis() {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0)) _port = probe.serverPort();
    }
    ~ScratchRedis() { stop(); }
    quint16 port() const { return _port; }
    static bool installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("redis-server")).isEmpty();
    }
    bool start() {
        _process.setWorkingDirectory(_dir.path());
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(QStandardPaths::findExecutable(QStringLiteral("redis-server")),
                       {"--port", QString::number(_port), "--bind", "127.0.0.1", "--save", "",
                        "--appendonly", "no", "--dir", _dir.path()});
        if (!_process.waitForStarted(5000)) return false;
        // Ready once it takes connections.
        return QTest::qWaitFor(
            [this] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, _port);
                return s.waitForConnected(200);
            },
            10000);
    }
    void stop() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();
        if (!_process.waitForFinished(5000)) _process.kill();
        _process.waitForFinished(5000);
    }

private:
    QTemporaryDir _dir;
    QProcess _process;
    quint16 _port = 0;
};

// haproxy in front of the processes, as tools/cluster runs it: the shipped configuration
// with the address written in and a `server` line per process.
class ScratchHaproxy {
public:
    ScratchHaproxy() {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0)) _port = probe.serverPort();
    }
    ~ScratchHaproxy() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();
        if (!_process.waitForFinished(5000)) _process.kill();
        _process.waitForFinished(5000);
    }
    quint16 port() const { return _port; }
    static QString program() {
        return QStandardPaths::findExecutable(QStringLiteral("haproxy"), {"/usr/sbin", "/usr/bin"});
    }
    bool start(const QList<quint16>& servers) {
        QFile shipped(
            QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../tools/proxy/haproxy-cluster.cfg"));
        if (!shipped.open(QIODevice::ReadOnly)) return false;
        QByteArray config =
            shipped.readAll().replace("@PROXY_ADDRESS@", "127.0.0.1:" + QByteArray::number(_port));
        for (int i = 0; i < servers.size(); ++i)
            config += "    server s" + QByteArray::number(i + 1) +
                      " 127.0.0.1:" + QByteArray::number(servers[i]) + '\n';
        QFile written(_dir.filePath(QStringLiteral("haproxy.cfg")));
        if (!written.open(QIODevice::WriteOnly) || written.write(config) != config.size())
            return false;
        written.close();
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(program(), {"-f", written.fileName(), "-db"});
        if (!_process.waitForStarted(5000)) return false;
        return QTest::qWaitFor(
            [this] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, _port);
                return s.waitForConnected(200);
            },
            10000);
    }

private:
    QTemporaryDir _dir;
    QProcess _process;
    quint16 _port = 0;
};

// A cluster as clients meet it: `count` vorta-server processes on one PostgreSQL store (the
// suite's) and one Redis, and haproxy in front of them. Every request and socket goes through
// the proxy, which spreads them over the processes.
class ProxiedCluster {
public:
    ~ProxiedCluster() {
        _processes.clear();
        _proxy.reset();
    }
    // `args` go to every process.
    bool start(int count, const QStringList& args = {}) {
        if (!_redis.start()) return false;
        const QStringList cluster =
            QStringList{"--redis", QStringLiteral("127.0.0.1:%1").arg(_redis.port())} + args;
        QList<quint16> ports;
        for (int i = 0; i < count; ++i) {
            // The first lays out the store; later options win, so the others run on its store.
            _processes.push_back(std::make_unique<ServerProgram>(
                i == 0 ? cluster : cluster + _processes.front()->store().arguments));
            if (!_processes.back()->start()) return false;
            ports << _processes.back()->port();
        }
        _proxy = std::make_unique<ScratchHaproxy>();
        return _proxy->start(ports);
    }
    quint16 port() const { return _proxy ? _proxy->port() : 0; }
    ServerProgram& process(size_t i) { return *_processes.at(i); }

    Reply request(const QByteArray& method, const QString& path, const QJsonObject& body = {},
                  const QString& token = {}) {
        return http_request(_net, port(), method, path, body, token);
    }
    Account sign_up(const QString& name) {
        return account_of(request("POST", QStringLiteral("/api/auth/signup"), sign_up_body(name)),
                          name);
    }
    Account log_in(const QString& name) {
        return account_of(request("POST", QStringLiteral("/api/auth/login"), log_in_body(name)),
                          name);
    }

private:
    ScratchRedis _redis;
    std::vector<std::unique_ptr<ServerProgram>> _processes;
    std::unique_ptr<ScratchHaproxy> _proxy;
    QNetworkAccessManager _net;
};

// The names in the last whole presence list the peer heard.
inline QStringList present(const WsPeer& p) {
    QStringList out;
    if (const auto e = p.last(QStringLiteral("presence:update")))
        for (const QJsonValue& u : e->value(QStringLiteral("users")).toArray())
            out << u.toObject().value(QStringLiteral("username")).toString();
    return out;
}

} // namespace vorta::server::testing
