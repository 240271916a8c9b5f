// Private tables: kept out of the lobby's list and its pushes, seen and joined by their code
// alone, the code free again once its table has closed, and guessing codes held back.

#include "server/common/texts.h"
#include "server/services/lobby.h"
#include "server_fixture.h"
#include "server_test_main.h"

#include <QJsonArray>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

QString create_private(TestServer& s, const Account& a, int capacity = 4) {
    return id_of(table_of(
        s.request("POST", "/api/tables", {{"capacity", capacity}, {"private", true}}, a.token)));
}

QString code_of(TestServer& s, const QString& table_id, const Account& seated) {
    return table_of(s.request("GET", "/api/tables/" + table_id, {}, seated.token))
        .value("code")
        .toString();
}

Reply join_by_code(TestServer& s, const QString& code, const Account& a) {
    return s.request("POST", "/api/tables/code/join", {{"code", code}}, a.token);
}

} // namespace

class TestServerPrivateTables : public QObject {
    Q_OBJECT
private slots:
    void private_table_has_a_code_of_unmistakable_letters();
    void joined_by_its_code_only();
    void wrong_and_closed_codes_get_one_answer_data();
    void wrong_and_closed_codes_get_one_answer();
    void codes_stay_out_of_the_list_and_its_pushes();
    void guessing_codes_is_held_back();
};

void TestServerPrivateTables::private_table_has_a_code_of_unmistakable_letters() {
    TestServer s;
    QVERIFY(s.start());
    QSet<QString> codes;
    for (int i = 0; i < 12; ++i) {
        const Account a = s.sign_up(QStringLiteral("kisi%1").arg(i));
        const Reply r =
            s.request("POST", "/api/tables", {{"capacity", 2}, {"private", true}}, a.token);
        QCOMPARE(r.status, 200);
        QCOMPARE(table_of(r).value("private").toBool(), true);
        const QString code = table_of(r).value("code").toString();
        QCOMPARE(code.size(), Lobby::code_length);
        for (const QChar c : code)
            QVERIFY2(QByteArray(Lobby::code_alphabet).contains(char(c.unicode())),
                     qPrintable(code));
        codes.insert(code);
    }
    QCOMPARE(codes.size(), 12);
    for (const char* look_alike : {"0", "O", "1", "I", "L"})
        QVERIFY(!QByteArray(Lobby::code_alphabet).contains(look_alike));
    // a public table has none
    const Account pub = s.sign_up(QStringLiteral("acik"));
    const QJsonObject t = table_of(s.request("POST", "/api/tables", {}, pub.token));
    QCOMPARE(t.value("private").toBool(true), false);
    QVERIFY(!t.contains("code"));
}

void TestServerPrivateTables::joined_by_its_code_only() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account can = s.sign_up(QStringLiteral("can"));
    const QString table = create_private(s, ali, 3);
    const QString code = code_of(s, table, ali);
    // by its id it is not there for anyone outside, over HTTP or the channel
    QCOMPARE(s.request("POST", "/api/tables/" + table + "/join", {}, veli.token).status, 404);
    QCOMPARE(s.request("GET", "/api/tables/" + table, {}, veli.token).status, 404);
    auto outside = peer_of(s, veli);
    QVERIFY(outside);
    const auto ack = outside->emit_with_ack("table:join", {{"tableId", table}});
    QVERIFY(ack && ack->contains("error"));
    QVERIFY(outside->sync());
    QCOMPARE(outside->count("table:state"), 0);
    // typed by hand: small letters and blanks around it do not matter
    const Reply joined = join_by_code(s, "  " + code.toLower() + " ", veli);
    QCOMPARE(joined.status, 200);
    QCOMPARE(id_of(table_of(joined)), table);
    QCOMPARE(table_of(joined).value("seats").toArray().size(), 2);
    // seated, the table is there by its id too; joining again changes nothing
    QCOMPARE(s.request("GET", "/api/tables/" + table, {}, veli.token).status, 200);
    QVERIFY(outside->emit_with_ack("table:join", {{"tableId", table}}));
    QVERIFY(outside->wait_event("table:state"));
    QCOMPARE(join_by_code(s, code, veli).status, 200);
    // the last seat taken by the code starts the game as any join does
    const Reply last = join_by_code(s, code, can);
    QCOMPARE(last.status, 200);
    QCOMPARE(table_of(last).value("status").toString(), QStringLiteral("playing"));
    QVERIFY(!table_of(last).value("currentGame").toString().isEmpty());
}

