// The client services against this project's own game server, in process on
// loopback: sign-up through Net, a table through the channel into the store, and a
// sign-in elsewhere that the server ends with "force:logout".

#include "client/services/auth.h"
#include "client/services/endpoints.h"
#include "client/services/game_state.h"
#include "client/services/network_client.h"
#include "client/services/result_record.h"
#include "client/services/screen_router.h"
#include "server/server_app.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace vorta::services;

namespace {

// Keeps the order and number of switches, so a test can compare the whole list and notice a
// repeated one. The timing is ignored.
struct RecordingRouter : ScreenRouter {
    std::vector<OnlineScreen> screens;
    void switch_to(OnlineScreen s, SwitchTiming) override { screens.push_back(s); }
};

struct Client {
    Client(const QString& cfg, quint16 port)
        : auth(cfg),
          net(auth, make_endpoint_config(BuildKind::desktop, {QStringLiteral("127.0.0.1"), port})),
          state(auth, net) {
        // Done in the body because router is declared last and is not yet constructed while state
        // is being initialized.
        state.set_router(&router);
    }
    // Waits for one request's result, running frames meanwhile as the program would.
    QJsonObject call(const QString& method, const QString& path, const QJsonObject& body = {}) {
        std::optional<QJsonObject> result;
        net.rest(method, path, body, nullptr, [&](const QJsonObject& r) { result = r; });
        // A request that gets no answer in time comes back as an error record of its own, so
        // callers handle one shape of result.
        if (!until([&] { return result.has_value(); })) return {{"error", "timeout"}};
        return *result;
    }
    bool until(const std::function<bool()>& pred) {
        return QTest::qWaitFor(
            [&] {
                // Each poll counts as a 16 ms frame, whatever time really passed, so the client's
                // timers do move here.
                net.update(0.016);
                return pred();
            },
            10000);
    }
    // The order matters: net is built on auth, and state on both.
    Auth auth;
    NetworkClient net;
    GameState state;
    RecordingRouter router;
};

// The capacity of 2 is read back from the store once the table has been joined.
const QJsonObject two_seat_table{
    {"setCount", 1},        {"arttirmali", false},   {"minBaraj", 71},  {"minMoveTime", 30},
    {"minWinsRequired", 0}, {"minGamesRequired", 0}, {"entryChips", 0}, {"capacity", 2}};

} // namespace

// Each test gets a fresh server from init() and talks to it through one or more Clients, each with
// its own configuration file in the shared scratch folder.
class TestWithServer : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    std::unique_ptr<vorta::server::ServerApp> _server;

