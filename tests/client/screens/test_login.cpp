// The login screen and the start-up routing, against fake services.

#include "client/screens/login.h"
#include "client/screens/login_texts.h"
#include "client/screens/main_screen.h"
#include "client/services/result_record.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vorta;

namespace {

// Records the target and timing of each requested switch instead of building a screen, so a test
// can check where the code under test wanted to go and in which order.
struct FakeHost : ScreenHost {
    std::vector<std::pair<ScreenId, SwitchWhen>> switches;
    void go(ScreenId id, SwitchWhen when) override { switches.emplace_back(id, when); }
};

// Plays the server without a network. Requests pile up together with their callbacks and stay
// unanswered until a test calls done, which lets a test look at the state before a reply. The
// lambdas from services() capture this, so the object must stay in place and outlive the Login
// that uses them; the tests declare it before the Login for that reason.
struct FakeServer {
    struct Request {
        QString method, path;
        QJsonObject body;
        LoginServices::Done done;
    };
    std::vector<Request> requests;
    QString pending;
    std::vector<std::pair<QString, QJsonObject>> logins;
    int sockets = 0;

    LoginServices services() {
        LoginServices s;
        // The exchange hands the message out and leaves an empty string behind, so a second screen
        // on the same fake finds nothing pending.
        s.take_pending_message = [this] { return std::exchange(pending, QString()); };
        // The QObject argument goes unused, so nothing ties the stored callback to the life of the
        // screen; tests answer while the Login still exists.
        s.get = [this](const QString& path, QObject*, LoginServices::Done done) {
            requests.push_back({"GET", path, {}, std::move(done)});
        };
        s.post = [this](const QString& path, const QJsonObject& body, QObject*,
                        LoginServices::Done done) {
            requests.push_back({"POST", path, body, std::move(done)});
        };
        s.login_as = [this](const QString& t, const QJsonObject& u) { logins.emplace_back(t, u); };
        s.connect_socket = [this] { ++sockets; };
        return s;
    }
};

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Single quotes stand for double quotes, to keep the fixtures readable.
QJsonObject json(const char* text) {
    // Every single quote is replaced, so a fixture's text can't contain an apostrophe of its own.
    // Text that doesn't parse gives an empty object rather than a failure, which would then show
    // up as a mismatch in the comparison.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void opening_shows_a_pending_message_once() {
        FakeHost host;
        FakeServer server;
        server.pending = "Başka yerden giriş yapıldı";
        {
            // The inner scope ends the first screen before the second is built on the same host
            // and server, as when the user comes back to the login screen later.
            Login login(host, server.services());
            QCOMPARE(login.status(), u8("! Başka yerden giriş yapıldı"));
            QVERIFY(server.requests.empty()); // no connection test then
        }
        Login again(host, server.services());
        // The first screen sent nothing, so this one request belongs to the second, which found no
        // message and went on to the connection test.
        QCOMPARE(server.requests.size(), size_t(1));
        QCOMPARE(server.requests[0].path, QStringLiteral("/health"));
    }

