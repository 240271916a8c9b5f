// Tables and the game endpoints over HTTP: the table document, every table action with its
// refusals, the open-table limit, starting, moves refused by the envelope, surrender.

#include "server_fixture.h"
#include "server_test_main.h"

#include <QJsonArray>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

// Drives a running server through its HTTP routes and checks the status codes and the JSON that
// come back. The tests start a TestServer of their own, sign up accounts and send an account's
// token with their requests, and they count on that server holding no tables at first. The usual
// path is to create a table, fill it by a join or with bots, and follow the game id in the table
// document to the game routes. A slot whose name ends in _data fills the rows for its namesake,
// which then runs once a row. A failed check returns from the slot, so later steps may rely on
// earlier ones.
class TestServerTables : public QObject {
    Q_OBJECT
private slots:
    void create_table_document();
    void create_table_refusals_data();
    void create_table_refusals();
    void open_table_limit();
    void lobby_list_is_bounded();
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
    void game_plays_the_table_rules();
};

// Sends the rules explicitly, compares the reply field by field, then reads the same table back
// through the list and through its own address to show that the three documents do not drift
// apart.
void TestServerTables::create_table_document() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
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
    // The number in the name depends on this being the first table of a fresh server; the second
    // table, at the end of this test, must be "Masa 2".
    QCOMPARE(t.value("name").toString(), QStringLiteral("Masa 1"));
    QCOMPARE(t.value("status").toString(), QStringLiteral("waiting"));
    QCOMPARE(t.value("capacity").toInt(), 3);
    const QJsonObject rules = t.value("rules").toObject();
    QCOMPARE(rules.value("setCount").toInt(), 13);
    QCOMPARE(rules.value("minBaraj").toInt(), 101);
    QCOMPARE(rules.value("minMoveTime").toInt(), 30);
    // The default is the opposite of the expected value, so a missing field fails here. A plain
    // toBool() would read a missing field as false and pass. The toInt(-1) calls serve the same
    // end where 0 is expected.
    QCOMPARE(rules.value("arttirmali").toBool(true), false);
    QCOMPARE(rules.value("entryChips").toInt(-1), 0);
    const QJsonArray seats = t.value("seats").toArray();
    // Empty seats are not listed: a table for three holds one entry, the creator's on seat 0.
    // Readers must go by seatIndex and not by the length of the array.
    QCOMPARE(seats.size(), 1);
    QCOMPARE(seats[0].toObject().value("seatIndex").toInt(-1), 0);
    QCOMPARE(seats[0].toObject().value("user").toObject().value("_id").toString(), ali.id);
    QCOMPARE(seats[0].toObject().value("isAI").toBool(true), false);
    QCOMPARE(t.value("creator").toObject().value("_id").toString(), ali.id);
    QCOMPARE(t.value("creator").toObject().value("username").toString(), QStringLiteral("ali"));
    // isNull() holds for an explicit JSON null only. A missing key gives an undefined value and
    // fails, so the field has to be sent even before a game exists.
    QVERIFY(t.value("currentGame").isNull());
    QVERIFY(QDateTime::fromString(t.value("createdAt").toString(), Qt::ISODateWithMs).isValid());
    // the list and the single table carry the same document
    const QJsonArray list =
        s.request("GET", "/api/tables", {}, ali.token).json.value("tables").toArray();
    QCOMPARE(list.size(), 1);
    // Compares the whole object, so a field that only one of the routes adds, drops or formats
    // differently fails the test.
    QCOMPARE(list[0].toObject(), t);
    QCOMPARE(table_of(s.request("GET", "/api/tables/" + id_of(t), {}, ali.token)), t);
    // the next table gets the next name
    const Account veli = s.sign_up(QStringLiteral("veli"));
    // An empty body is accepted, so the rules and the capacity have defaults. A second account is
    // needed because ali already sits at a table and would be refused.
    QCOMPARE(table_of(s.request("POST", "/api/tables", {}, veli.token)).value("name").toString(),
             QStringLiteral("Masa 2"));
}

