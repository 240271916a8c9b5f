// Accounts end to end on loopback: sign-up, login by name or e-mail, and one sign-in per user.

#include "server/common/texts.h"
#include "server_fixture.h"
#include "server_test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

// Signs accounts up and in over requests and checks the status and JSON that come back, then what
// the server remembers of them. Each test starts a server of its own, so no account or token
// carries over from one to the next. A method ending in _data only fills a table; Qt Test then
// runs the method of the same name once per row, with a fresh server every time. Three tests go
// behind the requests: one reads the stored bytes, one drives the server's clock, one changes the
// store between a stop and a start.
class TestServerAccounts : public QObject {
    Q_OBJECT
private slots:
    void health_answers();
    void sign_up_answers_token_and_user();
    void sign_up_refusals_data();
    void sign_up_refusals();
    void log_in_by_name_or_email_data();
    void log_in_by_name_or_email();
    void second_log_in_ends_the_first_token();
    void secrets_never_reach_the_store();
    void sign_in_in_use_lasts_an_idle_one_ends();
    void own_record_refusals_data();
    void own_record_refusals();
    void own_record_shows_a_grant_made_while_stopped();
};

void TestServerAccounts::health_answers() {
    TestServer s;
    QVERIFY(s.start());
    const Reply r = s.request("GET", QStringLiteral("/health"));
    QCOMPARE(r.status, 200);
    QVERIFY(!r.json.contains(QStringLiteral("error")));
}

// The request mixes cases and letters outside ASCII to show what is normalised: the name comes
// back as typed, the e-mail in lower case.
void TestServerAccounts::sign_up_answers_token_and_user() {
    TestServer s;
    QVERIFY(s.start());
    const Reply r = s.request(
        "POST", QStringLiteral("/api/auth/signup"),
        {{"username", "Ayşe"}, {"email", "Ayse@Example.com"}, {"password", "gizli şifre"}});
    QCOMPARE(r.status, 200);
    const QString token = r.json.value("token").toString();
    // At six bits a character, as in unpadded base64, 256 bits need 256 / 6 = 42.7, so 43
    // characters.
    QVERIFY(token.size() >= 43); // 256 bits
    const QJsonObject user = r.json.value("user").toObject();
    QVERIFY(ids_like(user.value("id").toString()));
    QCOMPARE(user.value("username").toString(), QStringLiteral("Ayşe"));
    QCOMPARE(user.value("email").toString(), QStringLiteral("ayse@example.com"));
    // The default of true makes a missing or non-boolean field fail here; with the usual default
    // of false it would pass unnoticed.
    QCOMPARE(user.value("isAdmin").toBool(true), false);
    QCOMPARE(user.value("chips").toInt(), 1000);
    // the token signs in at once
    QCOMPARE(s.request("GET", QStringLiteral("/api/tables"), {}, token).status, 200);
}

// A 400 stands for a body refused for its form, a 409 for a clash with the account "ali" that the
// test signs up before it sends the row.
void TestServerAccounts::sign_up_refusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    // An undefined argument leaves its key out of the body, so a row can tell a missing field from
    // one of the wrong type.
    const auto body = [](QJsonValue name, QJsonValue email, QJsonValue password) {
        QJsonObject o;
        if (!name.isUndefined()) o["username"] = name;
        if (!email.isUndefined()) o["email"] = email;
        if (!password.isUndefined()) o["password"] = password;
        return o;
    };
    const QJsonValue none(QJsonValue::Undefined);
    // Two letters are refused while "ali", with three, signs up in the test below, so three is the
    // shortest name.
    QTest::newRow("name too short") << body("ab", "a@b.co", "parola1") << 400;
    QTest::newRow("name with blank") << body("ali veli", "a@b.co", "parola1") << 400;
    QTest::newRow("name too long") << body(QString(25, 'x'), "a@b.co", "parola1") << 400;
    QTest::newRow("email without at") << body("veli", "veli.example.com", "parola1") << 400;
    QTest::newRow("email without domain dot") << body("veli", "veli@example", "parola1") << 400;
    QTest::newRow("password too short") << body("veli", "v@b.co", "12345") << 400;
    QTest::newRow("name taken, other case") << body("ALI", "x@b.co", "parola1") << 409;
    QTest::newRow("email taken, other case") << body("veli", "ALI@example.com", "parola1") << 409;
    // Log-in takes a name or an e-mail in one field, so a name shaped like somebody's address
    // would be ambiguous. It answers 400 and not 409: the form is at fault, whether or not the
    // address is taken.
    QTest::newRow("name is a taken email") << body("ali@example.com", "z@b.co", "parola1") << 400;
    QTest::newRow("name missing") << body(none, "a@b.co", "parola1") << 400;
    QTest::newRow("name a number") << body(5, "a@b.co", "parola1") << 400;
    QTest::newRow("password an object") << body("veli", "a@b.co", QJsonObject{}) << 400;
}

