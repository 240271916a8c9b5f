// The HTTP interface end to end on loopback: accounts, tables, games, administration, the
// authorisation of every endpoint, bad input, and a restart.

#include "server_fixture.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

// Drives the server through its HTTP interface; each test, or each row of a table-driven one,
// builds its own TestServer and signs up the accounts it needs. Requests carry an account's token,
// and the checks look at the status, the error text and the returned JSON, often followed by a
// second request that shows what the server kept. The helpers here pull the table or game document
// and its id out of a reply. Games hang from tables: filling the last seat or asking for a start
// creates one, and the table then names it in currentGame.
QJsonObject table_of(const Reply& r) {
    return r.json.value(QStringLiteral("table")).toObject();
}
QJsonObject game_of(const Reply& r) {
    return r.json.value(QStringLiteral("game")).toObject();
}
// Works for table and game documents, which use "_id"; the user object in the sign-up and log-in
// replies uses "id" and has to be read directly.
QString id_of(const QJsonObject& o) {
    return o.value(QStringLiteral("_id")).toString();
}
// Accepts exactly 24 lowercase hex digits. A missing field reads as an empty string and fails, so
// this also checks that the id is there. The expression is static so that it is compiled once.
bool ids_like(const QString& id) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{24}$"));
    return hex.match(id).hasMatch();
}

} // namespace

// Slots ending in _data are not tests of their own: Qt Test calls them first and then runs the
// slot without the suffix once for each row.
class TestServerHttp : public QObject {
    Q_OBJECT
private slots:
    void health_answers();
    void sign_up_answers_token_and_user();
    void sign_up_refusals_data();
    void sign_up_refusals();
    void log_in_by_name_or_email_data();
    void log_in_by_name_or_email();
    void second_log_in_ends_the_first_token();
    void create_table_document();
    void create_table_refusals_data();
    void create_table_refusals();
    void open_table_limit();
    void mine_and_get();
    void join_fills_and_starts_the_game();
    void leave_cancels_when_the_last_person_goes();
    void leaving_creator_passes_the_table_on();
    void ready_and_bots();
    void bot_refusals_data();
    void bot_refusals();
    void start_game_and_game_endpoints();
    void move_envelope_refusals_data();
    void move_envelope_refusals();
    void surrender_hands_the_seat_to_a_bot();
    void admin_endpoints();
    void authorisation_matrix_data();
    void authorisation_matrix();
    void bad_input_leaves_the_server_answering();
    void restart_keeps_everything();
    void path_prefix();
};

void TestServerHttp::health_answers() {
    TestServer s;
    QVERIFY(s.start());
    // No token is passed: health has to answer to anybody.
    const Reply r = s.request("GET", QStringLiteral("/health"));
    QCOMPARE(r.status, 200);
    QVERIFY(!r.json.contains(QStringLiteral("error")));
}

void TestServerHttp::sign_up_answers_token_and_user() {
    TestServer s;
    QVERIFY(s.start());
    const Reply r = s.request(
        "POST", QStringLiteral("/api/auth/signup"),
        {{"username", "Ayşe"}, {"email", "Ayse@Example.com"}, {"password", "gizli şifre"}});
    QCOMPARE(r.status, 200);
    const QString token = r.json.value("token").toString();
    // At 6 bits a character, as in unpadded Base64, 256 bits need 43 characters (256 / 6 = 42.7,
    // rounded up).
    QVERIFY(token.size() >= 43); // 256 bits
    const QJsonObject user = r.json.value("user").toObject();
    QVERIFY(ids_like(user.value("id").toString()));
    // The name comes back as typed, capital and non-ASCII letter included, while the email comes
    // back in lower case.
    QCOMPARE(user.value("username").toString(), QStringLiteral("Ayşe"));
    QCOMPARE(user.value("email").toString(), QStringLiteral("ayse@example.com"));
    // The default passed to toBool is the wrong answer on purpose: a missing field would read as
    // true and fail, where a plain toBool() would let it pass as false.
    QCOMPARE(user.value("isAdmin").toBool(true), false);
    QCOMPARE(user.value("chips").toInt(), 1000);
    // the token signs in at once
    QCOMPARE(s.request("GET", QStringLiteral("/api/tables"), {}, token).status, 200);
}