private slots:
    void init() {
        vorta::server::ServerConfig config;
        // The system picks a free port, which the tests read from _server->port().
        config.port = 0;
        // The folder is named after the running test, so accounts made in one test don't exist in
        // the next although _dir is shared.
        config.data_dir =
            _dir.filePath(QStringLiteral("server-%1").arg(QTest::currentTestFunction()));
        // Cheap hashes: the test is about the wire, not the hashing cost.
        config.passwords.ops = 1;
        config.passwords.mem_bytes = 8 * 1024;
        _server = std::make_unique<vorta::server::ServerApp>(config);
        // When this fails, QtTest does not run the test function, so the tests may rely on a
        // started server.
        QVERIFY2(_server->start(), qPrintable(_server->error()));
    }
    void cleanup() { _server.reset(); }

    void sign_up_table_and_forced_logout() {
        Client c(_dir.filePath(QStringLiteral("a.cfg")), _server->port());
        QVERIFY(!failure_free(c.call("GET", endpoints::tables()))); // signed out: refused

        const QJsonObject signed_up = c.call(
            "POST", endpoints::auth_signup(),
            {{"username", "ayse"}, {"email", "ayse@example.org"}, {"password", "gizli-parola-1"}});
        QVERIFY2(failure_free(signed_up), qPrintable(failure_text(signed_up)));
        // The sign-up answer is only data to the caller. login_as puts the token into the auth
        // object that net was built on, and the same GET that was refused above now succeeds.
        c.auth.login_as(signed_up.value("token").toString(), signed_up.value("user").toObject());
        QVERIFY(!c.auth.user_record().id().isEmpty());
        QVERIFY(failure_free(c.call("GET", endpoints::tables())));

        // The spy exists before the socket is asked for, so the signal can't slip by.
        QSignalSpy connected(&c.net, &NetworkClient::connected);
        c.net.connect_socket();
        c.net.emit_event("lobby:join"); // queued until the namespace is confirmed
        QVERIFY(c.until([&] { return connected.count() == 1; }));

        const QJsonObject created = c.call("POST", endpoints::tables(), two_seat_table);
        QVERIFY2(failure_free(created), qPrintable(failure_text(created)));
        const QString table_id = TableDoc{created.value("table").toObject()}.id();
        QVERIFY(!table_id.isEmpty());
        c.net.emit_event("table:join", {{"tableId", table_id}});
        // emit_event returns no result, so the join is judged by its effect: the server's answer
        // has to travel through the channel and set the id in the store.
        QVERIFY(c.until([&] { return c.state.current_table_id == table_id; }));
        QCOMPARE(c.state.table_doc().capacity(), 2);
        QVERIFY(!c.state.table_doc().seats().empty());
        // The creator sits in the first seat without a separate request to sit down.
        QVERIFY(c.state.is_me(c.state.table_doc().seats().front().raw.value("user")));

        // The same user signs in on another device: this sign-in ends.
        Client other(_dir.filePath(QStringLiteral("b.cfg")), _server->port());
        // `other` opens no channel and never stores its token: the login request alone makes the
        // server end the first sign-in.
        QVERIFY(failure_free(
            other.call("POST", endpoints::auth_login(),
                       {{"emailOrUsername", "ayse"}, {"password", "gizli-parola-1"}})));
        QVERIFY(c.until([&] { return !c.auth.is_logged_in(); }));
        QVERIFY(!c.auth.pending_message.isEmpty());
        // Exactly one switch, to the login screen; a second one would make the lists differ.
        QCOMPARE(c.router.screens, std::vector<OnlineScreen>{OnlineScreen::login});
        // The channel has given up its wish for a socket, so it does not go on retrying with the
        // ended sign-in.
        QVERIFY(!c.net.channel().wants_socket());
        // A new Auth on the same file shows that the sign-out was written to disk and would
        // survive a restart.
        QVERIFY(!Auth(_dir.filePath(QStringLiteral("a.cfg"))).is_logged_in());
    }

    void server_refusals_reach_the_caller_as_records() {
        Client c(_dir.filePath(QStringLiteral("c.cfg")), _server->port());
        const QJsonObject up = c.call(
            "POST", endpoints::auth_signup(),
            {{"username", "mert"}, {"email", "mert@example.org"}, {"password", "gizli-parola-2"}});
        c.auth.login_as(up.value("token").toString(), up.value("user").toObject());
        // An id that would leave its path segment stays inside it and names no table.
        const QJsonObject missing = c.call("GET", endpoints::table(QStringLiteral("../mine")));
        QVERIFY(!failure_free(missing));
        // toInt() gives 0 for an absent code, so call()'s own timeout record can't pass for the
        // server's 404.
        QCOMPARE(missing.value("code").toInt(), 404);
        const QJsonObject wrong_password = c.call(
            "POST", endpoints::auth_login(), {{"emailOrUsername", "mert"}, {"password", "yanlış"}});
        QVERIFY(!failure_free(wrong_password));
        // Any HTTP error status will do here; again a timeout, having no code, counts as 0 and
        // fails.
        QVERIFY(wrong_password.value("code").toInt() >= 400);
    }

private:
    static bool failure_free(const QJsonObject& r) { return !is_failure(r); }
};

QTEST_GUILESS_MAIN(TestWithServer)
#include "test_with_server.moc"
