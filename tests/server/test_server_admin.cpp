// Administration, and the authorisation of every endpoint.

#include "server_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

class TestServerAdmin : public QObject {
    Q_OBJECT
private slots:
    void admin_endpoints();
    void authorisation_matrix_data();
    void authorisation_matrix();
};

void TestServerAdmin::admin_endpoints() {
    TestServer s;
    QVERIFY(s.start());
    const Account admin = s.sign_up(QStringLiteral("yonetici"));
    s.make_admin(QStringLiteral("yonetici"));
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    const QString playing = s.create_table(ali, 2);
    const QString game =
        table_of(s.request("POST", "/api/tables/" + playing + "/join", {}, veli.token))
            .value("currentGame")
            .toString();
    const QString cancelled = s.create_table(can);
    QCOMPARE(s.request("POST", "/api/tables/" + cancelled + "/leave", {}, can.token).status, 200);

    QCOMPARE(s.request("GET", "/api/admin/tables", {}, admin.token)
                 .json.value("tables")
                 .toArray()
                 .size(),
             1);
    const QJsonArray all =
        s.request("GET", "/api/admin/tables?all=1", {}, admin.token).json.value("tables").toArray();
    QCOMPARE(all.size(), 2);

    const QJsonObject watched =
        game_of(s.request("GET", "/api/admin/tables/" + playing + "/game", {}, admin.token));
    QCOMPARE(id_of(watched), game);
    QVERIFY(s.request("GET", "/api/admin/tables/" + cancelled + "/game", {}, admin.token)
                .json.value("game")
                .isNull());
    QCOMPARE(id_of(game_of(s.request("GET", "/api/admin/games/" + game, {}, admin.token))), game);

    const Reply put = s.request("PUT", "/api/admin/settings", {{"maxOpenTables", 7}}, admin.token);
    QCOMPARE(put.status, 200);
    const Reply settings = s.request("GET", "/api/admin/settings", {}, admin.token);
    QCOMPARE(settings.json.value("maxOpenTables").toInt(), 7);
    QCOMPARE(settings.json.value("openCount").toInt(), 1);
    for (const QJsonValue& bad :
         {QJsonValue(0), QJsonValue(501), QJsonValue("5"), QJsonValue(QJsonValue::Null)})
        QCOMPARE(
            s.request("PUT", "/api/admin/settings", {{"maxOpenTables", bad}}, admin.token).status,
            400);

    QCOMPARE(s.request("DELETE", "/api/admin/tables/" + playing, {}, admin.token).status, 200);
    QCOMPARE(s.request("GET", "/api/tables/" + playing, {}, ali.token).status, 404);
    QCOMPARE(s.request("GET", "/api/admin/games/" + game, {}, admin.token).status, 404);
    QVERIFY(s.request("GET", "/api/games/mine/active", {}, ali.token).json.value("game").isNull());
    QCOMPARE(s.request("DELETE", "/api/admin/tables/" + playing, {}, admin.token).status, 404);
    QVERIFY(!s.create_table(ali).isEmpty()); // free again
}

// Every endpoint against everybody who may not use it.
void TestServerAdmin::authorisation_matrix_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("status");

    struct Endpoint {
        const char* method;
        const char* path;
        QJsonObject body;
        const char* refused_for; // besides the signed-out and the bad token
        int status;
    };
    // {W} a waiting table of "ali" where "veli" sits; {P} a playing table of "can" and "deniz"
    // with game {G}.
    const std::vector<Endpoint> endpoints = {
        {"GET", "/api/tables", {}, nullptr, 0},
        {"POST", "/api/tables", {}, nullptr, 0},
        {"GET", "/api/tables/mine", {}, nullptr, 0},
        {"GET", "/api/tables/{W}", {}, nullptr, 0},
        {"POST", "/api/tables/{W}/join", {}, nullptr, 0},
        {"POST", "/api/tables/{W}/leave", {}, "outsider", 403},
        {"POST", "/api/tables/{W}/ready", {{"ready", true}}, "outsider", 403},
        {"POST", "/api/tables/{W}/ai", {{"seatIndex", 2}}, "notcreator", 403},
        {"POST", "/api/tables/{W}/ai/remove", {{"seatIndex", 3}}, "notcreator", 403},
        {"POST", "/api/games/table/{W}/start", {}, "notcreator", 403},
        {"GET", "/api/games/mine/active", {}, nullptr, 0},
        {"GET", "/api/games/{G}", {}, "outsider", 403},
        {"POST", "/api/games/{G}/move", {{"action", "DKAL"}}, "outsider", 403},
        {"POST", "/api/games/{G}/surrender", {}, "outsider", 403},
        {"GET", "/api/admin/tables", {}, "user", 403},
        {"GET", "/api/admin/tables?all=1", {}, "user", 403},
        {"DELETE", "/api/admin/tables/{W}", {}, "user", 403},
        {"GET", "/api/admin/tables/{P}/game", {}, "user", 403},
        {"GET", "/api/admin/settings", {}, "user", 403},
        {"PUT", "/api/admin/settings", {{"maxOpenTables", 9}}, "user", 403},
        {"GET", "/api/admin/games/{G}", {}, "user", 403},
    };
    for (const Endpoint& e : endpoints) {
        const QString name = QStringLiteral("%1 %2").arg(e.method, e.path);
        QTest::newRow(qPrintable(name + " signed out"))
            << QByteArray(e.method) << QString(e.path) << e.body << "anon" << 401;
        QTest::newRow(qPrintable(name + " bad token"))
            << QByteArray(e.method) << QString(e.path) << e.body << "bad" << 401;
        if (e.refused_for)
            QTest::newRow(qPrintable(name + " " + e.refused_for))
                << QByteArray(e.method) << QString(e.path) << e.body << QString(e.refused_for)
                << e.status;
    }
}

void TestServerAdmin::authorisation_matrix() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(QString, who);
    QFETCH(int, status);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    const Account deniz = s.sign_up(QStringLiteral("deniz"));
    const Account outsider = s.sign_up(QStringLiteral("ece"));
    const QString waiting = s.create_table(ali);
    QCOMPARE(s.request("POST", "/api/tables/" + waiting + "/join", {}, veli.token).status, 200);
    QCOMPARE(
        s.request("POST", "/api/tables/" + waiting + "/ai", {{"seatIndex", 3}}, ali.token).status,
        200);
    const QString playing = s.create_table(can, 2);
    const QString game =
        table_of(s.request("POST", "/api/tables/" + playing + "/join", {}, deniz.token))
            .value("currentGame")
            .toString();
    QVERIFY(!game.isEmpty());

    path.replace("{W}", waiting).replace("{P}", playing).replace("{G}", game);
    const QString token = who == u"anon"         ? QString()
                          : who == u"bad"        ? QStringLiteral("bm90LWEtdG9rZW4")
                          : who == u"notcreator" ? veli.token
                                                 : outsider.token; // "outsider" and "user"
    const Reply r = s.request(method, path, body, token);
    QCOMPARE(r.status, status);
    QVERIFY(!r.error().isEmpty());
    // nothing changed: the waiting table is as it was
    const QJsonObject t = table_of(s.request("GET", "/api/tables/" + waiting, {}, ali.token));
    QCOMPARE(t.value("seats").toArray().size(), 3);
    QCOMPARE(t.value("status").toString(), QStringLiteral("waiting"));
}

QTEST_GUILESS_MAIN(TestServerAdmin)
#include "test_server_admin.moc"