void TestServerHttp::sign_up_refusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    // Leaves a key out when its value is Undefined, so a row can tell a missing field from one of
    // the wrong type.
    const auto body = [](QJsonValue name, QJsonValue email, QJsonValue password) {
        QJsonObject o;
        if (!name.isUndefined()) o["username"] = name;
        if (!email.isUndefined()) o["email"] = email;
        if (!password.isUndefined()) o["password"] = password;
        return o;
    };
    const QJsonValue none(QJsonValue::Undefined);
    // Two letters are too few; "ali" and "can", used throughout, show that three are enough.
    QTest::newRow("name too short") << body("ab", "a@b.co", "parola1") << 400;
    QTest::newRow("name with blank") << body("ali veli", "a@b.co", "parola1") << 400;
    QTest::newRow("name too long") << body(QString(25, 'x'), "a@b.co", "parola1") << 400;
    QTest::newRow("email without at") << body("veli", "veli.example.com", "parola1") << 400;
    QTest::newRow("email without domain dot") << body("veli", "veli@example", "parola1") << 400;
    QTest::newRow("password too short") << body("veli", "v@b.co", "12345") << 400;
    // These two rows are well formed and collide with the "ali" that the test signs up first,
    // hence 409 where malformed input gets 400. Name and email both collide regardless of case.
    QTest::newRow("name taken, other case") << body("ALI", "x@b.co", "parola1") << 409;
    QTest::newRow("email taken, other case") << body("veli", "ALI@example.com", "parola1") << 409;
    // The email is taken, yet the answer is 400: an address is refused as a name for its form, not
    // as a collision. Log-in takes name or email in one field, where such a name would be
    // ambiguous.
    QTest::newRow("name is a taken email") << body("ali@example.com", "z@b.co", "parola1") << 400;
    QTest::newRow("name missing") << body(none, "a@b.co", "parola1") << 400;
    QTest::newRow("name a number") << body(5, "a@b.co", "parola1") << 400;
    QTest::newRow("password an object") << body("veli", "a@b.co", QJsonObject{}) << 400;
}

void TestServerHttp::sign_up_refusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    TestServer s;
    QVERIFY(s.start());
    // The account the 409 rows collide with. Checking its token stops the test here if the setup
    // fails, before a row can mislead.
    QVERIFY(!s.sign_up(QStringLiteral("ali")).token.isEmpty());
    const Reply r = s.request("POST", QStringLiteral("/api/auth/signup"), body);
    QCOMPARE(r.status, status);
    QVERIFY(!r.error().isEmpty());
    // A refusal must not hand out a token, whatever its status says.
    QVERIFY(!r.json.contains("token"));
}

// Rows expecting 200 rely on the password and the email address that the fixture gives to an
// account named "ali".
void TestServerHttp::log_in_by_name_or_email_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::newRow("name") << "ali"
                          << "parola123" << 200;
    QTest::newRow("name other case") << "ALİ"
                                     << "parola123" << 401; // dotted capital İ is another letter
    QTest::newRow("name upper ascii") << "Ali"
                                      << "parola123" << 200;
    QTest::newRow("email") << "ali@example.com"
                           << "parola123" << 200;
    QTest::newRow("email upper") << "ALI@EXAMPLE.COM"
                                 << "parola123" << 200;
    QTest::newRow("wrong password") << "ali"
                                    << "parola124" << 401;
    // The password is compared as sent: a leading blank makes it another password, it is not
    // trimmed away.
    QTest::newRow("password with blank kept") << "ali"
                                              << " parola123" << 401;
    // An unknown name gets the same 401 as a wrong password, so the status does not tell whether
    // an account exists.
    QTest::newRow("unknown user") << "veli"
                                  << "parola123" << 401;
}

void TestServerHttp::log_in_by_name_or_email() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, status);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Reply r = s.request("POST", QStringLiteral("/api/auth/login"),
                              {{"emailOrUsername", login}, {"password", password}});
    QCOMPARE(r.status, status);
    if (status == 200) {
        // Name and email, in either accepted case, must lead to the same account.
        QCOMPARE(r.json.value("user").toObject().value("id").toString(), ali.id);
        // A log-in issues a new token and does not repeat the one from sign-up.
        QVERIFY(r.json.value("token").toString() != ali.token);
    } else {
        QVERIFY(!r.error().isEmpty());
    }
}

// An account has one live token, and logging in replaces it. The new token is tried as well, since
// a log-in that ended both would otherwise go unnoticed.
void TestServerHttp::second_log_in_ends_the_first_token() {
    TestServer s;
    QVERIFY(s.start());
    const Account first = s.sign_up(QStringLiteral("ali"));
    const Account second = s.log_in(QStringLiteral("ali"));
    QVERIFY(!second.token.isEmpty());
    const Reply old = s.request("GET", QStringLiteral("/api/tables"), {}, first.token);
    QCOMPARE(old.status, 401);
    QVERIFY(!old.error().isEmpty());
    QCOMPARE(s.request("GET", QStringLiteral("/api/tables"), {}, second.token).status, 200);
}