void TestServerPrivateTables::wrong_and_closed_codes_get_one_answer_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("never given") << "never";
    QTest::newRow("its table cancelled") << "cancelled";
    QTest::newRow("of a public table's id") << "public";
    QTest::newRow("empty") << "empty";
}

void TestServerPrivateTables::wrong_and_closed_codes_get_one_answer() {
    QFETCH(QString, which);
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    QString code;
    if (which == u"never") {
        const QString open = create_private(s, ali);
        code = code_of(s, open, ali) == u"ZZZZZZ" ? QStringLiteral("YYYYYY")
                                                  : QStringLiteral("ZZZZZZ");
    } else if (which == u"cancelled") {
        const QString closed = create_private(s, ali);
        code = code_of(s, closed, ali);
        QCOMPARE(s.request("POST", "/api/tables/" + closed + "/leave", {}, ali.token).status, 200);
    } else if (which == u"public") {
        code = s.create_table(ali);
    }
    const Reply r = join_by_code(s, code, veli);
    QCOMPARE(r.status, 404);
    QCOMPARE(r.error(), QString::fromUtf8(texts::code_not_found));
    QVERIFY(!r.json.contains("table"));
}

void TestServerPrivateTables::codes_stay_out_of_the_list_and_its_pushes() {
    TestServer s;
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const Account ece = s.sign_up(QStringLiteral("ece"));
    auto in_lobby = peer_of(s, ece);
    QVERIFY(in_lobby);
    QVERIFY(in_lobby->emit_with_ack("lobby:join"));
    const QString hidden = create_private(s, ali);
    const QString code = code_of(s, hidden, ali);
    QCOMPARE(join_by_code(s, code, veli).status, 200);
    QCOMPARE(s.request("POST", "/api/tables/" + hidden + "/ai", {}, ali.token).status, 200);
    // a public table's change wakes the lobby: every push before it has arrived by then
    const QString shown = s.create_table(ece);
    QVERIFY(in_lobby->wait_event("lobby:update"));
    QVERIFY(in_lobby->sync());
    for (const QString& frame : std::as_const(in_lobby->frames)) {
        QVERIFY2(!frame.contains(code), qPrintable(frame));
        QVERIFY2(!frame.contains(hidden), qPrintable(frame));
    }
    // the list, for someone outside, holds the public table only and says nothing of the other
    const Reply list = s.request("GET", "/api/tables", {}, ece.token);
    const QJsonArray tables = list.json.value("tables").toArray();
    QCOMPARE(tables.size(), 1);
    QCOMPARE(id_of(tables[0].toObject()), shown);
    QVERIFY(!list.raw.contains(code.toUtf8()));
    QVERIFY(!list.raw.contains(hidden.toUtf8()));
    // a person seated there finds it at the list's head, as with any own table
    const QJsonArray own = s.request("GET", "/api/tables", {}, veli.token).json["tables"].toArray();
    QCOMPARE(id_of(own[0].toObject()), hidden);
}

void TestServerPrivateTables::guessing_codes_is_held_back() {
    TestServer s([](ServerConfig& c) {
        c.limits.logins_per_account = 3;
        c.limits.logins_per_address = 100;
    });
    QVERIFY(s.start());
    const Account ali = s.sign_up(QStringLiteral("ali"));
    const Account veli = s.sign_up(QStringLiteral("veli"));
    const QString code = code_of(s, create_private(s, ali), ali);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(join_by_code(s, QStringLiteral("ZZZZZ%1").arg(i + 2), veli).status, 404);
    // spent: even the right code waits now, and another account's budget is its own
    const Reply held = join_by_code(s, code, veli);
    QCOMPARE(held.status, 429);
    QCOMPARE(held.error(), QString::fromUtf8(texts::too_many_tries));
    const Account can = s.sign_up(QStringLiteral("can"));
    QCOMPARE(join_by_code(s, code, can).status, 200);
}

VORTA_SERVER_TEST_MAIN(TestServerPrivateTables)
#include "test_server_private_tables.moc"
