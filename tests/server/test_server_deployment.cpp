// What running the server involves: the command line, the program itself with
// --grant-admin, a restart that loses nothing, a path prefix behind a proxy.

#include "server/server_options.h"
#include "server_fixture.h"
#include "server_test_main.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

// Drives the server at three levels: the option parser called directly, the built program run as a
// child process, and a server object restarted or opened twice on one store. Parser cases come
// from a table and are compared through a one-line summary that options() builds from the parsed
// result. The program cases share run_program() and start_program(), which pass the test store's
// arguments and password to the child. The persistence cases depend on order: state is written,
// the first server goes away, and the same tokens and ids are then used against its successor.
class TestServerDeployment : public QObject {
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void program_serves_on_the_given_address();
    void grant_admin_data();
    void grant_admin();
    void restart_keeps_everything();
    void path_prefix();
};

// For an accepted row, expect must match the summary in options() exactly, including the order of
// its parts. For a refused row it need only occur somewhere in the message.
void TestServerDeployment::options_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expect"); // what the parsed options hold, or the message's word
    QTest::newRow("defaults") << QStringList{} << true << "127.0.0.1:6060 data";
    QTest::newRow("all given") << QStringList{"--address",      "0.0.0.0",  "--port",
                                              "7070",           "--data",   "/tmp/v",
                                              "--prefix",       "/velmora", "--web-root",
                                              "/srv/vorta-page"}
                               << true << "0.0.0.0:7070 /tmp/v /velmora page /srv/vorta-page";
    QTest::newRow("synced commits")
        << QStringList{"--sync-every-commit"} << true << "127.0.0.1:6060 data synced";
    // The summary puts no brackets round an IPv6 address, so ::1 with port 0 reads "::1:0". Port 0
    // is a valid choice here; program_serves_on_the_given_address() relies on it.
    QTest::newRow("ipv6") << QStringList{"--address", "::1", "--port", "0"} << true << "::1:0 data";
    QTest::newRow("port too big") << QStringList{"--port", "70000"} << false << "port";
    QTest::newRow("port not a number") << QStringList{"--port", "x"} << false << "port";
    QTest::newRow("address a name")
        << QStringList{"--address", "example.org"} << false << "address";
    QTest::newRow("ping interval zero")
        << QStringList{"--ping-interval", "0"} << false << "ping-interval";
    QTest::newRow("unknown option") << QStringList{"--fast"} << false << "fast";
    QTest::newRow("qt's loop") << QStringList{"--event-loop", "qt"} << true
                               << "127.0.0.1:6060 data qt-loop";
    QTest::newRow("event loop unknown")
        << QStringList{"--event-loop", "glib"} << false << "event-loop";
    // A cap of 0 is accepted and means no cap, unlike a ping interval of 0, which is refused
    // above.
    QTest::newRow("front limits") << QStringList{"--request-timeout", "2000",
                                                 "--max-connections-per-address", "0"}
                                  << true << "127.0.0.1:6060 data 2000 ms uncapped";
    QTest::newRow("loopback capped, quick join")
        << QStringList{"--cap-loopback", "--join-timeout", "300"} << true
        << "127.0.0.1:6060 data capped loopback, join 300 ms";
    // The option is in seconds and the config in milliseconds: 60 becomes 60000.
    QTest::newRow("seats held a minute")
        << QStringList{"--seat-hold-seconds", "60"} << true << "127.0.0.1:6060 data, hold 60000 ms";
    // Zero is a real setting and not a request for the default: it still shows up as "hold 0 ms",
    // which the summary prints only for a value that differs from the default.
    QTest::newRow("seats not held")
        << QStringList{"--seat-hold-seconds", "0"} << true << "127.0.0.1:6060 data, hold 0 ms";
    QTest::newRow("seat hold negative")
        << QStringList{"--seat-hold-seconds", "-1"} << false << "seat-hold-seconds";
    QTest::newRow("request timeout too short")
        << QStringList{"--request-timeout", "5"} << false << "request-timeout";
    QTest::newRow("value missing") << QStringList{"--port"} << false << "port";
    // --pg-host is there because --redis is refused without it. The summary leaves the database
    // host out, so this row checks the Redis half alone.
    QTest::newRow("a cluster's process")
        << QStringList{"--pg-host", "db", "--redis", "10.0.0.5:6380"} << true
        << "127.0.0.1:6060 data redis 10.0.0.5:6380";
    QTest::newRow("redis on its default port")
        << QStringList{"--pg-host", "db", "--redis", "redis.internal"} << true
        << "127.0.0.1:6060 data redis redis.internal:6379";
    QTest::newRow("redis port not a number")
        << QStringList{"--pg-host", "db", "--redis", "r:x"} << false << "--redis";
    // Processes on SQLite files of their own would never see each other's changes.
    QTest::newRow("redis without PostgreSQL")
        << QStringList{"--redis", "127.0.0.1:6379"} << false << "--pg-host";
}

