// The shipped TLS proxy configurations (tools/proxy) in front of the real game server, with
// the real client services talking to them as a desktop build does with --tls and --ca-file:
// the client logs in, opens the realtime channel and hears its pushes through the proxy, and
// the same client refuses the proxy's certificate when its CA is not the one it trusts. The
// proxy's logs never hold the token that the channel carries in its query, not even when
// the game server is gone and the proxy has errors to write.
//
// The configurations run as shipped but for what only an installation has: every listening
// address moves to a free port on loopback, the certificate and the logs to a scratch folder,
// the game server to the port the test's one listens on, and the privileges to drop go. A
// machine without the proxy (or openssl) skips a row, unless the run demands its peers
// (VORTA_REQUIRE_PEERS=1, as tools/test does): then the row fails.

#include "client/services/endpoints.h"
#include "client/services/online_services.h"
#include "client/services/result_record.h"
#include "program_fixture.h"
#include "support/test_pki.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace vorta;
using vorta::testing::TestPki;

namespace {

bool peers_required() {
    return qEnvironmentVariable("VORTA_REQUIRE_PEERS") == u"1";
}

QString shipped(const QString& name) {
    return QDir(QStringLiteral(VORTA_PROXY_DIR)).filePath(name);
}

QString read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool write_file(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// Two ports free on loopback now, held together while they are found so they differ.
std::pair<quint16, quint16> free_ports() {
    QTcpServer a, b;
    if (!a.listen(QHostAddress::LocalHost, 0) || !b.listen(QHostAddress::LocalHost, 0)) return {};
    return {a.serverPort(), b.serverPort()};
}

// Replaces every match of `pattern` in `text` by `by` and tells how many there were.
int replace_all(QString& text, const QString& pattern, const QString& by) {
    const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
    int n = 0;
    for (auto it = re.globalMatch(text); it.hasNext(); it.next())
        ++n;
    text.replace(re, by);
    return n;
}

struct Change {
    QString pattern;
    QString by;
    bool moves; // moves a listener, the log or the game server; the rest only moves files
};

struct Ports {
    quint16 tls = 0;
    quint16 plain = 0;
    quint16 server = 0;
};

// One proxy program, stopped with the test.
class ScratchProxy {
public:
    ScratchProxy() { _process.setProcessChannelMode(QProcess::MergedChannels); }
    ~ScratchProxy() { stop(); }

    // Starts the program and waits until it takes connections on `port`.
    bool start(const QString& program, const QStringList& args, quint16 port) {
        _process.start(program, args);
        if (!_process.waitForStarted(10000)) return false;
        return QTest::qWaitFor(
                   [&] {
                       if (_process.state() != QProcess::Running) return true;
                       QTcpSocket probe;
                       probe.connectToHost(QHostAddress::LocalHost, port);
                       return probe.waitForConnected(200);
                   },
                   20000) &&
               _process.state() == QProcess::Running;
    }
    void stop() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();
        if (!_process.waitForFinished(10000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
    // What the program wrote to its standard output and error.
    QString output() {
        _output += QString::fromUtf8(_process.readAll());
        return _output;
    }

private:
    QProcess _process;
    QString _output;
};

// A client as the desktop program makes it from its command line.
struct Client {
    Client(const QString& cfg, const QStringList& args)
        : services(QStringList{"vorta"} + args, cfg) {
        services.ticker.start(services::ChannelTicker::idle_interval_ms);
        QObject::connect(&services.net, &services::NetworkClient::event_received,
                         [this](const QString& name, const QJsonObject&) { events << name; });
    }
    QJsonObject call(const QString& method, const QString& path, const QJsonObject& body = {}) {
        std::optional<QJsonObject> result;
        services.net.rest(method, path, body, nullptr, [&](const QJsonObject& r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000))
            return {{"error", "timeout"}};
        return *result;
    }
    services::OnlineServices services;
    QStringList events;
};

const QString password = QStringLiteral("Gizli-Parola-5a5a");

} // namespace

class TestProxyTls : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    TestPki _pki{_dir.path()};

    // Where the program a row needs is; empty when the machine has none (proxies live in sbin).
    static QString find_program(const QString& name) {
        const QString path =
            QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
        return path.isEmpty() ? QStandardPaths::findExecutable(name) : path;
    }

    // Applies the changes to `text`; false, with `why`, when one of them found nothing to
    // change, so that a configuration changed beyond what the test knows fails here rather
    // than runs half-adapted.
    static bool adapt(QString& text, const std::vector<Change>& changes, bool move, QString& why) {
        for (const Change& c : changes) {
            if (c.moves && !move) continue;
            if (replace_all(text, c.pattern, c.by) == 0) {
                why =
                    QStringLiteral("the shipped configuration no longer matches %1").arg(c.pattern);
                return false;
            }
        }
        return true;
    }

    // haproxy: logs to its standard output, where the test reads them. Unless `move`, only
    // the files move and the rest stays as shipped, for the configuration check.
    bool haproxy_config(const QString& dir, const Ports& ports, bool move, QStringList& args,
                        QString& why) {
        QString cfg = read_file(shipped("haproxy.cfg"));
        const std::vector<Change> changes = {
            {R"(^\s*log /dev/log local0\s*$)", "    log stdout format raw local0", true},
            {R"(^\s*(chroot|user|group) .*$)", "", true},
            {R"(^(\s*bind) :443 (.*)$)", QStringLiteral("\\1 127.0.0.1:%1 \\2").arg(ports.tls),
             true},
            {R"(^(\s*bind) :80\s*$)", QStringLiteral("\\1 127.0.0.1:%1").arg(ports.plain), true},
            {R"(^\s*bind :::(443|80) v6only.*$)", "", true},
            {R"(127\.0\.0\.1:6060)", QStringLiteral("127.0.0.1:%1").arg(ports.server), true},
            {R"(/etc/haproxy/certs/vorta\.pem)", _pki.bundle("proxy"), false},
        };
        if (!adapt(cfg, changes, move, why)) return false;
        const QString file = QDir(dir).filePath(move ? "haproxy.cfg" : "haproxy-shipped.cfg");
        if (!write_file(file, cfg)) return false;
        args = {"-db", "-f", file};
        return true;
    }

    // nginx: the site inside the http block that Debian's nginx.conf would give it.
    bool nginx_config(const QString& dir, const Ports& ports, bool move, QStringList& args,
                      QString& why) {
        QString site = read_file(shipped("nginx-vorta.conf"));
        const QDir d(dir);
        const std::vector<Change> changes = {
            {R"(^(\s*listen) 443 (.*)$)", QStringLiteral("\\1 127.0.0.1:%1 \\2").arg(ports.tls),
             true},
            {R"(^(\s*listen) 80;)", QStringLiteral("\\1 127.0.0.1:%1;").arg(ports.plain), true},
            {R"(^\s*listen \[::\]:.*$)", "", true},
            {R"(127\.0\.0\.1:6060)", QStringLiteral("127.0.0.1:%1").arg(ports.server), true},
            {R"(/etc/letsencrypt/live/[^/]+/fullchain\.pem)", _pki.cert("proxy"), false},
            {R"(/etc/letsencrypt/live/[^/]+/privkey\.pem)", _pki.key("proxy"), false},
            {R"(/var/log/nginx/)", d.filePath("logs") + '/', false},
        };
        if (!adapt(site, changes, move, why)) return false;
        if (!d.mkpath("logs") || !d.mkpath("temp")) return false;
        // nginx's workers run as another user when the test runs as root.
        QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther);
        const QString site_file = d.filePath(move ? "vorta.conf" : "vorta-shipped.conf");
        const QString main_file = d.filePath(move ? "nginx.conf" : "nginx-shipped.conf");
        const QString main = QStringLiteral("worker_processes 1;\n"
                                            "pid %1/nginx.pid;\n"
                                            "error_log %1/logs/error.log;\n"
                                            "events { worker_connections 64; }\n"
                                            "http {\n"
                                            "    client_body_temp_path %1/temp/body;\n"
                                            "    proxy_temp_path %1/temp/proxy;\n"
                                            "    fastcgi_temp_path %1/temp/fastcgi;\n"
                                            "    uwsgi_temp_path %1/temp/uwsgi;\n"
                                            "    scgi_temp_path %1/temp/scgi;\n"
                                            "    access_log %1/logs/access.log;\n"
                                            "    include %2;\n"
                                            "}\n")
                                 .arg(dir, site_file);
        if (!write_file(site_file, site) || !write_file(main_file, main)) return false;
        args = {"-e",         d.filePath("logs/error.log"), "-p", dir, "-c", main_file, "-g",
                "daemon off;"};
        return true;
    }

    // Everything the proxy logged, from its output and its log files.
    static QString logs_of(ScratchProxy& proxy, const QString& dir) {
        QString all = proxy.output();
        for (const QString& f : QDir(QDir(dir).filePath("logs")).entryList(QDir::Files))
            all += read_file(QDir(dir).filePath("logs/" + f));
        return all;
    }

private slots:
    void initTestCase() {
        if (TestPki::openssl().isEmpty()) {
            if (peers_required()) QFAIL("openssl is missing: run tools/setup");
            QSKIP("openssl is missing: run tools/setup");
        }
        QVERIFY2(_pki.make_ca("ca"), qPrintable(_pki.error()));
        QVERIFY2(_pki.make_ca("stranger"), qPrintable(_pki.error()));
        QVERIFY2(_pki.make_server("proxy", "ca", "IP:127.0.0.1"), qPrintable(_pki.error()));
    }

    void round_trip_data() {
        QTest::addColumn<QString>("proxy");
        QTest::newRow("haproxy") << "haproxy";
        QTest::newRow("nginx") << "nginx";
    }
    void round_trip() {
        QFETCH(QString, proxy);
        const QString program = find_program(proxy);
        if (program.isEmpty()) {
            if (peers_required()) QFAIL(qPrintable(proxy + " is missing: run tools/setup"));
            QSKIP(qPrintable(proxy + " is missing: run tools/setup"));
        }
        const QString dir = QDir(_dir.path()).filePath(proxy);
        QVERIFY(QDir().mkpath(dir));

        server::testing::ServerProgram game;
        QVERIFY(game.start());
        const auto [tls_port, plain_port] = free_ports();
        const Ports ports{tls_port, plain_port, game.port()};
        QVERIFY(ports.tls && ports.plain);
        // The configuration is one the program takes without a word against it: as shipped
        // (but for where its files are), and as the test runs it.
        QStringList args;
        for (const bool move : {false, true}) {
            QString why;
            QVERIFY2(proxy == "haproxy" ? haproxy_config(dir, ports, move, args, why)
                                        : nginx_config(dir, ports, move, args, why),
                     qPrintable(why));
            QProcess check;
            check.setProcessChannelMode(QProcess::MergedChannels);
            check.start(program,
                        (proxy == "haproxy" ? QStringList{"-c"} : QStringList{"-t"}) + args);
            QVERIFY(check.waitForFinished(20000));
            const QString said = QString::fromUtf8(check.readAll());
            QVERIFY2(check.exitCode() == 0, qPrintable(said));
            QVERIFY2(!said.contains("WARNING") && !said.contains("[warn]"), qPrintable(said));
        }
        ScratchProxy running;
        QVERIFY2(running.start(program, args, ports.tls), qPrintable(running.output()));

        // Plain HTTP on the other port only sends to https.
        {
            QNetworkAccessManager plain;
            QNetworkRequest request(
                QUrl(QStringLiteral("http://127.0.0.1:%1/velmora/health").arg(ports.plain)));
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            std::unique_ptr<QNetworkReply> reply(plain.get(request));
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 301);
            QVERIFY2(reply->rawHeader("Location").startsWith("https://"),
                     reply->rawHeader("Location").constData());
        }

        const QString server = QStringLiteral("127.0.0.1:%1").arg(ports.tls);
        QCOMPARE(
            game.request(
                    "POST", services::endpoints::auth_signup(),
                    {{"username", "ayse"}, {"email", "ayse@example.com"}, {"password", password}})
                .status,
            200);

        // The client as its command line makes it: TLS to the proxy on loopback, its CA trusted.
        Client trusting(QDir(dir).filePath("a.cfg"),
                        {"--server", server, "--tls", "--ca-file", _pki.cert("ca")});
        QCOMPARE(trusting.services.net.base_url(),
                 QStringLiteral("https://%1/velmora").arg(server));
        QVERIFY(trusting.services.net.config().tls);
        QCOMPARE(trusting.call("GET", services::endpoints::health()).value("ok"), QJsonValue(true));
        const QJsonObject in = trusting.call("POST", services::endpoints::auth_login(),
                                             {{"emailOrUsername", "ayse"}, {"password", password}});
        QVERIFY2(!services::is_failure(in), qPrintable(services::failure_text(in)));
        const QString token = in.value("token").toString();
        QVERIFY(!token.isEmpty());
        trusting.services.auth.login_as(token, in.value("user").toObject());
        QSignalSpy connected(&trusting.services.net, &services::NetworkClient::connected);
        trusting.services.net.connect_socket();
        trusting.services.net.emit_event("lobby:join");
        QTRY_VERIFY_WITH_TIMEOUT(connected.count() == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(trusting.events.contains("presence:update"), 20000);
        // A push that someone else's change sends: a new table in the lobby.
        const server::testing::Account other = game.sign_up("deniz");
        QCOMPARE(game.request("POST", services::endpoints::tables(), {{"capacity", 2}}, other.token)
                     .status,
                 200);
        QTRY_VERIFY_WITH_TIMEOUT(trusting.events.contains("lobby:update"), 20000);
        QVERIFY(!services::is_failure(trusting.call("GET", services::endpoints::tables())));

        // The same client trusting another CA: the proxy's certificate is refused, for the
        // login and for the channel, and the user is told why.
        Client refusing(QDir(dir).filePath("b.cfg"),
                        {"--server", server, "--tls", "--ca-file", _pki.cert("stranger")});
        const QJsonObject refused =
            refusing.call("POST", services::endpoints::auth_login(),
                          {{"emailOrUsername", "ayse"}, {"password", password}});
        QCOMPARE(refused, services::certificate_refused_record());
        QCOMPARE(services::failure_text(refused),
                 QStringLiteral("Sunucunun sertifikası reddedildi; güvenli bağlantı kurulamadı"));
        refusing.services.auth.login_as(token, in.value("user").toObject());
        QSignalSpy refused_connected(&refusing.services.net, &services::NetworkClient::connected);
        refusing.services.net.connect_socket();
        QTRY_VERIFY_WITH_TIMEOUT(refusing.services.net.channel().transport().is_closed(), 20000);
        QCOMPARE(refused_connected.count(), 0);
        refusing.services.net.disconnect_socket();

        // With the game server gone the proxy has errors to log, for the channel too.
        trusting.services.net.disconnect_socket();
        game.stop();
        QVERIFY(services::is_failure(trusting.call("GET", services::endpoints::tables())));
        trusting.services.net.connect_socket();
        QTRY_VERIFY_WITH_TIMEOUT(trusting.services.net.channel().transport().is_closed(), 20000);
        trusting.services.net.disconnect_socket();
        running.stop();

        const QString logs = logs_of(running, dir);
        QVERIFY2(logs.contains("/socket.io/"),
                 qPrintable("the channel's requests are not logged: " + logs));
        QVERIFY2(!logs.contains(token), qPrintable("a log holds the token: " + logs));
        QVERIFY2(!logs.contains("token="), qPrintable("a log holds a query: " + logs));
        QVERIFY(!logs.contains(password));
    }
};

QTEST_GUILESS_MAIN(TestProxyTls)
#include "test_proxy_tls.moc"
