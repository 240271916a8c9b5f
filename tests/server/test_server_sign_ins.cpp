// Sign-ins through the real program: a login tells nothing about whether a name exists,
// names are made of letters that cannot pass for others, a user may sign out, and a sign-in
// nobody uses for long ends.

#include "program_fixture.h"
#include "server/common/texts.h"
#include "server_test_main.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

// Drives the server program over HTTP and one websocket, and checks the status, the error text and
// what is left in its store. Tests about stored names or the age of a sign-in follow one order:
// sign up while the program runs, stop it, edit the store with SQL through on_store, then start
// the same program again. Accounts and tokens outlive that restart, so a token handed out before
// it shows how the edited row is judged. Limits and password cost are set by command line options.
Reply log_in(ServerProgram& p, const QString& name, const QString& password) {
    return p.request("POST", "/api/auth/login",
                     {{"emailOrUsername", name}, {"password", password}});
}

// Runs statements on the stopped program's store, as an operator's own client would; the
// first value of the last one.
QVariant on_store(const ServerProgram& p, const QStringList& statements) {
    const SqlRun run = run_sql(p.store(), statements);
    // A failed statement is only reported and the test goes on, so it shows up in the checks that
    // follow.
    if (!run.ok) qWarning("a statement on the store failed");
    return run.value;
}

// UTC as ISO text with milliseconds, ready to be placed in a session's time columns. Counting back
// from now keeps the ages used below right on whatever day the test runs.
QString days_ago(int days) {
    return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODateWithMs);
}

} // namespace

// Each slot, and each row of user_names, builds its own ServerProgram, so the same names can be
// signed up again and no test relies on another having run.
class TestServerSignIns : public QObject {
    Q_OBJECT
private slots:
    void unknown_name_answers_like_a_wrong_password();
    void user_names_data();
    void user_names();
    void names_already_stored_keep_working();
    void sign_out_ends_the_sign_in();
    void idle_sign_in_ends();
};

void TestServerSignIns::unknown_name_answers_like_a_wrong_password() {
    // The product's password work: what a stop watch would see.
    ServerProgram p({"--pwhash-ops", "2", "--pwhash-mem", "19456"});
    QVERIFY(p.start());
    QCOMPARE(p.sign_up("ali").token.isEmpty(), false);
    std::vector<qint64> unknown, wrong;
    // Known and unknown names take turns, so a busy machine slows both series alike. The unknown
    // name changes every round, from yok0 to yok7.
    for (int i = 0; i < 8; ++i) {
        for (const bool known : {false, true}) {
            QElapsedTimer t;
            t.start();
            const Reply r = log_in(
                p, known ? QStringLiteral("ali") : QStringLiteral("yok%1").arg(i), "yanlis-parola");
            (known ? wrong : unknown).push_back(t.elapsed());
            QCOMPARE(r.status, 401);
            // The same text in both cases; a different wording would give away which names exist,
            // even with equal status and timing.
            QCOMPARE(r.error(), QString::fromUtf8(texts::login_failed));
        }
    }
    std::sort(unknown.begin(), unknown.end());
    std::sort(wrong.begin(), wrong.end());
    // The medians keep one slow or fast login from deciding the result. With eight sorted values,
    // index 4 is the fifth smallest.
    const qint64 a = unknown[unknown.size() / 2], b = wrong[wrong.size() / 2];
    qInfo("median login: unknown name %lld ms, wrong password %lld ms", a, b);
    // Without this floor the comparison below would also pass if neither path did any password
    // work: 0 ms against 0 ms counts as equal.
    QVERIFY2(a >= 5 && b >= 5, "the password work is that slow, and both do it");
    // Neither median may be more than twice the other. With 20 ms on one side, 40 ms on the other
    // still passes and 41 ms fails.
    QVERIFY2(a * 2 >= b && b * 2 >= a, qPrintable(QStringLiteral("%1 vs %2").arg(a).arg(b)));
}

void TestServerSignIns::user_names_data() {
    QTest::addColumn<QString>("first"); // signed up before, empty for none
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::newRow("Turkish letters") << ""
                                     << "Çağrı_Öztürk" << 200;
    QTest::newRow("digits and marks") << ""
                                      << "ali.veli-1" << 200;
    // The first letter is Cyrillic and looks just like the Latin one. A forbidden letter gives
    // 400, whether or not the name is taken.
    QTest::newRow("Cyrillic a") << ""
                                << "аdmin" << 400;
    QTest::newRow("Greek o") << ""
                             << "kοral" << 400;
    // Being Latin is not enough: é is refused although the Turkish letters in the first row are
    // accepted.
    QTest::newRow("other Latin letter") << ""
                                        << "josé" << 400;
    QTest::newRow("space") << ""
                           << "ali veli" << 400;
    // Both names use permitted letters, so the answer is 409 for a name already taken. Plain lower
    // case would not find the clash: ADMIN becomes "admin", which still differs from "admın" in
    // its dotless ı.
    QTest::newRow("dotless i beside I") << "ADMIN"
                                        << "admın" << 409;
    QTest::newRow("dotted capital beside i") << "ismail"
                                             << "İsmail" << 409;
    QTest::newRow("case only") << "Deniz"
                               << "deniz" << 409;
}

void TestServerSignIns::user_names() {
    QFETCH(QString, first);
    QFETCH(QString, name);
    QFETCH(int, status);
    ServerProgram p;
    QVERIFY(p.start());
    // The earlier name has to be accepted, otherwise the second sign-up would have nothing to
    // collide with.
    if (!first.isEmpty())
        QCOMPARE(p.request("POST", "/api/auth/signup", sign_up_body(first)).status, 200);
    const Reply r =
        p.request("POST", "/api/auth/signup",
                  {{"username", name}, {"email", "yeni@example.com"}, {"password", "parola123"}});
    QCOMPARE(r.status, status);
    if (status != 200) QVERIFY(!r.error().isEmpty());
}