void TestServerHttp::create_table_document() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    // Every rule is sent explicitly, so the checks below do not depend on the server's defaults.
    const Reply r = s.request("POST", QStringLiteral("/api/tables"),
                              {{"setCount", 13},
                               {"arttirmali", false},
                               {"minBaraj", 101},
                               {"minMoveTime", 30},
                               {"minWinsRequired", 0},
                               {"minGamesRequired", 0},
                               {"entryChips", 0},
                               {"capacity", 3}},
                              ali.token);
    QCOMPARE(r.status, 200);
    const QJsonObject t = table_of(r);
    QVERIFY(ids_like(id_of(t)));
    QCOMPARE(t.value("name").toString(), QStringLiteral("Masa 1"));
    QCOMPARE(t.value("status").toString(), QStringLiteral("waiting"));
    QCOMPARE(t.value("capacity").toInt(), 3);
    const QJsonObject rules = t.value("rules").toObject();
    QCOMPARE(rules.value("setCount").toInt(), 13);
    QCOMPARE(rules.value("minBaraj").toInt(), 101);
    QCOMPARE(rules.value("minMoveTime").toInt(), 30);
    QCOMPARE(rules.value("arttirmali").toBool(true), false);
    // Here 0 is the expected value, so the fallback is -1; with the usual fallback of 0 a missing
    // field would pass. The seat index below is read the same way.
    QCOMPARE(rules.value("entryChips").toInt(-1), 0);
    const QJsonArray seats = t.value("seats").toArray();
    // The creator sits down in seat 0 as part of creating the table, and empty seats are not
    // listed: one entry for a capacity of 3.
    QCOMPARE(seats.size(), 1);
    QCOMPARE(seats[0].toObject().value("seatIndex").toInt(-1), 0);
    QCOMPARE(seats[0].toObject().value("user").toObject().value("_id").toString(), ali.id);
    QCOMPARE(seats[0].toObject().value("isAI").toBool(true), false);
    QCOMPARE(t.value("creator").toObject().value("_id").toString(), ali.id);
    QCOMPARE(t.value("creator").toObject().value("username").toString(), QStringLiteral("ali"));
    // isNull() is false for a missing key, so the document has to carry currentGame as an explicit
    // null before a game exists.
    QVERIFY(t.value("currentGame").isNull());
    QVERIFY(QDateTime::fromString(t.value("createdAt").toString(), Qt::ISODateWithMs).isValid());
    // the list and the single table carry the same document
    const QJsonArray list =
        s.request("GET", "/api/tables", {}, ali.token).json.value("tables").toArray();
    QCOMPARE(list.size(), 1);
    // Compares whole documents, so a field that appears in only one of the three answers fails
    // here.
    QCOMPARE(list[0].toObject(), t);
    QCOMPARE(table_of(s.request("GET", "/api/tables/" + id_of(t), {}, ali.token)), t);
    // the next table gets the next name
    const Account veli = s.sign_up(QStringLiteral("veli"));
    // A second person is needed because somebody already seated cannot open another table. No
    // rules are sent, and the table is created all the same.
    QCOMPARE(table_of(s.request("POST", "/api/tables", {}, veli.token)).value("name").toString(),
             QStringLiteral("Masa 2"));
}

// 400 stands for a value that can never be right, 409 for one that only does not fit the present
// state.
void TestServerHttp::create_table_refusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    // 1 and 5 lie just outside the range; tables of 2 and 3 are created in other tests, and a bot
    // is put in seat index 3 of a fourth-seat table in the authorisation test.
    QTest::newRow("capacity 1") << QJsonObject{{"capacity", 1}} << 400;
    QTest::newRow("capacity 5") << QJsonObject{{"capacity", 5}} << 400;
    // Numbers as text are refused and not converted; likewise 2.5 below is refused and not
    // rounded.
    QTest::newRow("capacity text") << QJsonObject{{"capacity", "4"}} << 400;
    QTest::newRow("capacity fraction") << QJsonObject{{"capacity", 2.5}} << 400;
    QTest::newRow("setCount list") << QJsonObject{{"setCount", QJsonArray{9}}} << 400;
    QTest::newRow("arttirmali number") << QJsonObject{{"arttirmali", 1}} << 400;
    QTest::newRow("entry chips negative") << QJsonObject{{"entryChips", -5}} << 400;
    // A valid amount, but a new account starts with 1000 chips, so 5000 is more than its owner
    // has.
    QTest::newRow("entry chips above own") << QJsonObject{{"entryChips", 5000}} << 409;
}

void TestServerHttp::create_table_refusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Reply r = s.request("POST", QStringLiteral("/api/tables"), body, ali.token);
    QCOMPARE(r.status, status);
    QVERIFY(!r.error().isEmpty());
    // A refused request must leave no table behind.
    QCOMPARE(s.request("GET", "/api/tables", {}, ali.token).json.value("tables").toArray().size(),
             0);
}

void TestServerHttp::open_table_limit() {
    TestServer s;
    QVERIFY(s.start());
    // The token is issued before make_admin and is used as an administrator's afterwards, so the
    // rights are not fixed at sign-up.
    const Account admin = s.sign_up(QStringLiteral("yonetici"));
    s.make_admin(QStringLiteral("yonetici"));
    QCOMPARE(s.request("PUT", "/api/admin/settings", {{"maxOpenTables", 1}}, admin.token).status,
             200);
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    QVERIFY(!s.create_table(ali).isEmpty());
    // already seated: the client reacts to exactly this wording
    const Reply again = s.request("POST", "/api/tables", {}, ali.token);
    QCOMPARE(again.status, 409);
    QVERIFY(again.error().contains(QStringLiteral("zaten bir masada")));
    // veli sits nowhere, so only the limit can refuse him. The status is the same 409, which
    // leaves the text as the difference; it is searched regardless of case so that a capitalised
    // variant is caught too.
    const Reply limited = s.request("POST", "/api/tables", {}, veli.token);
    QCOMPARE(limited.status, 409);
    QVERIFY(!limited.error().contains(QStringLiteral("zaten bir masada"), Qt::CaseInsensitive));
    const Reply settings = s.request("GET", "/api/admin/settings", {}, admin.token);
    QCOMPARE(settings.json.value("maxOpenTables").toInt(), 1);
    // ali's table is the only open one; neither refused request has added to the count.
    QCOMPARE(settings.json.value("openCount").toInt(), 1);
}