// Turns the parsed options into one string, so that a row can state its whole expected outcome in
// a few words. A new option needs its own part here, or a row giving it would pass without its
// value being checked.
void TestServerDeployment::options() {
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(QString, expect);
    // The parser expects a full argument list, program name first, as
    // QCoreApplication::arguments() would give it.
    const ServerOptions o = parse_options(QStringList{"vorta-server"} + args);
    QCOMPARE(o.ok, ok);
    // After a refusal the message is all that is checked; the config is not looked at.
    if (!ok) {
        QVERIFY2(o.message.contains(expect), qPrintable(o.message));
        return;
    }
    QString seen = QStringLiteral("%1:%2 %3")
                       .arg(o.config.address.toString())
                       .arg(o.config.port)
                       .arg(o.config.data_dir);
    if (!o.config.prefix.isEmpty()) seen += u' ' + o.config.prefix;
    if (!o.config.web_root.isEmpty()) seen += QStringLiteral(" page ") + o.config.web_root;
    if (o.config.database.sync_every_commit) seen += QStringLiteral(" synced");
    if (!o.epoll_loop) seen += QStringLiteral(" qt-loop");
    const FrontLimits limits = o.config.front_limits;
    // Printed only when it differs from a default-constructed FrontLimits, so the other rows need
    // not name the default. A row that passes the default value itself would therefore show
    // nothing.
    if (limits.request_timeout_ms != FrontLimits().request_timeout_ms)
        seen += QStringLiteral(" %1 ms").arg(limits.request_timeout_ms);
    if (limits.max_connections_per_address == 0) seen += QStringLiteral(" uncapped");
    if (limits.cap_loopback) seen += QStringLiteral(" capped loopback");
    if (o.config.redis)
        seen += QStringLiteral(" redis %1:%2").arg(o.config.redis->host).arg(o.config.redis->port);
    if (o.config.hub.join_timeout_ms != HubConfig().join_timeout_ms)
        seen += QStringLiteral(", join %1 ms").arg(o.config.hub.join_timeout_ms);
    if (o.config.seat_hold_ms != ServerConfig().seat_hold_ms)
        seen += QStringLiteral(", hold %1 ms").arg(o.config.seat_hold_ms);
    QCOMPARE(seen, expect);
}