// Rows with an expected text pin the exact wording; those with an empty one leave it open. Wrong
// types and impossible values answer 400, while a request that is well formed but does not fit the
// account's state answers 409.
void TestServerTables::create_table_refusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // empty: any text
    const QString field = QStringLiteral("Geçersiz alan: %1");
    // Capacities 1 and 5 lie just outside the accepted sizes of 2 to 4.
    QTest::newRow("capacity 1") << QJsonObject{{"capacity", 1}} << 400 << field.arg("capacity");
    QTest::newRow("capacity 5") << QJsonObject{{"capacity", 5}} << 400 << field.arg("capacity");
    // A number sent as text is not converted, even when the text would be a valid capacity.
    QTest::newRow("capacity text")
        << QJsonObject{{"capacity", "4"}} << 400 << field.arg("capacity");
    QTest::newRow("capacity fraction") << QJsonObject{{"capacity", 2.5}} << 400 << QString();
    QTest::newRow("setCount list")
        << QJsonObject{{"setCount", QJsonArray{9}}} << 400 << field.arg("setCount");
    QTest::newRow("arttirmali number") << QJsonObject{{"arttirmali", 1}} << 400 << QString();
    // Values out of range are refused with the range, never dealt by another value.
    const QString sets = QStringLiteral("Set sayısı 1 ile 20 arasında olmalı");
    const QString baraj = QStringLiteral("Baraj 1 ile 500 arasında olmalı");
    // 0 and 21 are the nearest values outside 1 to 20. The top value 20 itself is accepted in
    // game_plays_the_table_rules, so together they fix the upper edge from both sides.
    QTest::newRow("setCount 0") << QJsonObject{{"setCount", 0}} << 400 << sets;
    QTest::newRow("setCount 21") << QJsonObject{{"setCount", 21}} << 400 << sets;
    QTest::newRow("minBaraj 0") << QJsonObject{{"minBaraj", 0}} << 400 << baraj;
    QTest::newRow("minBaraj 501") << QJsonObject{{"minBaraj", 501}} << 400 << baraj;
    QTest::newRow("minBaraj 1000") << QJsonObject{{"minBaraj", 1000}} << 400 << baraj;
    QTest::newRow("minMoveTime 4")
        << QJsonObject{{"minMoveTime", 4}} << 400
        << QStringLiteral("Hamle süresi 5 ile 600 saniye arasında olmalı");
    QTest::newRow("entry chips negative")
        << QJsonObject{{"entryChips", -5}} << 400
        << QStringLiteral("Giriş ücreti 0 ile 1000000000 çip arasında olmalı");
    // 5000 is within the allowed 0 to 1000000000, so the range check passes. The refusal comes
    // from comparing it with the chips the new account owns, hence 409 and not 400.
    QTest::newRow("entry chips above own") << QJsonObject{{"entryChips", 5000}} << 409 << QString();
}

void TestServerTables::create_table_refusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Reply r = s.request("POST", QStringLiteral("/api/tables"), body, ali.token);
    QCOMPARE(r.status, status);
    QVERIFY(!r.error().isEmpty());
    // An empty expected text skips only the exact comparison; the check above still demands that
    // some message is sent.
    if (!error.isEmpty()) QCOMPARE(r.error(), error);
    // A refusal must leave nothing behind. The list has to be empty after the failed request,
    // which would not hold if the table were opened before its rules were checked.
    QCOMPARE(s.request("GET", "/api/tables", {}, ali.token).json.value("tables").toArray().size(),
             0);
}

// The game is dealt by the table's rules, the highest of each range included.
void TestServerTables::game_plays_the_table_rules() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    // Sets the highest accepted set count, baraj and move time at once, so a limit in the engine
    // lower than the one at table creation would show up in the dealt game.
    const Reply made = s.request("POST", QStringLiteral("/api/tables"),
                                 {{"setCount", 20},
                                  {"minBaraj", 500},
                                  {"minMoveTime", 600},
                                  {"arttirmali", false},
                                  {"capacity", 2}},
                                 ali.token);
    QCOMPARE(made.status, 200);
    // Seats veli on the last free seat, which starts the game, and gives back the id of that game.
    const QString game = s.fill_table(id_of(table_of(made)), veli);
    const QJsonObject rules = s.request("GET", "/api/games/" + game, {}, ali.token)
                                  .json.value("game")
                                  .toObject()
                                  .value("engineState")
                                  .toObject()
                                  .value("rules")
                                  .toObject();
    // The engine state uses other names than the request: minBaraj 500 arrives as baraj,
    // minMoveTime 600 as moveSecs and arttirmali as kdv. Comparing the whole object also catches
    // extra keys. The outer parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    QCOMPARE(rules,
             (QJsonObject{{"setCount", 20}, {"baraj", 500}, {"kdv", false}, {"moveSecs", 600}}));
}