void TestServerHttp::mine_and_get() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    // Having no table is a normal answer, not an error: 200 with an explicit null.
    const Reply none = s.request("GET", "/api/tables/mine", {}, ali.token);
    QCOMPARE(none.status, 200);
    QVERIFY(none.json.contains("table") && none.json.value("table").isNull());
    const QString id = s.create_table(ali);
    QCOMPARE(id_of(table_of(s.request("GET", "/api/tables/mine", {}, ali.token))), id);
    // A well-formed id that no table has.
    QCOMPARE(s.request("GET", "/api/tables/0123456789abcdef01234567", {}, ali.token).status, 404);
    // The escaped slashes decode to ../../etc; the answer must be the same 404 as for an unknown
    // id.
    QCOMPARE(s.request("GET", "/api/tables/..%2F..%2Fetc", {}, ali.token).status, 404);
}

void TestServerHttp::join_fills_and_starts_the_game() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    // With two seats, veli's join takes the last one, and the same request starts the game: its
    // reply already says "playing" and names the game.
    const QString id = s.create_table(ali, 2);
    const Reply joined = s.request("POST", "/api/tables/" + id + "/join", {}, veli.token);
    QCOMPARE(joined.status, 200);
    const QJsonObject t = table_of(joined);
    QCOMPARE(t.value("status").toString(), QStringLiteral("playing"));
    QCOMPARE(t.value("seats").toArray().size(), 2);
    QCOMPARE(t.value("seats").toArray()[1].toObject().value("seatIndex").toInt(), 1);
    const QString game = t.value("currentGame").toString();
    QVERIFY(ids_like(game));
    // both players find the running game; it belongs to the table
    for (const Account& a : {ali, veli}) {
        const QJsonObject g = game_of(s.request("GET", "/api/games/mine/active", {}, a.token));
        QCOMPARE(id_of(g), game);
        // A game refers to its table by plain id, not by an embedded document.
        QCOMPARE(g.value("table").toString(), id);
        QCOMPARE(g.value("status").toString(), QStringLiteral("playing"));
        QVERIFY(g.contains("engineState"));
    }
    // can plays nowhere; a null game turns into an empty object in game_of.
    QVERIFY(game_of(s.request("GET", "/api/games/mine/active", {}, can.token)).isEmpty());
    const Reply full = s.request("POST", "/api/tables/" + id + "/join", {}, can.token);
    QCOMPARE(full.status, 409);
    // sitting at a playing table counts as sitting at a table
    const Reply busy = s.request("POST", "/api/tables", {}, veli.token);
    QVERIFY(busy.error().contains(QStringLiteral("zaten bir masada")));
}

void TestServerHttp::leave_cancels_when_the_last_person_goes() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const QString id = s.create_table(ali);
    // The bot stays behind when ali leaves, so the cancellation shows that only people keep a
    // table open.
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/ai", {{"seatIndex", 2}}, ali.token).status,
             200);
    const Reply left = s.request("POST", "/api/tables/" + id + "/leave", {}, ali.token);
    QCOMPARE(left.status, 200);
    QCOMPARE(table_of(left).value("status").toString(), QStringLiteral("cancelled"));
    // A cancelled table disappears from the list and from its last player's own table.
    QVERIFY(
        s.request("GET", "/api/tables", {}, ali.token).json.value("tables").toArray().isEmpty());
    QVERIFY(s.request("GET", "/api/tables/mine", {}, ali.token).json.value("table").isNull());
    // 409 and not 404: the cancelled table still exists but takes nobody in, not even its creator.
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/join", {}, ali.token).status, 409);
}

void TestServerHttp::leaving_creator_passes_the_table_on() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    // The table has seats to spare, so veli's join does not start a game and ali can still leave a
    // waiting table.
    const QString id = s.create_table(ali);
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/join", {}, veli.token).status, 200);
    const QJsonObject t =
        table_of(s.request("POST", "/api/tables/" + id + "/leave", {}, ali.token));
    QCOMPARE(t.value("status").toString(), QStringLiteral("waiting"));
    QCOMPARE(t.value("creator").toObject().value("_id").toString(), veli.id);
    // Adding a bot is reserved for the creator, so this 200 shows that veli received the rights
    // and not just the name in the document.
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/ai", {}, veli.token).status, 200);
}