namespace {

// Runs the real program to its end.
struct Run {
    // Stays -1 when the program did not finish in time or crashed, which keeps those cases apart
    // from the exit codes 0 and 1 that the tests expect.
    int code = -1;
    QString out;
    QString err;
};
// The program on `store`, whose PostgreSQL password goes where an operator puts it.
void start_program(QProcess& p, const QStringList& args, const TestStore& store) {
    // Setting a process environment replaces the inherited one, so the password is added to a copy
    // of the current environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!store.password.isEmpty()) env.insert(QStringLiteral("VORTA_PG_PASSWORD"), store.password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORTA_SERVER_BINARY), args + store.arguments);
}

// Blocks the calling thread for up to 20 seconds, so it suits runs that end by themselves. A
// server meant to stay up is started with start_program() instead.
Run run_program(const QStringList& args, const TestStore& store = {}) {
    QProcess p;
    start_program(p, args, store);
    Run r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        // Waits for the killed child to be gone before the QProcess is destroyed.
        p.waitForFinished();
        return r;
    }
    // The exit code means nothing after a crash, so a crash is reported as -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

void TestServerDeployment::program_serves_on_the_given_address() {
    QTemporaryDir dir;
    const TestStore store = fresh_store(dir.filePath("store"));
    QVERIFY2(store.ok(), qPrintable(store.error));
    QProcess p;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The port chosen is
    // read from the program's first output line.
    start_program(p, {"--address", "127.0.0.1", "--port", "0"}, store);
    QVERIFY(p.waitForStarted());
    // Also ends when the program exits early, so a failed start shows its error output below
    // instead of using up the whole wait.
    QVERIFY(QTest::qWaitFor([&] { return p.canReadLine() || p.state() != QProcess::Running; }));
    const QString line = QString::fromUtf8(p.readLine());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).match(line);
    QVERIFY2(m.hasMatch(), qPrintable(line + p.readAllStandardError()));
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(m.captured(1)))));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    delete reply;
    QVERIFY(!stored_bytes(store).isEmpty()); // the store is where the command line says
    // a second server on the taken port says so and stops
    const Run taken = run_program({"--port", m.captured(1), "--data", dir.filePath("other")});
    // Exactly 1: a second server that kept running would be killed by run_program() and come back
    // as -1.
    QCOMPARE(taken.code, 1);
    QVERIFY2(taken.err.contains(m.captured(1)), qPrintable(taken.err));
    p.terminate();
    QVERIFY(p.waitForFinished(5000));
}

void TestServerDeployment::grant_admin_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("by name") << "ali" << 0;
    QTest::newRow("by e-mail") << "ali@example.com" << 0;
    QTest::newRow("unknown") << "veli" << 1;
}

void TestServerDeployment::grant_admin() {
    QFETCH(QString, name);
    QFETCH(int, code);
    QTemporaryDir dir;
    const TestStore store = fresh_store(dir.path());
    QVERIFY2(store.ok(), qPrintable(store.error));
    // Both servers take the same directory and database from here, and the program run between
    // them gets the same store through its arguments.
    const auto in_dir = [&](ServerConfig& c) {
        c.data_dir = dir.path();
        c.database = store.config;
    };
    // Declared outside the block because the token issued by the first server is used again on the
    // second.
    Account ali;
    {
        TestServer s(in_dir);
        QVERIFY(s.start());
        ali = s.sign_up(QStringLiteral("ali"));
        // The baseline: without this 403, a 200 after the grant would prove nothing.
        QCOMPARE(s.request("GET", "/api/admin/settings", {}, ali.token).status, 403);
    }
    const Run r = run_program({"--grant-admin", name}, store);
    QCOMPARE(r.code, code);
    // The output names the account as it was typed, so the e-mail row looks for the address and
    // not for "ali".
    QVERIFY(code == 0 ? r.out.contains(name) : !r.err.isEmpty());
    TestServer s(in_dir);
    QVERIFY(s.start());
    // Uses the token from before the grant, so the new right must apply without signing in again.
    // In the unknown row ali must still be refused.
    QCOMPARE(s.request("GET", "/api/admin/settings", {}, ali.token).status, code == 0 ? 200 : 403);
    const Reply login = s.request("POST", "/api/auth/login",
                                  {{"emailOrUsername", "ali"}, {"password", "parola123"}});
    QCOMPARE(login.json.value("user").toObject().value("isAdmin").toBool(), code == 0);
}

