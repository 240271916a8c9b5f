// Administration, and the authorisation of every endpoint.

#include "server_fixture.h"
#include "server_test_main.h"

#include <QJsonArray>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

// Checks what an administrator can see and change, and which callers each endpoint turns away. The
// first test is one long session on a single server, where later checks rest on earlier steps:
// tables are opened, listed, watched, and one is deleted. The second is driven by data: a list of
// endpoints is spread into one row per caller, and for every row the test builds the same people
// and tables anew, puts the real ids into the path and sends one request.
class TestServerAdmin : public QObject {
    Q_OBJECT
private slots:
    void admin_endpoints();
    void authorisation_matrix_data();
    void authorisation_matrix();
};

// Needs its steps in this order: the counts rely on one table in play and one closed, and the
// deletion at the end takes away the game that the checks before it read.
void TestServerAdmin::admin_endpoints() {
    TestServer s;
    QVERIFY(s.start());
    const Account admin = s.sign_up_admin();
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    const QString playing = s.create_table(ali, 2);
    const QString game = s.fill_table(playing, veli);
    const QString cancelled = s.create_table(can);
    // Can sat there alone, so leaving closes the table. It drops out of the plain list, which then
    // counts 1, but stays in the one with all=1, which counts 2.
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
    // A missing key would be undefined in Qt's JSON, not null, so this asks for "game" to be
    // present and hold null.
    QVERIFY(s.request("GET", "/api/admin/tables/" + cancelled + "/game", {}, admin.token)
                .json.value("game")
                .isNull());
    QCOMPARE(id_of(game_of(s.request("GET", "/api/admin/games/" + game, {}, admin.token))), game);

    const Reply put = s.request("PUT", "/api/admin/settings", {{"maxOpenTables", 7}}, admin.token);
    QCOMPARE(put.status, 200);
    const Reply settings = s.request("GET", "/api/admin/settings", {}, admin.token);
    QCOMPARE(settings.json.value("maxOpenTables").toInt(), 7);
    // The closed table does not count as open, so of the two tables made only the one in play is
    // left.
    QCOMPARE(settings.json.value("openCount").toInt(), 1);
    // 0 and 501 are refused for their size, the string "5" and null for their type; a plain number
    // such as 7 was accepted above.
    for (const QJsonValue& bad :
         {QJsonValue(0), QJsonValue(501), QJsonValue("5"), QJsonValue(QJsonValue::Null)})
        QCOMPARE(
            s.request("PUT", "/api/admin/settings", {{"maxOpenTables", bad}}, admin.token).status,
            400);

    // Deleting the table takes its game along: both ids answer 404 afterwards, the player has no
    // active game, and a second deletion finds nothing.
    QCOMPARE(s.request("DELETE", "/api/admin/tables/" + playing, {}, admin.token).status, 200);
    QCOMPARE(s.request("GET", "/api/tables/" + playing, {}, ali.token).status, 404);
    QCOMPARE(s.request("GET", "/api/admin/games/" + game, {}, admin.token).status, 404);
    QVERIFY(s.request("GET", "/api/games/mine/active", {}, ali.token).json.value("game").isNull());
    QCOMPARE(s.request("DELETE", "/api/admin/tables/" + playing, {}, admin.token).status, 404);
    // Somebody who still sits at a table gets 409 for opening another, as the matrix below shows,
    // so a new table proves that ali's seat was released.
    QVERIFY(!s.create_table(ali).isEmpty()); // free again
}