void TestServerHttp::ready_and_bots() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const QString id = s.create_table(ali, 3);
    const QJsonObject ready =
        table_of(s.request("POST", "/api/tables/" + id + "/ready", {{"ready", true}}, ali.token));
    // The flag is stored on the seat even though it does not yet change the table's status.
    QCOMPARE(ready.value("seats").toArray()[0].toObject().value("ready").toBool(), true);
    QCOMPARE(ready.value("status").toString(), QStringLiteral("waiting")); // alone is never ready
    // no seat named: the first empty one
    const QJsonObject bot = table_of(s.request("POST", "/api/tables/" + id + "/ai", {}, ali.token));
    const QJsonObject seat1 = bot.value("seats").toArray()[1].toObject();
    QCOMPARE(seat1.value("seatIndex").toInt(), 1);
    QCOMPARE(seat1.value("isAI").toBool(), true);
    QVERIFY(!seat1.value("aiName").toString().isEmpty());
    // Ready needs no full table: ali is ready, a bot sits beside him, and seat 2 is still empty.
    QCOMPARE(bot.value("status").toString(), QStringLiteral("ready"));
    const QJsonObject removed = table_of(
        s.request("POST", "/api/tables/" + id + "/ai/remove", {{"seatIndex", 1}}, ali.token));
    // Only taken seats are listed, so removing the bot shrinks the array from 2 to 1 and leaves no
    // empty entry.
    QCOMPARE(removed.value("seats").toArray().size(), 1);
    // filling the last seat with bots starts the game
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/ai", {{"seatIndex", 2}}, ali.token).status,
             200);
    // 1.0 has to count as the whole number 1, since JSON has a single number type; a true fraction
    // is refused, as the 2.5 among the capacity rows shows. This bot takes the last seat and
    // starts the game.
    const QJsonObject full =
        table_of(s.request("POST", "/api/tables/" + id + "/ai", {{"seatIndex", 1.0}}, ali.token));
    QCOMPARE(full.value("status").toString(), QStringLiteral("playing"));
    const QJsonObject g = game_of(s.request("GET", "/api/games/mine/active", {}, ali.token));
    // Bots count as players: one person and two bots make three.
    QCOMPARE(g.value("players").toArray().size(), 3);
    QCOMPARE(g.value("players").toArray()[2].toObject().value("isAI").toBool(), true);
}

// The rows assume a table of two with ali in seat 0 and seat 1 empty. A seat that cannot exist or
// has the wrong type gives 400; a real seat in the wrong state gives 409.
void TestServerHttp::bot_refusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("seat taken by a person") << "/ai" << QJsonObject{{"seatIndex", 0}} << 409;
    // With two seats the valid indexes are 0 and 1, so 2 is the first one past the end.
    QTest::newRow("seat past capacity") << "/ai" << QJsonObject{{"seatIndex", 2}} << 400;
    QTest::newRow("seat negative") << "/ai" << QJsonObject{{"seatIndex", -1}} << 400;
    QTest::newRow("seat text") << "/ai" << QJsonObject{{"seatIndex", "1"}} << 400;
    QTest::newRow("remove a person") << "/ai/remove" << QJsonObject{{"seatIndex", 0}} << 409;
    QTest::newRow("remove an empty seat") << "/ai/remove" << QJsonObject{{"seatIndex", 1}} << 409;
    // Adding a bot falls back to the first empty seat; removing one has no such default and must
    // name the seat.
    QTest::newRow("remove without seat") << "/ai/remove" << QJsonObject{} << 400;
    QTest::newRow("ready not bool") << "/ready" << QJsonObject{{"ready", "yes"}} << 400;
}

void TestServerHttp::bot_refusals() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    // The capacity matters: in a larger table seat 2 would be valid and its row would no longer be
    // refused.
    const QString id = s.create_table(ali, 2);
    const Reply r = s.request("POST", "/api/tables/" + id + path, body, ali.token);
    QCOMPARE(r.status, status);
    QVERIFY(!r.error().isEmpty());
}

void TestServerHttp::start_game_and_game_endpoints() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const QString id = s.create_table(ali);
    // A game needs somebody to play against; with one person the table cannot start.
    QCOMPARE(s.request("POST", "/api/games/table/" + id + "/start", {}, ali.token).status,
             409); // alone
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/join", {}, veli.token).status, 200);
    // The start request does not wait for a full table: two of its seats are taken, and the game
    // begins with exactly those two players.
    const Reply started = s.request("POST", "/api/games/table/" + id + "/start", {}, ali.token);
    QCOMPARE(started.status, 200);
    const QJsonObject g = game_of(started);
    QVERIFY(ids_like(id_of(g)));
    QVERIFY(g.value("engineState").isObject());
    QCOMPARE(g.value("players").toArray().size(), 2);
    // Players follow the seats: veli joined second and is at index 1.
    QCOMPARE(
        g.value("players").toArray()[1].toObject().value("user").toObject().value("_id").toString(),
        veli.id);
    QCOMPARE(s.request("POST", "/api/games/table/" + id + "/start", {}, ali.token).status,
             409); // running
    // Read back with the other player's token, to show that the start is stored in the table and
    // not only told to the one who asked.
    const QJsonObject t = table_of(s.request("GET", "/api/tables/" + id, {}, veli.token));
    QCOMPARE(t.value("currentGame").toString(), id_of(g));
    QCOMPARE(t.value("status").toString(), QStringLiteral("playing"));
    const Reply got = s.request("GET", "/api/games/" + id_of(g), {}, veli.token);
    QCOMPARE(got.status, 200);
    QCOMPARE(id_of(game_of(got)), id_of(g));
    QCOMPARE(s.request("GET", "/api/games/0123456789abcdef01234567", {}, veli.token).status, 404);
}