void TestServerAccounts::sign_up_refusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    TestServer s;
    QVERIFY(s.start());
    // The two "taken" rows need this account to exist; checking its token keeps a failed sign-up
    // from being mistaken for a wrong status later.
    QVERIFY(!s.sign_up(QStringLiteral("ali")).token.isEmpty());
    const Reply r = s.request("POST", QStringLiteral("/api/auth/signup"), body);
    QCOMPARE(r.status, status);
    QVERIFY(!r.error().isEmpty());
    QVERIFY(!r.json.contains("token"));
}

// Names and e-mails match whatever the case of their ASCII letters, passwords only exactly. An
// unknown user and a wrong password share the status 401.
void TestServerAccounts::log_in_by_name_or_email_data() {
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
    // A leading blank counts as part of the password; were the field trimmed, this row would log
    // in with 200.
    QTest::newRow("password with blank kept") << "ali"
                                              << " parola123" << 401;
    QTest::newRow("unknown user") << "veli"
                                  << "parola123" << 401;
}

void TestServerAccounts::log_in_by_name_or_email() {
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
        QCOMPARE(r.json.value("user").toObject().value("id").toString(), ali.id);
        // A log-in issues a new token and does not hand back the one from sign-up, though both
        // belong to the same id.
        QVERIFY(r.json.value("token").toString() != ali.token);
    } else {
        QVERIFY(!r.error().isEmpty());
    }
}

void TestServerAccounts::second_log_in_ends_the_first_token() {
    TestServer s;
    QVERIFY(s.start());
    const Account first = s.sign_up(QStringLiteral("ali"));
    const Account second = s.log_in(QStringLiteral("ali"));
    QVERIFY(!second.token.isEmpty());
    // The same request is sent with both tokens, so the token alone explains the 401 here and the
    // 200 below.
    const Reply old = s.request("GET", QStringLiteral("/api/tables"), {}, first.token);
    QCOMPARE(old.status, 401);
    QVERIFY(!old.error().isEmpty());
    QCOMPARE(s.request("GET", QStringLiteral("/api/tables"), {}, second.token).status, 200);
}

// The store keeps an argon2id hash of the password and a hash of the token, never either one
// itself: a copied data folder signs nobody in.
void TestServerAccounts::secrets_never_reach_the_store() {
    TestServer s;
    QVERIFY(s.start());
    // Held as UTF-8 bytes, the form searched for in the store below; the request turns the same
    // bytes into a QString.
    const QByteArray password = "çok-gizli-parola-42";
    const Reply r = s.request("POST", "/api/auth/signup",
                              {{"username", "ali"},
                               {"email", "ali@example.com"},
                               {"password", QString::fromUtf8(password)}});
    QCOMPARE(r.status, 200);
    const QByteArray token = r.json.value("token").toString().toUtf8();
    // Logging in again yields a second token, so the search covers the replaced token as well as
    // the one in force.
    const Reply again =
        s.request("POST", "/api/auth/login",
                  {{"emailOrUsername", "ali"}, {"password", QString::fromUtf8(password)}});
    QCOMPARE(again.status, 200);
    const QByteArray latest = again.json.value("token").toString().toUtf8();
    s.stop(); // the WAL is folded into the main file
    const QByteArray stored = stored_bytes(s.store());
    // This must be found first: it shows that the bytes read really hold the account, without
    // which the three absences below would also pass on an empty read.
    QVERIFY(stored.contains("$argon2id$"));
    QVERIFY(!stored.contains(password));
    QVERIFY(!stored.contains(token));
    QVERIFY(!stored.contains(latest));
}