void TestServerTables::open_table_limit() {
    TestServer s;
    QVERIFY(s.start());
    const Account admin = s.sign_up_admin();
    // The admin takes no seat, so with a limit of 1 the first table opened below uses up the whole
    // allowance.
    QCOMPARE(s.request("PUT", "/api/admin/settings", {{"maxOpenTables", 1}}, admin.token).status,
             200);
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    QVERIFY(!s.create_table(ali).isEmpty());
    // already seated: the client reacts to exactly this wording
    const Reply again = s.request("POST", "/api/tables", {}, ali.token);
    // At this point ali fails on two counts: already seated, and the limit is reached. Both answer
    // 409, so only the text tells them apart, and being seated must win.
    QCOMPARE(again.status, 409);
    QVERIFY(again.error().contains(QStringLiteral("zaten bir masada")));
    const Reply limited = s.request("POST", "/api/tables", {}, veli.token);
    QCOMPARE(limited.status, 409);
    // veli sits nowhere, so only the limit can refuse. The text must not contain the seated
    // wording in any letter case, or the client would react as if veli had a table.
    QVERIFY(!limited.error().contains(QStringLiteral("zaten bir masada"), Qt::CaseInsensitive));
    const Reply settings = s.request("GET", "/api/admin/settings", {}, admin.token);
    QCOMPARE(settings.json.value("maxOpenTables").toInt(), 1);
    // Still 1 after two refused attempts: a refused request does not count as an open table.
    QCOMPARE(settings.json.value("openCount").toInt(), 1);
}

// However many tables are open, the lobby lists at most a hundred, those a person may still
// sit at first, and says how many are open; a person whose own table falls outside them
// finds it at the head of the list.
void TestServerTables::lobby_list_is_bounded() {
    TestServer s;
    QVERIFY(s.start());
    const Account admin = s.sign_up_admin();
    // Three more than the list holds. Once one table is playing, 102 are waiting, so waiting
    // tables alone fill the 100 places and the playing one has to fall outside.
    constexpr int open = 103;
    // The limit is raised to exactly the number of tables made below; a lower one would refuse the
    // last of them.
    QCOMPARE(s.request("PUT", "/api/admin/settings", {{"maxOpenTables", open}}, admin.token).status,
             200);
    std::vector<Account> creators;
    std::vector<QString> ids;
    for (int i = 0; i < open; ++i) {
        // A person can sit at one table at a time, so 103 open tables need 103 accounts.
        creators.push_back(s.sign_up(QStringLiteral("kurucu%1").arg(i)));
        // With two seats, a single bot is enough to fill a table and start its game, which the
        // step after the loop uses.
        ids.push_back(s.create_table(creators.back(), 2));
        QVERIFY(!ids.back().isEmpty());
    }
    // The oldest table's game runs (a bot fills it): it is listed after every table still
    // waiting.
    const QString playing = ids.front();
    const Reply filled =
        s.request("POST", "/api/tables/" + playing + "/ai", {}, creators.front().token);
    QCOMPARE(table_of(filled).value("status").toString(), QStringLiteral("playing"));
    // Gives the ids in the order the server sent them, together with the total it reports. The
    // order matters, because the checks below compare positions.
    const auto listed = [&](const Account& who) {
        const Reply r = s.request("GET", "/api/tables", {}, who.token);
        std::vector<QString> out;
        for (const QJsonValue& t : r.json.value("tables").toArray())
            out.push_back(id_of(t.toObject()));
        return std::pair{out, r.json.value("total").toInt()};
    };
    // Has no table, so this list shows the plain order with nothing moved to its head.
    const Account nobody = s.sign_up(QStringLiteral("gezgin"));
    const auto [seen, total] = listed(nobody);
    QCOMPARE(total, open);
    QCOMPARE(int(seen.size()), 100);
    QVERIFY(std::find(seen.begin(), seen.end(), playing) == seen.end());
    const auto [own, own_total] = listed(creators.front());
    QCOMPARE(own_total, open);
    QCOMPARE(int(own.size()), 100);
    QCOMPARE(own.front(), playing);
    // The person's own table takes one place and pushes out the last, so the list stays at 100:
    // entries 1 to 99 here must equal entries 0 to 98 of the plain list, in the same order.
    QCOMPARE(std::vector<QString>(own.begin() + 1, own.end()),
             std::vector<QString>(seen.begin(), seen.end() - 1));
}