void TestServerHttp::move_envelope_refusals_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("no action") << "ali" << QJsonObject{} << 400;
    QTest::newRow("action a number") << "ali" << QJsonObject{{"action", 3}} << 400;
    // The action is a known one here, so the list in place of an object is the only thing left to
    // refuse.
    QTest::newRow("payload a list")
        << "ali" << QJsonObject{{"action", "DKAL"}, {"payload", QJsonArray{}}} << 400;
    QTest::newRow("unknown action") << "ali" << QJsonObject{{"action", "HILE"}} << 400;
    // The same action with a proper payload, sent by the player whose turn it is not: the form is
    // right and the moment wrong, hence 409 and not 400.
    QTest::newRow("not on turn") << "veli"
                                 << QJsonObject{{"action", "DKAL"}, {"payload", QJsonObject{}}}
                                 << 409;
}

void TestServerHttp::move_envelope_refusals() {
    QFETCH(QString, who);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const QString id = s.create_table(ali, 2);
    // The join fills the table and starts the game, so the game's id can be taken straight from
    // its reply.
    const QString game = table_of(s.request("POST", "/api/tables/" + id + "/join", {}, veli.token))
                             .value("currentGame")
                             .toString();
    // Any name other than "ali" in a row is sent with veli's token.
    const Reply r = s.request("POST", "/api/games/" + game + "/move", body,
                              who == u"ali" ? ali.token : veli.token);
    QCOMPARE(r.status, status);
    QVERIFY(!r.error().isEmpty());
}

void TestServerHttp::surrender_hands_the_seat_to_a_bot() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const QString id = s.create_table(ali, 2);
    const QString game = table_of(s.request("POST", "/api/tables/" + id + "/join", {}, veli.token))
                             .value("currentGame")
                             .toString();
    QCOMPARE(s.request("POST", "/api/games/" + game + "/surrender", {}, veli.token).status, 200);
    // Surrendering frees the player completely: neither a running game nor a table is left for
    // him.
    QVERIFY(s.request("GET", "/api/games/mine/active", {}, veli.token).json.value("game").isNull());
    QVERIFY(s.request("GET", "/api/tables/mine", {}, veli.token).json.value("table").isNull());
    // He is no longer a player of this game, so a repeated surrender is refused like an
    // outsider's, with 403.
    QCOMPARE(s.request("POST", "/api/games/" + game + "/surrender", {}, veli.token).status, 403);
    const QJsonObject t = table_of(s.request("GET", "/api/tables/" + id, {}, ali.token));
    // For ali the game goes on: the table is still playing, and veli's seat 1 now belongs to a
    // bot.
    QCOMPARE(t.value("status").toString(), QStringLiteral("playing"));
    QCOMPARE(t.value("seats").toArray()[1].toObject().value("isAI").toBool(), true);
    // veli is free to open a table again
    QVERIFY(!s.create_table(veli).isEmpty());
    // the last person leaving ends the game and closes the table
    QCOMPARE(s.request("POST", "/api/games/" + game + "/surrender", {}, ali.token).status, 200);
    QCOMPARE(
        table_of(s.request("GET", "/api/tables/" + id, {}, ali.token)).value("status").toString(),
        QStringLiteral("finished"));
}

void TestServerHttp::admin_endpoints() {
    TestServer s;
    QVERIFY(s.start());
    const Account admin = s.sign_up(QStringLiteral("yonetici"));
    s.make_admin(QStringLiteral("yonetici"));
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    // The setup gives one playing table and one cancelled table, so the lists, the game lookups
    // and the count below have something to tell apart.
    const QString playing = s.create_table(ali, 2);
    const QString game =
        table_of(s.request("POST", "/api/tables/" + playing + "/join", {}, veli.token))
            .value("currentGame")
            .toString();
    const QString cancelled = s.create_table(can);
    QCOMPARE(s.request("POST", "/api/tables/" + cancelled + "/leave", {}, can.token).status, 200);

    // Without a parameter only open tables are listed, which includes playing ones; all=1 adds the
    // cancelled one and makes it two.
    QCOMPARE(s.request("GET", "/api/admin/tables", {}, admin.token)
                 .json.value("tables")
                 .toArray()
                 .size(),
             1);
    const QJsonArray all =
        s.request("GET", "/api/admin/tables?all=1", {}, admin.token).json.value("tables").toArray();
    QCOMPARE(all.size(), 2);

    // The administrator has no seat at this table and may still read its game, which other
    // outsiders may not.
    const QJsonObject watched =
        game_of(s.request("GET", "/api/admin/tables/" + playing + "/game", {}, admin.token));
    QCOMPARE(id_of(watched), game);
    // A table that never had a game answers with an explicit null, not with an error.
    QVERIFY(s.request("GET", "/api/admin/tables/" + cancelled + "/game", {}, admin.token)
                .json.value("game")
                .isNull());
    QCOMPARE(id_of(game_of(s.request("GET", "/api/admin/games/" + game, {}, admin.token))), game);

    const Reply put = s.request("PUT", "/api/admin/settings", {{"maxOpenTables", 7}}, admin.token);
    QCOMPARE(put.status, 200);
    const Reply settings = s.request("GET", "/api/admin/settings", {}, admin.token);
    QCOMPARE(settings.json.value("maxOpenTables").toInt(), 7);
    // The playing table counts as open, the cancelled one does not.
    QCOMPARE(settings.json.value("openCount").toInt(), 1);
    // 0 and 501 are refused as out of range, while 1 is accepted in the open table test. Text and
    // null are refused for their type.
    for (const QJsonValue& bad :
         {QJsonValue(0), QJsonValue(501), QJsonValue("5"), QJsonValue(QJsonValue::Null)})
        QCOMPARE(
            s.request("PUT", "/api/admin/settings", {{"maxOpenTables", bad}}, admin.token).status,
            400);

    // Deleting a table under a running game must take the game along and release its players; the
    // next lines check the table, the game and ali's side in turn.
    QCOMPARE(s.request("DELETE", "/api/admin/tables/" + playing, {}, admin.token).status, 200);
    QCOMPARE(s.request("GET", "/api/tables/" + playing, {}, ali.token).status, 404);
    QCOMPARE(s.request("GET", "/api/admin/games/" + game, {}, admin.token).status, 404);
    QVERIFY(s.request("GET", "/api/games/mine/active", {}, ali.token).json.value("game").isNull());
    // The second deletion finds nothing: 404, not a repeated success.
    QCOMPARE(s.request("DELETE", "/api/admin/tables/" + playing, {}, admin.token).status, 404);
    QVERIFY(!s.create_table(ali).isEmpty()); // free again
}