// Every endpoint against everybody who may not use it, and against the one who may.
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
        // Pairs of a caller and the status expected for that caller.
        std::vector<std::pair<const char*, int>> refused; // besides signed out and bad token
        const char* allowed;                              // nullptr: shown by other tests
    };
    // {W}: a waiting table of "creator" (ali) where "seated" (veli) sits and a bot holds
    // seat 3; {P}: a playing table of "player" (can) and deniz with game {G}; "outsider" (ece)
    // sits nowhere; "admin" administers.
    const std::vector<Endpoint> endpoints = {
        {"GET", "/api/tables", {}, {}, "outsider"},
        {"POST", "/api/tables", {}, {{"seated", 409}}, "outsider"},
        {"GET", "/api/tables/mine", {}, {}, "outsider"},
        {"GET", "/api/tables/{W}", {}, {}, "outsider"},
        {"POST", "/api/tables/{W}/join", {}, {{"player", 409}}, "outsider"},
        {"POST", "/api/tables/{W}/leave", {}, {{"outsider", 403}, {"player", 403}}, "seated"},
        {"POST", "/api/tables/{W}/ready", {{"ready", true}}, {{"outsider", 403}}, "seated"},
        {"POST",
         "/api/tables/{W}/ai",
         {{"seatIndex", 2}},
         {{"seated", 403}, {"outsider", 403}, {"admin", 403}},
         "creator"},
        {"POST",
         "/api/tables/{W}/ai/remove",
         {{"seatIndex", 3}},
         {{"seated", 403}, {"admin", 403}},
         "creator"},
        {"POST", "/api/games/table/{W}/start", {}, {{"seated", 403}, {"outsider", 403}}, "creator"},
        {"GET", "/api/games/mine/active", {}, {}, "outsider"},
        {"GET", "/api/games/{G}", {}, {{"outsider", 403}, {"creator", 403}}, "player"},
        {"POST", "/api/games/{G}/move", {{"action", "DKAL"}}, {{"outsider", 403}}, nullptr},
        {"POST", "/api/games/{G}/surrender", {}, {{"outsider", 403}}, "player"},
        {"GET", "/api/admin/tables", {}, {{"outsider", 403}}, "admin"},
        {"GET", "/api/admin/tables?all=1", {}, {{"outsider", 403}}, "admin"},
        // owning the table does not make its creator an administrator
        {"DELETE", "/api/admin/tables/{W}", {}, {{"outsider", 403}, {"creator", 403}}, "admin"},
        {"GET", "/api/admin/tables/{P}/game", {}, {{"player", 403}}, "admin"},
        {"GET", "/api/admin/settings", {}, {{"outsider", 403}}, "admin"},
        {"PUT", "/api/admin/settings", {{"maxOpenTables", 9}}, {{"creator", 403}}, "admin"},
        {"GET", "/api/admin/games/{G}", {}, {{"player", 403}}, "admin"},
    };
    // An endpoint gives two rows for callers without a valid sign-in, one for each refused caller
    // and one for the allowed caller if there is one. Adding a bot has three refused callers and
    // so makes 2 + 3 + 1 = 6 rows; the move, with no allowed caller, makes 2 + 1 = 3.
    for (const Endpoint& e : endpoints) {
        const QString name = QStringLiteral("%1 %2").arg(e.method, e.path);
        const auto row = [&](const QString& who, int status) {
            // The caller is part of the row's name, so rows of one endpoint stay distinct and a
            // failure tells who was let in or kept out.
            QTest::newRow(qPrintable(name + " " + who))
                << QByteArray(e.method) << QString(e.path) << e.body << who << status;
        };
        // Without a valid sign-in the answer is 401 even on administrators' endpoints; 403 is kept
        // for people who are known but lack the right.
        row("signed out", 401);
        row("bad token", 401);
        for (const auto& [who, status] : e.refused)
            row(who, status);
        if (e.allowed) row(e.allowed, 200);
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
    // The keys are the words used in the "who" column. "signed out" is left out on purpose:
    // looking it up gives a default Account, whose token is empty.
    QHash<QString, Account> as;
    as["creator"] = s.sign_up(QStringLiteral("ali"));
    as["seated"] = s.sign_up(QStringLiteral("veli"));
    as["player"] = s.sign_up(QStringLiteral("can"));
    const Account deniz = s.sign_up(QStringLiteral("deniz"));
    as["outsider"] = s.sign_up(QStringLiteral("ece"));
    as["admin"] = s.sign_up(QStringLiteral("yonetici"));
    s.make_admin(QStringLiteral("yonetici"));
    // A token that no sign-up or log-in in this test handed out.
    as["bad token"] = Account{QStringLiteral("bm90LWEtdG9rZW4"), {}, {}};
    const QString waiting = s.create_table(as["creator"]);
    QCOMPARE(s.request("POST", "/api/tables/" + waiting + "/join", {}, as["seated"].token).status,
             200);
    // Fills seat 3 so that the row removing a bot has one to remove, while seat 2 stays free for
    // the row adding one.
    QCOMPARE(
        s.request("POST", "/api/tables/" + waiting + "/ai", {{"seatIndex", 3}}, as["creator"].token)
            .status,
        200);
    const QString playing = s.create_table(as["player"], 2);
    const QString game = s.fill_table(playing, deniz);
    QVERIFY(!game.isEmpty());
    // Read as deniz, who is the caller in no row, so that the copies before and after the request
    // are seen through the same eyes.
    const QJsonObject before =
        table_of(s.request("GET", "/api/tables/" + waiting, {}, deniz.token));

    path.replace("{W}", waiting).replace("{P}", playing).replace("{G}", game);
    const Reply r = s.request(method, path, body, as.value(who).token);
    QCOMPARE(r.status, status);
    if (status == 200) {
        QVERIFY(!r.json.contains("error"));
        // A permitted request may well change or delete the waiting table, so the comparison below
        // is for refusals only.
        return;
    }
    QVERIFY(!r.error().isEmpty());
    // a refusal changes nothing
    QCOMPARE(table_of(s.request("GET", "/api/tables/" + waiting, {}, deniz.token)), before);
}

VORTA_SERVER_TEST_MAIN(TestServerAdmin)
#include "test_server_admin.moc"