void TestServerSignIns::names_already_stored_keep_working() {
    ServerProgram p;
    QVERIFY(p.start());
    p.sign_up("gecici");
    // The account is made under a permitted name first, because signing up with the Cyrillic one
    // is refused. The store is edited only while the program is stopped.
    p.stop();
    // a name from before the rule, with a Cyrillic letter in it
    on_store(p, {"UPDATE users SET username = 'аdmin', username_key = 'аdmin' "
                 "WHERE username = 'gecici'"});
    QVERIFY(p.start());
    // The letter rule belongs to signing up. The same spelling that user_names_data expects to be
    // refused there must still log in here, with the password the account was created with.
    const Reply r = log_in(p, "аdmin", "parola123");
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json.value("user").toObject().value("username").toString(), QStringLiteral("аdmin"));
}

void TestServerSignIns::sign_out_ends_the_sign_in() {
    ServerProgram p;
    QVERIFY(p.start());
    const Account ali = p.sign_up("ali");
    WsPeer channel;
    // Opened before the sign-out, to see that a live channel is told the reason and then closed,
    // not merely refused the next time it connects.
    QVERIFY(channel.open(p.ws_url(ali.token)));
    QCOMPARE(p.request("POST", "/api/auth/logout", {}, ali.token).status, 200);
    const auto told = channel.wait_event("force:logout");
    QVERIFY(told);
    QCOMPARE(told->value("reason").toString(), QString::fromUtf8(texts::signed_out));
    QVERIFY(channel.wait_closed());
    const Reply after = p.request("GET", "/api/tables", {}, ali.token);
    QCOMPARE(after.status, 401);
    QCOMPARE(after.error(), QString::fromUtf8(texts::session_invalid));
    // The token is already dead, so signing out twice is refused just like signing out with no
    // token at all.
    QCOMPARE(p.request("POST", "/api/auth/logout", {}, ali.token).status, 401);
    QCOMPARE(p.request("POST", "/api/auth/logout").status, 401);
    // The token no longer works here either, yet the answer is 405 and not 401: the method is
    // checked before the sign-in.
    QCOMPARE(p.request("GET", "/api/auth/logout", {}, ali.token).status, 405);
    // the account itself is untouched
    QCOMPARE(log_in(p, "ali", "parola123").status, 200);
}

void TestServerSignIns::idle_sign_in_ends() {
    ServerProgram p;
    QVERIFY(p.start());
    const Account idle = p.sign_up("ali");
    const Account recent = p.sign_up("veli");
    const Account old_store = p.sign_up("can");
    // The three sessions are aged in the store while the program is down, and the same tokens are
    // tried after the restart.
    p.stop();
    on_store(p, {QStringLiteral("UPDATE sessions SET last_used_at = '%1' WHERE user_id = '%2'")
                     .arg(days_ago(31), idle.id),
                 QStringLiteral("UPDATE sessions SET last_used_at = '%1' WHERE user_id = '%2'")
                     .arg(days_ago(29), recent.id),
                 // a store from before the last use was kept: its creation counts
                 QStringLiteral("UPDATE sessions SET last_used_at = NULL, created_at = '%1' WHERE "
                                "user_id = '%2'")
                     .arg(days_ago(2), old_store.id)});
    QVERIFY(p.start());
    // The default limit lies between the two ages: 31 days without use is refused, 29 days is
    // still served.
    QCOMPARE(p.request("GET", "/api/tables", {}, idle.token).status, 401);
    QCOMPARE(p.request("GET", "/api/tables", {}, recent.token).status, 200);
    QCOMPARE(p.request("GET", "/api/tables", {}, old_store.token).status, 200);
    p.stop();
    // The expired session is gone from the store as well, not just turned away.
    QCOMPARE(on_store(p, {QStringLiteral("SELECT COUNT(*) FROM sessions WHERE "
                                         "user_id = '%1'")
                              .arg(idle.id)})
                 .toInt(),
             0);
    // a use counts as the last one; a shorter limit is an option
    on_store(p, {QStringLiteral("UPDATE sessions SET last_used_at = '%1' WHERE user_id = '%2'")
                     .arg(days_ago(29), recent.id)});
    QVERIFY(p.start());
    // The session is 29 days old again, and this request renews it. The next start depends on
    // that.
    QCOMPARE(p.request("GET", "/api/tables", {}, recent.token).status, 200);
    p.stop();
    QVERIFY(p.start({"--session-idle-days", "28"}));
    // With a limit of 28 days, a session still marked as 29 days old would get 401. The 200 shows
    // that the request before the restart was stored as the last use.
    QCOMPARE(p.request("GET", "/api/tables", {}, recent.token).status, 200);
    p.stop();
    // Aged once more because the request above renewed it. This time no use comes between the edit
    // and the start, so 29 days exceed the limit of 28 and the token is refused.
    on_store(p, {QStringLiteral("UPDATE sessions SET last_used_at = '%1' WHERE user_id = '%2'")
                     .arg(days_ago(29), recent.id)});
    QVERIFY(p.start({"--session-idle-days", "28"}));
    QCOMPARE(p.request("GET", "/api/tables", {}, recent.token).status, 401);
}

VORTA_SERVER_TEST_MAIN(TestServerSignIns)
#include "test_server_sign_ins.moc"