// Every endpoint against everybody who may not use it.
void TestServerHttp::authorisation_matrix_data() {
    // Each endpoint gives one row without a token and one with a bad token, plus one for a
    // signed-in person without the right where such a person exists: 21 endpoints give 42 rows and
    // 15 more, 57 in all.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("status");

    // A null refused_for means that anybody signed in gets past authorisation here; the status is
    // then unused and left at 0. The paths keep their placeholders because the ids exist only once
    // the test has built its tables.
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
        // The method is wrapped in QByteArray because Qt Test would store a plain char pointer as
        // QString, which does not match the column. The temporary behind qPrintable lives long
        // enough, since newRow copies the tag.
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

void TestServerHttp::authorisation_matrix() {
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
    // Signed in, but without a seat or administrator rights, so this one account stands for both
    // "outsider" and "user".
    const Account outsider = s.sign_up(QStringLiteral("ece"));
    // The waiting table ends up with ali in seat 0, veli in 1 and a bot in 3. Seat 2 stays empty,
    // which keeps the game from starting and gives the add-bot row a free seat; the bot in 3 is
    // what the remove row aims at. Without the check on rights, both requests would change the
    // table.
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
    // An empty id would turn the {G} paths into other paths, and their rows would test something
    // else.
    QVERIFY(!game.isEmpty());

    // Replaces in place; a path without placeholders stays as it is.
    path.replace("{W}", waiting).replace("{P}", playing).replace("{G}", game);
    // veli stands for "notcreator" because he does sit at the waiting table: his 403 comes from
    // the creator rule and not from a missing seat.
    const QString token = who == u"anon"         ? QString()
                          : who == u"bad"        ? QStringLiteral("bm90LWEtdG9rZW4")
                          : who == u"notcreator" ? veli.token
                                                 : outsider.token; // "outsider" and "user"
    const Reply r = s.request(method, path, body, token);
    QCOMPARE(r.status, status);
    QVERIFY(!r.error().isEmpty());
    // nothing changed: the waiting table is as it was
    const QJsonObject t = table_of(s.request("GET", "/api/tables/" + waiting, {}, ali.token));
    // ali, veli and the bot: three seats taken before and after the refused request.
    QCOMPARE(t.value("seats").toArray().size(), 3);
    QCOMPARE(t.value("status").toString(), QStringLiteral("waiting"));
}

void TestServerHttp::bad_input_leaves_the_server_answering() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const QString base = QStringLiteral("/api/tables");

    // bodies that are not JSON objects, and JSON of the wrong types
    for (const QByteArray& body :
         {QByteArray("{"), QByteArray("[1,2]"), QByteArray("\"text\""), QByteArray("null"),
          QByteArray("\xff\xfe"), QByteArray("{\"capacity\":{}}")}) {
        const Reply r = s.request_raw("POST", base, body, ali.token);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.error().isEmpty());
    }
    // Wrong types at log-in are malformed input, so 400 and not the 401 of wrong credentials.
    const Reply login =
        s.request_raw("POST", "/api/auth/login", "{\"emailOrUsername\":[],\"password\":1}");
    QCOMPARE(login.status, 400);

    // an oversized body is refused, whether it is declared or not
    const QByteArray big(max_body_bytes + 1, 'x');
    QCOMPARE(s.request_raw("POST", base, big, ali.token).status, 413);

    // raw garbage on its own connections
    const QList<QByteArray> garbage = {
        "GARBAGE\r\n\r\n",
        "GET / HTTP/9.9\r\n\r\n",
        "POST /api/tables HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n{",
        "POST /api/tables HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n",
        QByteArray(20000, 'A'),
        "GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\nHost: x\r\nUpgrade: "
        "websocket\r\n\r\n",
    };
    // Keeps the connections in scope to the end of the test, so the later requests run while the
    // client has not closed any of them. Held by pointer because a QTcpSocket can be neither
    // copied nor moved.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const QByteArray& g : garbage) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, s.port());
        QVERIFY(socket->waitForConnected(5000));
        socket->write(g);
        socket->flush();
        sockets.push_back(std::move(socket));
    }
    // a declared length over the limit is answered before the body comes
    QTcpSocket declared;
    declared.connectToHost(QHostAddress::LocalHost, s.port());
    QVERIFY(declared.waitForConnected(5000));
    // Only the headers are sent, so an answer can rest on nothing but the declared length of
    // 900000.
    declared.write("POST /api/tables HTTP/1.1\r\nHost: x\r\nContent-Length: 900000\r\n\r\n");
    // Waits while events keep being processed. A closed connection also ends the wait, since bytes
    // that arrived before the close can still be read.
    QTRY_VERIFY(declared.bytesAvailable() > 0 ||
                declared.state() != QAbstractSocket::ConnectedState);
    QVERIFY(declared.readAll().startsWith("HTTP/1.1 413"));

    // everybody else is still served correctly
    QCOMPARE(s.request("GET", "/health").status, 200);
    const Reply ok = s.request("POST", base, {{"capacity", 2}}, ali.token);
    QCOMPARE(ok.status, 200);
    // Exactly one table, the one just created: none of the refused requests above has made
    // another.
    QCOMPARE(s.request("GET", base, {}, ali.token).json.value("tables").toArray().size(), 1);
    // An unknown path gives 404, a known path with a method it does not support gives 405.
    QCOMPARE(s.request("GET", "/nowhere", {}, ali.token).status, 404);
    QCOMPARE(s.request("PATCH", base, {}, ali.token).status, 405);
}

