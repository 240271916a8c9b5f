// What running the server involves: a restart loses nothing, a path prefix behind a proxy.

#include "server_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

class TestServerDeployment : public QObject {
    Q_OBJECT
private slots:
    void restart_keeps_everything();
    void path_prefix();
};

void TestServerDeployment::restart_keeps_everything() {
    TestServer s;
    QVERIFY(s.start());
    const Account admin = s.sign_up(QStringLiteral("yonetici"));
    s.make_admin(QStringLiteral("yonetici"));
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const QString waiting = s.create_table(ali, 3);
    QCOMPARE(s.request("POST", "/api/tables/" + waiting + "/ai", {}, ali.token).status, 200);
    const Account can = s.sign_up(QStringLiteral("can"));
    const QString playing = s.create_table(can, 2);
    const QString game =
        table_of(s.request("POST", "/api/tables/" + playing + "/join", {}, veli.token))
            .value("currentGame")
            .toString();
    QCOMPARE(s.request("PUT", "/api/admin/settings", {{"maxOpenTables", 42}}, admin.token).status,
             200);
    const QJsonObject before_table =
        table_of(s.request("GET", "/api/tables/" + waiting, {}, ali.token));
    const QJsonObject before_game = game_of(s.request("GET", "/api/games/" + game, {}, veli.token));

    QVERIFY(s.restart());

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
    QCOMPARE(s.log_in(QStringLiteral("ali")).id, ali.id); // the password hash survived too
    const Account deniz = s.sign_up(QStringLiteral("deniz"));
    QCOMPARE(table_of(s.request("POST", "/api/tables", {}, deniz.token)).value("name").toString(),
             QStringLiteral("Masa 3"));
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
    QCOMPARE(s.request("GET", "/velmoraX/health").status, 404);
    WsPeer peer;
    QVERIFY(peer.open(s.ws_url(r.json.value("token").toString(), "/velmora/socket.io/")));
}

QTEST_GUILESS_MAIN(TestServerDeployment)
#include "test_server_deployment.moc"