    void health_check_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("status");
        // An error in the health reply shows as the plain offline hint, not as the error's own
        // text; the certificate row below is the exception.
        QTest::newRow("server down")
            << json("{'error':'bad-json'}") << u8(login_texts::NO_INTERNET);
        QTest::newRow("server up") << json("{'ok':true}") << QString();
        // The server is there, but its certificate did not check out: that is said.
        QTest::newRow("certificate refused")
            << services::certificate_refused_record()
            << u8("Hata: Sunucunun sertifikası reddedildi; güvenli bağlantı kurulamadı");
    }
    void health_check() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, status);
        FakeHost host;
        FakeServer server;
        Login login(host, server.services());
        // The constructor has already sent the health check, as no message was pending. at()
        // throws if that request is missing, where an index would read past the end.
        server.requests.at(0).done(reply);
        QCOMPARE(login.status(), status);
    }

    void an_unencrypted_connection_is_marked_data() {
        QTest::addColumn<bool>("unencrypted");
        QTest::newRow("tls or this machine") << false;
        QTest::newRow("plain over a network") << true;
    }
    void an_unencrypted_connection_is_marked() {
        QFETCH(bool, unencrypted);
        FakeHost host;
        FakeServer server;
        LoginServices s = server.services();
        // Set on the copy before the Login is built, because the services are handed over in the
        // constructor.
        s.unencrypted = unencrypted;
        Login login(host, s);
        login.resize(540, 960);
        // isVisible() is true only when the parents are shown too, so without this the marked row
        // would fail whatever the mark's own state.
        login.show();
        QCOMPARE(login.unencrypted_mark()->isVisible(), unencrypted);
        QCOMPARE(login.unencrypted_mark()->text(), u8(login_texts::NOT_ENCRYPTED));
    }

    void without_services_the_server_counts_as_unreachable() {
        FakeHost host;
        // None of the callbacks is set here. The screen must still report failure for the health
        // check and for a login press, and the test polls for both texts because they may arrive
        // through the event loop.
        Login login(host, LoginServices{});
        QTRY_COMPARE(login.status(), u8(login_texts::NO_INTERNET));
        QTest::mouseClick(login.login_button(), Qt::LeftButton);
        QTRY_COMPARE(login.status(), u8("Hata: Bağlantı hatası (0)"));
        QTest::mouseClick(login.offline_button(), Qt::LeftButton);
        // Exactly one switch: the failed login press before it must not have moved the program
        // anywhere.
        QCOMPARE(host.switches.size(), size_t(1));
        QCOMPARE(host.switches[0].first, ScreenId::Offline);
    }

    void requests_trim_names_but_not_passwords_data() {
        QTest::addColumn<bool>("signup");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // The body holds no username although the test types one in both rows: login goes by the
        // email field alone, which takes either an email or a name.
        QTest::newRow("login") << false << "/api/auth/login"
                               << json("{'emailOrUsername':'ali@x.tr','password':' p w '}");
        QTest::newRow("signup") << true << "/api/auth/signup"
                                << json("{'username':'ali','email':'ali@x.tr','password':' p w '}");
    }
    void requests_trim_names_but_not_passwords() {
        QFETCH(bool, signup);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        FakeHost host;
        FakeServer server;
        Login login(host, server.services());
        QTest::keyClicks(login.username_field(), "  ali ");
        QTest::keyClicks(login.email_field(), " ali@x.tr\t");
        QTest::keyClicks(login.password_field(), " p w ");
        QCOMPARE(login.password_field()->echoMode(), QLineEdit::Password);
        QTest::mouseClick(signup ? login.signup_button() : login.login_button(), Qt::LeftButton);
        // Request 0 is the health check from opening the screen, so the press is request 1.
        QCOMPARE(server.requests.size(), size_t(2));
        QCOMPARE(server.requests[1].method, QStringLiteral("POST"));
        QCOMPARE(server.requests[1].path, path);
        QCOMPARE(server.requests[1].body, body);
    }

    void replies_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("signed_in");
        QTest::newRow("refused") << json("{'error':'Şifre yanlış'}") << u8("Hata: Şifre yanlış")
                                 << false;
        // An error that is a number is still shown, turned into text, instead of leaving the
        // status blank.
        QTest::newRow("odd error value") << json("{'error':401}") << u8("Hata: 401") << false;
        QTest::newRow("accepted") << json("{'token':'t1','user':{'id':'u1','chips':5}}")
                                  << QString() << true;
    }
    void replies() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, status);
        QFETCH(bool, signed_in);
        FakeHost host;
        FakeServer server;
        Login login(host, server.services());
        QTest::keyClicks(login.email_field(), "ali");
        QTest::mouseClick(login.login_button(), Qt::LeftButton);
        // Answers the login at index 1; the health check at index 0 stays open, so the status seen
        // here comes from the login reply alone.
        server.requests.at(1).done(reply);
        QCOMPARE(login.status(), status);
        QCOMPARE(login.email_field()->text(), QStringLiteral("ali")); // fields stay
        // A refusal must neither store a login nor open a socket; an accepted reply does each
        // exactly once.
        QCOMPARE(server.logins.size(), size_t(signed_in ? 1 : 0));
        QCOMPARE(server.sockets, signed_in ? 1 : 0);
        if (signed_in) {
            QCOMPARE(server.logins[0].first, QStringLiteral("t1"));
            // The user object is passed on as it came, with fields such as chips that the screen
            // itself doesn't need.
            QCOMPARE(server.logins[0].second, json("{'id':'u1','chips':5}"));
            QCOMPARE(host.switches.back().first, ScreenId::TableList);
        } else {
            QVERIFY(host.switches.empty());
        }
    }

    // One health check and two presses make three requests. The first login is still unanswered at
    // the second press, so the button has to stay usable while a request is under way.
    void each_press_sends_its_own_request() {
        FakeHost host;
        FakeServer server;
        Login login(host, server.services());
        QTest::mouseClick(login.login_button(), Qt::LeftButton);
        QTest::mouseClick(login.login_button(), Qt::LeftButton);
        QCOMPARE(server.requests.size(), size_t(3));
    }

    // The flag counts when it is in either argument list, but only for a signed-in user: signed
    // out, the login screen wins even with --admin in both lists. The sockets column expects one
    // connection when signed in and none otherwise.
    void routing_data() {
        QTest::addColumn<bool>("logged_in");
        QTest::addColumn<QStringList>("all_args");
        QTest::addColumn<QStringList>("program_args");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("sockets");
        const QStringList plain{"vorta"}, admin{"vorta", "--admin"};
        QTest::newRow("signed out") << false << plain << plain << int(ScreenId::Login) << 0;
        QTest::newRow("signed out, --admin")
            << false << admin << admin << int(ScreenId::Login) << 0;
        QTest::newRow("signed in") << true << plain << plain << int(ScreenId::TableList) << 1;
        QTest::newRow("--admin in all args") << true << admin << plain << int(ScreenId::Admin) << 1;
        QTest::newRow("--admin in program args")
            << true << plain << admin << int(ScreenId::Admin) << 1;
    }
    void routing() {
        QFETCH(bool, logged_in);
        QFETCH(QStringList, all_args);
        QFETCH(QStringList, program_args);
        QFETCH(int, screen);
        QFETCH(int, sockets);
        int opened = 0;
        // The first callback answers whether somebody is signed in; the second only counts how
        // often routing asks for the socket.
        Main::Routing r{[=] { return logged_in; }, [&] { ++opened; }};
        FakeHost host;
        Main::open(host, r, all_args, program_args);
        QCOMPARE(host.switches.size(), size_t(1));
        QCOMPARE(int(host.switches[0].first), screen);
        // The start-up switch has to be asked for with AfterFrame; a switch to the right screen
        // with another timing fails here.
        QCOMPARE(host.switches[0].second, SwitchWhen::AfterFrame);
        QCOMPARE(opened, sockets);
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