void TestServerAccounts::sign_in_in_use_lasts_an_idle_one_ends() {
    // The server's clock reads this variable by reference, so adding to it moves the server's time
    // without waiting. It is declared before the server and therefore outlives it.
    qint64 now = 1'800'000'000'000;
    constexpr qint64 day = 24LL * 60 * 60 * 1000;
    TestServer s([&](ServerConfig& c) { c.clock = [&] { return now; }; });
    QVERIFY(s.start());
    const Account used = s.sign_up(QStringLiteral("ali"));
    const Account idle = s.sign_up(QStringLiteral("veli"));
    // ali asks something every three weeks, veli never again
    for (int i = 0; i < 3; ++i) {
        // Three steps of 21 days make 63. The used sign-in is never idle for more than 21 days,
        // the other for all 63, so the limit lies between the two and each use starts the count
        // anew.
        now += 21 * day;
        QCOMPARE(s.request("GET", "/api/tables", {}, used.token).status, 200);
    }
    const Reply gone = s.request("GET", "/api/tables", {}, idle.token);
    QCOMPARE(gone.status, 401);
    QCOMPARE(gone.error(), QString::fromUtf8(texts::session_invalid));
    // what lasted in memory lasts a restart too: the store heard of the uses
    QVERIFY(s.restart());
    // If the store knew only the time of sign-up, this token would look 63 days idle after the
    // restart and be refused.
    QCOMPARE(s.request("GET", "/api/tables", {}, used.token).status, 200);
    QCOMPARE(s.request("GET", "/api/tables", {}, idle.token).status, 401);
}

void TestServerAccounts::own_record_refusals_data() {
    QTest::addColumn<QByteArray>("method");
    // The rows hold words in place of tokens, since real ones exist only once the test has signed
    // somebody up.
    QTest::addColumn<QString>("token"); // "own", "ended" or none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // A request without a token and one with an ended token share the status 401 but differ in
    // their text, which is why the rows carry the error too.
    QTest::newRow("no sign-in") << QByteArray("GET") << QString() << 401
                                << QString::fromUtf8(texts::not_signed_in);
    QTest::newRow("ended sign-in")
        << QByteArray("GET") << "ended" << 401 << QString::fromUtf8(texts::session_invalid);
    // Sent with a valid token, so the method is the only thing left to refuse.
    QTest::newRow("POST") << QByteArray("POST") << "own" << 405
                          << QString::fromUtf8(texts::wrong_method);
}

void TestServerAccounts::own_record_refusals() {
    QFETCH(QByteArray, method);
    QFETCH(QString, token);
    QFETCH(int, status);
    QFETCH(QString, error);
    TestServer s;
    QVERIFY(s.start());
    const Account ended = s.sign_up(QStringLiteral("ali"));
    // Logging in again ends the token from sign-up, which gives the "ended" row its token without
    // moving a clock.
    const Account own = s.log_in(QStringLiteral("ali"));
    const QString sent = token == u"own" ? own.token : token == u"ended" ? ended.token : QString();
    const Reply r = s.request(method, QStringLiteral("/api/auth/me"), {}, sent);
    QCOMPARE(r.status, status);
    QCOMPARE(r.error(), error);
}

// --grant-admin works on the store of a stopped server; the sign-in made before it goes on,
// and its record says administrator from the next start on.
void TestServerAccounts::own_record_shows_a_grant_made_while_stopped() {
    TestServer s;
    QVERIFY(s.start());
    const Reply signed_up =
        s.request("POST", QStringLiteral("/api/auth/signup"), sign_up_body("ali"));
    const Account ali = account_of(signed_up, QStringLiteral("ali"));
    const Reply before = s.request("GET", QStringLiteral("/api/auth/me"), {}, ali.token);
    QCOMPARE(before.status, 200);
    // The whole document is compared, so the record must equal the user that sign-up answered and
    // bring no further key beside "user".
    QCOMPARE(before.json, (QJsonObject{{"user", signed_up.json.value("user")}}));
    s.stop();
    QVERIFY(s.grant_admin_stopped(QStringLiteral("ali")));
    QVERIFY(s.start());
    // The token from before the stop is used on purpose: the new right must show without another
    // log-in.
    const QJsonObject user = s.request("GET", QStringLiteral("/api/auth/me"), {}, ali.token)
                                 .json.value("user")
                                 .toObject();
    QCOMPARE(user.value("id").toString(), ali.id);
    QCOMPARE(user.value("username").toString(), QStringLiteral("ali"));
    QCOMPARE(user.value("isAdmin").toBool(), true);
    // The flag in the record is not enough; an administrators' endpoint has to open for the same
    // token as well.
    QCOMPARE(s.request("GET", QStringLiteral("/api/admin/tables"), {}, ali.token).status, 200);
}

// A Q_OBJECT class defined in a .cpp file needs its moc output included after it, or its
// meta-object stays undefined at link time.
VORTA_SERVER_TEST_MAIN(TestServerAccounts)
#include "test_server_accounts.moc"