void TestServerTables::mine_and_get() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Reply none = s.request("GET", "/api/tables/mine", {}, ali.token);
    QCOMPARE(none.status, 200);
    // Having no table is a normal answer, status 200 with an explicit null, and not a 404.
    QVERIFY(none.json.contains("table") && none.json.value("table").isNull());
    const QString id = s.create_table(ali);
    QCOMPARE(id_of(table_of(s.request("GET", "/api/tables/mine", {}, ali.token))), id);
    // An id of 24 hexadecimal digits that belongs to no table.
    QCOMPARE(s.request("GET", "/api/tables/0123456789abcdef01234567", {}, ali.token).status, 404);
    // Percent-encoded dots and slashes where the id belongs get the same 404 as an unknown id.
    QCOMPARE(s.request("GET", "/api/tables/..%2F..%2Fetc", {}, ali.token).status, 404);
}

void TestServerTables::join_fills_and_starts_the_game() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    // Two seats, so the join below takes the last one and must start the game with no separate
    // start request.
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
        // The game is found from the token alone, without its id, and must be the same one for
        // both players.
        const QJsonObject g = game_of(s.request("GET", "/api/games/mine/active", {}, a.token));
        QCOMPARE(id_of(g), game);
        QCOMPARE(g.value("table").toString(), id);
        QCOMPARE(g.value("status").toString(), QStringLiteral("playing"));
        QVERIFY(g.contains("engineState"));
    }
    // can is signed in but plays nowhere, so no game may be returned, although one is running on
    // the server.
    QVERIFY(game_of(s.request("GET", "/api/games/mine/active", {}, can.token)).isEmpty());
    const Reply full = s.request("POST", "/api/tables/" + id + "/join", {}, can.token);
    // can sits at no other table, so the refusal comes from this table being full and playing.
    QCOMPARE(full.status, 409);
    // sitting at a playing table counts as sitting at a table
    const Reply busy = s.request("POST", "/api/tables", {}, veli.token);
    QVERIFY(busy.error().contains(QStringLiteral("zaten bir masada")));
}

void TestServerTables::leave_cancels_when_the_last_person_goes() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const QString id = s.create_table(ali);
    // Seat 2 is taken while seat 1 is still empty: bots need not fill the seats in order.
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/ai", {{"seatIndex", 2}}, ali.token).status,
             200);
    const Reply left = s.request("POST", "/api/tables/" + id + "/leave", {}, ali.token);
    QCOMPARE(left.status, 200);
    // The bot still sits there, but only persons keep a waiting table open. The reply to the leave
    // carries the closed table, so the client learns the outcome without asking again.
    QCOMPARE(table_of(left).value("status").toString(), QStringLiteral("cancelled"));
    QVERIFY(
        s.request("GET", "/api/tables", {}, ali.token).json.value("tables").toArray().isEmpty());
    QVERIFY(s.request("GET", "/api/tables/mine", {}, ali.token).json.value("table").isNull());
    // 409 and not 404: a cancelled table can still be found, it just takes nobody in. ali has left
    // it, so being seated elsewhere is not the reason.
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/join", {}, ali.token).status, 409);
}

void TestServerTables::leaving_creator_passes_the_table_on() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    // No capacity is named, and the default has more than two seats. The join below therefore does
    // not start a game, and the table is still waiting when its creator leaves.
    const QString id = s.create_table(ali);
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/join", {}, veli.token).status, 200);
    const QJsonObject t =
        table_of(s.request("POST", "/api/tables/" + id + "/leave", {}, ali.token));
    QCOMPARE(t.value("status").toString(), QStringLiteral("waiting"));
    QCOMPARE(t.value("creator").toObject().value("_id").toString(), veli.id);
    // The creator's role has to work and not only be shown: veli, who joined as a guest, can now
    // add a bot.
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/ai", {}, veli.token).status, 200);
}