void TestServerHttp::restart_keeps_everything() {
    TestServer s;
    QVERIFY(s.start());
    const Account admin = s.sign_up(QStringLiteral("yonetici"));
    s.make_admin(QStringLiteral("yonetici"));
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    // One table that waits, with a bot in it, and one with a running game, so both kinds of state
    // have to survive.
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
    // Taken just before the restart and compared as whole documents afterwards, engine state
    // included, so no single field can get lost unnoticed.
    const QJsonObject before_table =
        table_of(s.request("GET", "/api/tables/" + waiting, {}, ali.token));
    const QJsonObject before_game = game_of(s.request("GET", "/api/games/" + game, {}, veli.token));

    QVERIFY(s.restart());

    // The tokens from before the restart are used on purpose: sessions have to survive as well as
    // the data.
    QCOMPARE(table_of(s.request("GET", "/api/tables/" + waiting, {}, ali.token)), before_table);
    QCOMPARE(game_of(s.request("GET", "/api/games/" + game, {}, veli.token)), before_game);
    QCOMPARE(s.request("GET", "/api/admin/settings", {}, admin.token)
                 .json.value("maxOpenTables")
                 .toInt(),
             42);
    // Both tables are still open, the waiting one and the playing one.
    QVERIFY(s.request("GET", "/api/admin/tables", {}, admin.token)
                .json.value("tables")
                .toArray()
                .size() == 2);
    // Comes after the last use of ali's old token, because a new log-in ends it.
    QCOMPARE(s.log_in(QStringLiteral("ali")).id, ali.id); // the password hash survived too
    const Account deniz = s.sign_up(QStringLiteral("deniz"));
    // The numbering goes on from the two tables made before the restart and does not begin again
    // at "Masa 1".
    QCOMPARE(table_of(s.request("POST", "/api/tables", {}, deniz.token)).value("name").toString(),
             QStringLiteral("Masa 3"));
}

void TestServerHttp::path_prefix() {
    // The function changes the configuration the server is started with; the other tests run
    // without a prefix.
    TestServer s([](ServerConfig& c) { c.prefix = QStringLiteral("/velmora"); });
    QVERIFY(s.start());
    QCOMPARE(s.request("GET", "/velmora/health").status, 200);
    QCOMPARE(s.request("GET", "/health").status, 200); // a proxy that strips the prefix
    const Reply r =
        s.request("POST", "/velmora/api/auth/signup",
                  {{"username", "ali"}, {"email", "a@b.co"}, {"password", "parola123"}});
    QCOMPARE(r.status, 200);
    // The prefix has to end at a path boundary. Comparing only the first characters would take
    // "/velmoraX" for the prefix followed by "X".
    QCOMPARE(s.request("GET", "/velmoraX/health").status, 404);
    WsPeer peer;
    // The WebSocket path lies under the prefix too, and the token from the sign-up reply opens it.
    QVERIFY(peer.open(s.ws_url(r.json.value("token").toString(), "/velmora/socket.io/")));
}

QTEST_GUILESS_MAIN(TestServerHttp)
#include "tst_server_http.moc"
