// Where a password or a sign-in token may end up besides the account itself: nowhere. The
// real program is run as an operator runs it, taken through sign-up, logins right and wrong,
// the token on HTTP and on the channel, and requests it refuses; neither its log nor any
// answer it gives holds a secret it was sent. Where the program listens decides whether it
// warns that its clients' secrets would cross the network in the clear.

#include "program_fixture.h"
#include "server/server_options.h"
#include "server_test_main.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

// Passwords no other text of the program could hold by chance.
const QString password = QStringLiteral("Gizli-Parola-7e1c");
const QString wrong_password = QStringLiteral("Yanlis-Parola-93ab");
const QString short_password = QStringLiteral("K5x9q");

QJsonObject sign_up_with(const QString& name, const QString& secret) {
    return {
        {"username", name}, {"email", name + QStringLiteral("@example.com")}, {"password", secret}};
}

QJsonObject log_in_with(const QString& name, const QString& secret) {
    return {{"emailOrUsername", name}, {"password", secret}};
}

} // namespace

class TestServerSecrets : public QObject {
    Q_OBJECT
private slots:
    void no_secret_in_the_log_or_an_answer();
    void plain_listener_warning_data();
    void plain_listener_warning();
    void the_program_warns_of_a_plain_listener();
};

void TestServerSecrets::no_secret_in_the_log_or_an_answer() {
    ServerProgram p;
    QVERIFY(p.start());
    QStringList answers; // every refusal the program answered (a sign-in's answer is its token)
    auto keep = [&](const Reply& r) {
        if (r.status >= 400 || r.status == 0) answers << QString::fromUtf8(r.raw);
        return r;
    };
    auto raw = [&](const QByteArray& method, const QString& path, const QByteArray& body,
                   const QString& token) {
        QNetworkAccessManager net;
        return keep(http_request_raw(net, p.port(), method, path, body, token));
    };

    const Reply up = keep(p.request("POST", "/api/auth/signup", sign_up_with("ayse", password)));
    QCOMPARE(up.status, 200);
    const QString first_token = up.json.value("token").toString();
    // A second sign-in ends the first; both tokens are secrets all the same.
    const Reply in = keep(p.request("POST", "/api/auth/login", log_in_with("ayse", password)));
    QCOMPARE(in.status, 200);
    const QString token = in.json.value("token").toString();
    QVERIFY(!first_token.isEmpty() && !token.isEmpty() && token != first_token);

    // Refusals that are sent a secret.
    QCOMPARE(keep(p.request("POST", "/api/auth/login", log_in_with("ayse", wrong_password))).status,
             401);
    QCOMPARE(keep(p.request("POST", "/api/auth/login", log_in_with("nobody", password))).status,
             401);
    QCOMPARE(keep(p.request("POST", "/api/auth/signup", sign_up_with("ayse", password))).status,
             409);
    QCOMPARE(
        keep(p.request("POST", "/api/auth/signup", sign_up_with("kisa", short_password))).status,
        400);
    QCOMPARE(
        keep(p.request("POST", "/api/auth/signup", {{"username", "x"}, {"password", password}}))
            .status,
        400);
    const QByteArray cut_json =
        "{\"emailOrUsername\":\"ayse\",\"password\":\"" + password.toUtf8() + "\"";
    QCOMPARE(raw("POST", "/api/auth/login", cut_json, {}).status, 400);
    const QByteArray as_text = "emailOrUsername=ayse&password=" + password.toUtf8();
    QCOMPARE(raw("POST", "/api/auth/login", as_text, {}).status, 400);
    const QByteArray huge =
        "{\"password\":\"" + password.toUtf8() + QByteArray(70 * 1024, 'x') + "\"}";
    QCOMPARE(raw("POST", "/api/auth/login", huge, {}).status, 413);
    QCOMPARE(
        keep(p.request("POST", "/api/auth/login", {{"emailOrUsername", 7}, {"password", password}}))
            .status,
        400);

    // The token on HTTP: served, refused once the sign-in has ended, and sent where nothing is.
    QCOMPARE(keep(p.request("GET", "/api/tables", {}, token)).status, 200);
    QCOMPARE(keep(p.request("GET", "/api/tables", {}, first_token)).status, 401);
    QCOMPARE(keep(p.request("GET", "/api/no/such/route", {}, token)).status, 404);
    QCOMPARE(keep(p.request("DELETE", "/api/admin/tables/x", {}, token)).status, 403);
    QCOMPARE(keep(p.request("GET", "/api/tables?token=" + token, {}, token + "x")).status, 401);
    QCOMPARE(keep(p.request("GET", "/socket.io/?EIO=4&transport=polling&token=" + token)).status,
             400);

    // The token on the channel: joined with it, refused with the ended one.
    {
        WsPeer ws;
        QVERIFY(ws.open(p.ws_url(token)));
        ws.emit_event("lobby:join");
        QVERIFY(ws.sync());
    }
    {
        WsPeer ended;
        QVERIFY(!ended.open(p.ws_url(first_token))); // refused when it asks to join
        QVERIFY(ended.wait_closed(10000));
        for (const QString& f : ended.frames)
            answers << f;
    }
    {
        WsPeer wrong;
        QVERIFY(!wrong.open(p.ws_url(token + "0")));
        QVERIFY(wrong.wait_closed(10000));
        for (const QString& f : wrong.frames)
            answers << f;
    }
    QCOMPARE(keep(p.request("POST", "/api/auth/logout", {}, token)).status, 200);
    p.stop(); // as an operator stops it, so that whatever it would write is written

    const QString log = p.log();
    for (const QString& secret : {password, wrong_password, short_password, token, first_token}) {
        QVERIFY2(!log.contains(secret), qPrintable("the log holds a secret: " + log));
        for (const QString& a : std::as_const(answers))
            QVERIFY2(!a.contains(secret), qPrintable("an answer holds a secret: " + a));
    }
    // The token's parts alone would do as well: none of its halves is written either.
    QVERIFY(!log.contains(token.left(token.size() / 2)) &&
            !log.contains(token.mid(token.size() / 2)));
}