void TestServerDeployment::restart_keeps_everything() {
    TestServer s;
    QVERIFY(s.start());
    const Account admin = s.sign_up_admin();
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    // Three seats: ali and the AI player take two, which leaves one open for ece after the
    // restart.
    const QString waiting = s.create_table(ali, 3);
    QCOMPARE(s.request("POST", "/api/tables/" + waiting + "/ai", {}, ali.token).status, 200);
    const Account can = s.sign_up(QStringLiteral("can"));
    const QString playing = s.create_table(can, 2);
    const QString game = s.fill_table(playing, veli);
    QCOMPARE(s.request("PUT", "/api/admin/settings", {{"maxOpenTables", 42}}, admin.token).status,
             200);
    // Taken with the same viewer's token as the later read, so the two replies can be compared
    // whole.
    const QJsonObject before_table =
        table_of(s.request("GET", "/api/tables/" + waiting, {}, ali.token));
    const QJsonObject before_game = game_of(s.request("GET", "/api/games/" + game, {}, veli.token));

    QVERIFY(s.restart());

    // the sign-ins survive: the same token opens the channel again
    WsPeer peer;
    QVERIFY(peer.open(s.ws_url(ali.token)));

    QCOMPARE(table_of(s.request("GET", "/api/tables/" + waiting, {}, ali.token)), before_table);
    QCOMPARE(game_of(s.request("GET", "/api/games/" + game, {}, veli.token)), before_game);
    QCOMPARE(s.request("GET", "/api/admin/settings", {}, admin.token)
                 .json.value("maxOpenTables")
                 .toInt(),
             42);
    QVERIFY(s.request("GET", "/api/admin/tables", {}, admin.token)
                .json.value("tables")
                .toArray()
                .size() == 2);
    // who sits where is known again: ali may not open a second table
    QVERIFY(s.request("POST", "/api/tables", {}, ali.token).error().contains("zaten bir masada"));
    // Both the waiting table and the one in play count as open. This has to come before deniz
    // opens a table, which would make it three.
    QCOMPARE(
        s.request("GET", "/api/admin/settings", {}, admin.token).json.value("openCount").toInt(),
        2);
    QCOMPARE(s.log_in(QStringLiteral("ali")).id, ali.id); // the password hash survived too
    const Account deniz = s.sign_up(QStringLiteral("deniz"));
    // Two tables were opened before the restart, so the numbering must go on at 3 and not begin
    // again at 1.
    QCOMPARE(table_of(s.request("POST", "/api/tables", {}, deniz.token)).value("name").toString(),
             QStringLiteral("Masa 3"));
    // a request after the restart carries on from one before it: the last seat starts the game
    const Account ece = s.sign_up(QStringLiteral("ece"));
    const QString started = s.fill_table(waiting, ece);
    QVERIFY(ids_like(started));
    const QJsonObject g = game_of(s.request("GET", "/api/games/mine/active", {}, ece.token));
    QCOMPARE(id_of(g), started);
    QCOMPARE(g.value("table").toString(), waiting);
}

void TestServerDeployment::path_prefix() {
    TestServer s([](ServerConfig& c) { c.prefix = QStringLiteral("/velmora"); });
    QVERIFY(s.start());
    QCOMPARE(s.request("GET", "/velmora/health").status, 200);
    QCOMPARE(s.request("GET", "/health").status, 200); // a proxy that strips the prefix
    const Reply r =
        s.request("POST", "/velmora/api/auth/signup",
                  {{"username", "ali"}, {"email", "a@b.co"}, {"password", "parola123"}});
    QCOMPARE(r.status, 200);
    // The prefix must end at a path boundary: /velmoraX begins with the same letters but does not
    // lie under it.
    QCOMPARE(s.request("GET", "/velmoraX/health").status, 404);
    WsPeer peer;
    // The WebSocket path carries the prefix too, and the token from the prefixed sign-up opens it.
    QVERIFY(peer.open(s.ws_url(r.json.value("token").toString(), "/velmora/socket.io/")));
}

VORTA_SERVER_TEST_MAIN(TestServerDeployment)
#include "test_server_deployment.moc"