void TestServerTables::ready_and_bots() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const QString id = s.create_table(ali, 3);
    const QJsonObject ready =
        table_of(s.request("POST", "/api/tables/" + id + "/ready", {{"ready", true}}, ali.token));
    QCOMPARE(ready.value("seats").toArray()[0].toObject().value("ready").toBool(), true);
    QCOMPARE(ready.value("status").toString(), QStringLiteral("waiting")); // alone is never ready
    // no seat named: the first empty one
    const QJsonObject bot = table_of(s.request("POST", "/api/tables/" + id + "/ai", {}, ali.token));
    const QJsonObject seat1 = bot.value("seats").toArray()[1].toObject();
    QCOMPARE(seat1.value("seatIndex").toInt(), 1);
    QCOMPARE(seat1.value("isAI").toBool(), true);
    QVERIFY(!seat1.value("aiName").toString().isEmpty());
    // A bot counts as ready, so with ali ready too the table becomes "ready". It does not start,
    // because one of its three seats is still empty.
    QCOMPARE(bot.value("status").toString(), QStringLiteral("ready"));
    const QJsonObject removed = table_of(
        s.request("POST", "/api/tables/" + id + "/ai/remove", {{"seatIndex", 1}}, ali.token));
    // The seat leaves the array altogether instead of staying as an empty entry.
    QCOMPARE(removed.value("seats").toArray().size(), 1);
    // filling the last seat with bots starts the game
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/ai", {{"seatIndex", 2}}, ali.token).status,
             200);
    // JSON has a single number type, so 1.0 names seat 1 like the integer does. Seat 2 was filled
    // first; this one is the last free seat and so starts the game.
    const QJsonObject full =
        table_of(s.request("POST", "/api/tables/" + id + "/ai", {{"seatIndex", 1.0}}, ali.token));
    QCOMPARE(full.value("status").toString(), QStringLiteral("playing"));
    const QJsonObject g = game_of(s.request("GET", "/api/games/mine/active", {}, ali.token));
    // a three-seat table plays a game of four: the empty seat is a bot's
    QCOMPARE(g.value("players").toArray().size(), 4);
    QCOMPARE(g.value("players").toArray()[2].toObject().value("isAI").toBool(), true);
    QCOMPARE(g.value("players").toArray()[3].toObject().value("isAI").toBool(), true);
}

// The rows assume the table bot_refusals makes: two seats, ali on seat 0 and seat 1 empty. A seat
// value that cannot be right answers 400; a seat that exists but is in the wrong state for the
// request answers 409.
void TestServerTables::bot_refusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("seat taken by a person") << "/ai" << QJsonObject{{"seatIndex", 0}} << 409;
    // Seats count from 0, so a table for two has seats 0 and 1, and 2 is the first one past the
    // end.
    QTest::newRow("seat past capacity") << "/ai" << QJsonObject{{"seatIndex", 2}} << 400;
    QTest::newRow("seat negative") << "/ai" << QJsonObject{{"seatIndex", -1}} << 400;
    QTest::newRow("seat text") << "/ai" << QJsonObject{{"seatIndex", "1"}} << 400;
    QTest::newRow("remove a person") << "/ai/remove" << QJsonObject{{"seatIndex", 0}} << 409;
    QTest::newRow("remove an empty seat") << "/ai/remove" << QJsonObject{{"seatIndex", 1}} << 409;
    // Unlike adding a bot, which picks the first empty seat when none is named, removing one has
    // no default.
    QTest::newRow("remove without seat") << "/ai/remove" << QJsonObject{} << 400;
    QTest::newRow("ready not bool") << "/ready" << QJsonObject{{"ready", "yes"}} << 400;
}

void TestServerTables::bot_refusals() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const QString id = s.create_table(ali, 2);
    // The row's path goes directly after the table id, so it has to begin with a slash.
    const Reply r = s.request("POST", "/api/tables/" + id + path, body, ali.token);
    QCOMPARE(r.status, status);
    QVERIFY(!r.error().isEmpty());
}