void TestServerSecrets::plain_listener_warning_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("warns");
    QTest::newRow("default") << QStringList{} << false;
    QTest::newRow("loopback") << QStringList{"--address", "127.0.0.1"} << false;
    QTest::newRow("loopback range") << QStringList{"--address", "127.8.9.10"} << false;
    QTest::newRow("ipv6 loopback") << QStringList{"--address", "::1"} << false;
    QTest::newRow("every ipv4 address") << QStringList{"--address", "0.0.0.0"} << true;
    QTest::newRow("every address") << QStringList{"--address", "::"} << true;
    QTest::newRow("a lan address") << QStringList{"--address", "192.168.1.5"} << true;
    QTest::newRow("ipv6 address") << QStringList{"--address", "2001:db8::5"} << true;
    QTest::newRow("behind a proxy")
        << QStringList{"--address", "0.0.0.0", "--behind-proxy"} << false;
    QTest::newRow("behind a proxy, ipv6")
        << QStringList{"--behind-proxy", "--address", "::"} << false;
}

void TestServerSecrets::plain_listener_warning() {
    QFETCH(QStringList, args);
    QFETCH(bool, warns);
    const ServerOptions o = parse_options(QStringList{"vorta-server"} + args);
    QVERIFY2(o.ok, qPrintable(o.message));
    const QString warning = vorta::server::plain_listener_warning(o);
    QCOMPARE(!warning.isEmpty(), warns);
    if (!warns) return;
    QVERIFY(!warning.contains(u'\n'));
    QVERIFY2(warning.contains(o.config.address.toString()) && warning.contains("in the clear") &&
                 warning.contains("--behind-proxy"),
             qPrintable(warning));
}

// The warning is one line on the error output, and the line that says where the program
// listens still comes first on its standard output.
void TestServerSecrets::the_program_warns_of_a_plain_listener() {
    for (const bool behind_proxy : {false, true}) {
        ServerProgram p({"--address", "0.0.0.0"});
        QVERIFY(p.start(behind_proxy ? QStringList{"--behind-proxy"} : QStringList{}));
        p.stop();
        const QStringList lines = p.log().split(u'\n', Qt::SkipEmptyParts);
        const QStringList warnings = lines.filter("in the clear");
        QCOMPARE(warnings.size(), behind_proxy ? 0 : 1);
        if (!behind_proxy)
            QVERIFY2(
                warnings[0].startsWith("vorta-server: warning: listening on 0.0.0.0 without TLS"),
                qPrintable(warnings[0]));
    }
}

VORTA_SERVER_TEST_MAIN(TestServerSecrets)
#include "test_server_secrets.moc"