void TestServerTables::start_game_and_game_endpoints() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const QString id = s.create_table(ali);
    QCOMPARE(s.request("POST", "/api/games/table/" + id + "/start", {}, ali.token).status,
             409); // alone
    // The default table has room left after this join, so the game waits for the explicit start
    // request.
    QCOMPARE(s.request("POST", "/api/tables/" + id + "/join", {}, veli.token).status, 200);
    // Nobody has marked themselves ready: two persons at the table are enough for an explicit
    // start.
    const Reply started = s.request("POST", "/api/games/table/" + id + "/start", {}, ali.token);
    QCOMPARE(started.status, 200);
    const QJsonObject g = game_of(started);
    QVERIFY(ids_like(id_of(g)));
    QVERIFY(g.value("engineState").isObject());
    QCOMPARE(g.value("players").toArray().size(), 4); // the empty seats are bots'
    // Players stand in seat order, so index 1 is veli, who took the second seat.
    QCOMPARE(
        g.value("players").toArray()[1].toObject().value("user").toObject().value("_id").toString(),
        veli.id);
    // Starting again must not deal a second game in place of the running one; the next checks
    // confirm that the table still names the first.
    QCOMPARE(s.request("POST", "/api/games/table/" + id + "/start", {}, ali.token).status,
             409); // running
    const QJsonObject t = table_of(s.request("GET", "/api/tables/" + id, {}, veli.token));
    QCOMPARE(t.value("currentGame").toString(), id_of(g));
    QCOMPARE(t.value("status").toString(), QStringLiteral("playing"));
    const Reply got = s.request("GET", "/api/games/" + id_of(g), {}, veli.token);
    QCOMPARE(got.status, 200);
    QCOMPARE(id_of(game_of(got)), id_of(g));
    QCOMPARE(s.request("GET", "/api/games/0123456789abcdef01234567", {}, veli.token).status, 404);
}

// The rows for ali are refused for what the request contains, with 400. The row for veli is a
// well-formed move at the wrong time, with 409.
void TestServerTables::move_envelope_refusals_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("no action") << "ali" << QJsonObject{} << 400;
    QTest::newRow("action a number") << "ali" << QJsonObject{{"action", 3}} << 400;
    QTest::newRow("payload a list")
        << "ali" << QJsonObject{{"action", "DKAL"}, {"payload", QJsonArray{}}} << 400;
    QTest::newRow("unknown action") << "ali" << QJsonObject{{"action", "HILE"}} << 400;
    // Relies on the second seat not having the first turn of a new game. Action and payload are in
    // order here, so only the turn can cause the refusal.
    QTest::newRow("not on turn") << "veli"
                                 << QJsonObject{{"action", "DKAL"}, {"payload", QJsonObject{}}}
                                 << 409;
}

void TestServerTables::move_envelope_refusals() {
    QFETCH(QString, who);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const QString id = s.create_table(ali, 2);
    const QString game = s.fill_table(id, veli);
    // The game is freshly dealt and no move has been made, so whose turn it is depends on the deal
    // alone.
    const Reply r = s.request("POST", "/api/games/" + game + "/move", body,
                              who == u"ali" ? ali.token : veli.token);
    QCOMPARE(r.status, status);
    QVERIFY(!r.error().isEmpty());
}

void TestServerTables::surrender_hands_the_seat_to_a_bot() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const QString id = s.create_table(ali, 2);
    const QString game = s.fill_table(id, veli);
    QCOMPARE(s.request("POST", "/api/games/" + game + "/surrender", {}, veli.token).status, 200);
    QVERIFY(s.request("GET", "/api/games/mine/active", {}, veli.token).json.value("game").isNull());
    QVERIFY(s.request("GET", "/api/tables/mine", {}, veli.token).json.value("table").isNull());
    // The game is still running, so it is neither missing nor over; veli is simply no longer one
    // of its players, hence 403.
    QCOMPARE(s.request("POST", "/api/games/" + game + "/surrender", {}, veli.token).status, 403);
    const QJsonObject t = table_of(s.request("GET", "/api/tables/" + id, {}, ali.token));
    QCOMPARE(t.value("status").toString(), QStringLiteral("playing"));
    // The seat keeps its place in the array and changes hands, so ali plays on against a bot.
    QCOMPARE(t.value("seats").toArray()[1].toObject().value("isAI").toBool(), true);
    // veli is free to open a table again
    QVERIFY(!s.create_table(veli).isEmpty());
    // the last person leaving ends the game and closes the table
    QCOMPARE(s.request("POST", "/api/games/" + game + "/surrender", {}, ali.token).status, 200);
    // Ends as "finished" because its game had begun; a table that the last person leaves while it
    // is still waiting ends as "cancelled".
    QCOMPARE(
        table_of(s.request("GET", "/api/tables/" + id, {}, ali.token)).value("status").toString(),
        QStringLiteral("finished"));
}

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file:
// without it the class's meta-object code would be missing at link time.
VORTA_SERVER_TEST_MAIN(TestServerTables)
#include "test_server_tables.moc"
