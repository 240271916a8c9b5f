// The login screen against a real server: sign-up and login with their refusals, the
// health hint, and the forced logout's message.

#include "login.h"
#include "login_texts.h"
#include "online_fixture.h"

#include <QLineEdit>
#include <QPushButton>

using namespace vorta;
using namespace vorta::test;

namespace {} // namespace

// Drives the real login screen through a Player against a server that runs for one test only.
// Replies come through the event loop, so what depends on the server is polled with QTRY, while
// what the program does by itself is compared at once. Each Player is local to its test and refers
// to the server, so it is gone before cleanup() destroys the server.
class TestOnlineLogin : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;

private slots:
    // A fresh server for each test and each data row means no accounts carry over, so "ali" can be
    // signed up again every time.
    void init() {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start());
    }
    void cleanup() { _server.reset(); }

    void sign_up_and_login_reach_the_lobby() {
        Player p(*_server, "p");
        p.open(ScreenId::Login);
        Login* login = p.screen<Login>();
        QVERIFY(login);
        // The column's order is the tab order.
        QCOMPARE(login->username_field()->nextInFocusChain(), login->email_field());
        QCOMPARE(login->email_field()->nextInFocusChain(), login->password_field());
        // The blanks around name and email must be trimmed, as the record below reads "zeynep",
        // while those around the password belong to it.
        QTest::keyClicks(login->username_field(), "  zeynep ");
        QTest::keyClicks(login->email_field(), " zeynep@example.com\t");
        QTest::keyClicks(login->password_field(), " gizli 1 ");
        click(login->signup_button());
        // Reaching the lobby is the sign that the reply has been handled; the checks after it rely
        // on that and don't wait.
        QTRY_COMPARE(p.shown(), ScreenId::TableList);
        QVERIFY(p.auth.is_logged_in());
        QCOMPARE(p.auth.user_record().username(), QStringLiteral("zeynep"));
        QVERIFY(p.net.channel().wants_socket());

        // Logging out needs no answer from the server, so the login screen is expected straight
        // after the click.
        click(button_named(p.window.current_screen(), u8("ÇIKIŞ")));
        QCOMPARE(p.shown(), ScreenId::Login);
        QVERIFY(!p.auth.is_logged_in());
        // Going back to the login screen makes the earlier pointer useless, so the present screen
        // is asked for again.
        login = p.screen<Login>();
        // The password with its blanks is the one that was signed up with; Enter logs in.
        QTest::keyClicks(login->email_field(), "zeynep ");
        QTest::keyClicks(login->password_field(), " gizli 1 ");
        QTest::keyClick(login->password_field(), Qt::Key_Return);
        QTRY_COMPARE(p.shown(), ScreenId::TableList);
        QCOMPARE(p.auth.user_record().username(), QStringLiteral("zeynep"));
    }

    void refusals_show_the_server_text_data() {
        QTest::addColumn<bool>("signup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("status");
        QTest::newRow("wrong password") << false << "ali"
                                        << "yanlis123"
                                        << "Hata: Kullanıcı adı/e-posta veya şifre hatalı";
        QTest::newRow("name taken") << true << "ali"
                                    << "parola123"
                                    << "Hata: Bu kullanıcı adı alınmış";
        // All the fields are blank, yet the text is about the user name: that rule is the one
        // reported first.
        QTest::newRow("blank fields")
            << true << ""
            << ""
            << "Hata: Kullanıcı adı 3-24 karakter olmalı; harf, rakam, '_', '.' veya '-' kullan";
    }
    void refusals_show_the_server_text() {
        QFETCH(bool, signup);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, status);
        // The account exists in every row: it is the one whose password is wrong and whose name is
        // taken.
        sign_up(*_server, "ali");
        Player p(*_server, "p");
        p.open(ScreenId::Login);
        Login* login = p.screen<Login>();
        QTest::keyClicks(login->username_field(), name);
        QTest::keyClicks(login->email_field(), name.isEmpty() ? QString() : name + "@example.com");
        if (!signup) login->email_field()->setText(name);
        QTest::keyClicks(login->password_field(), password);
        click(signup ? login->signup_button() : login->login_button());
        QTRY_COMPARE(login->status(), status);
        QCOMPARE(p.shown(), ScreenId::Login);
        QVERIFY(!p.auth.is_logged_in());
    }

    void two_quick_presses_send_two_logins_and_move_once() {
        sign_up(*_server, "ali");
        Player p(*_server, "p");
        p.open(ScreenId::Login);
        Login* login = p.screen<Login>();
        QTest::keyClicks(login->email_field(), "ali");
        QTest::keyClicks(login->password_field(), "parola123");
        // Created after the login screen has opened, so that first switch isn't among those
        // recorded.
        QSignalSpy switches(&p.window, &AppWindow::screen_changed);
        click(login->login_button());
        click(login->login_button());
        QTRY_COMPARE(p.count("POST /api/auth/login"), 2);
        // Both replies must be in before the outcome is judged, or the second could still change
        // the screen afterwards. The processEvents() after it lets queued work run.
        QTRY_COMPARE(p.net.requests_in_flight(), 0);
        QCoreApplication::processEvents();
        QVERIFY(switches.count() >= 1);
        QCOMPARE(switches.first().at(0).value<ScreenId>(), ScreenId::TableList);
        // The server keeps one sign-in per user, the newer. When the reply that moved is the
        // older one's, its token has ended: the channel then takes the program back to the login
        // screen with the reason, instead of leaving it in a lobby whose every request fails.
        const bool kept_ended =
            _server->request("GET", "/api/tables", {}, p.auth.token()).status == 401;
        if (kept_ended) {
            QTRY_COMPARE(p.shown(), ScreenId::Login);
            QVERIFY(!p.screen<Login>()->status().isEmpty());
            QVERIFY(!p.auth.is_logged_in());
        } else {
            QVERIFY(p.wait_connected());
            QCOMPARE(p.shown(), ScreenId::TableList);
        }
        // Only moves to the lobby are counted, because a forced logout may add a switch to the
        // login screen. Lobby then login gives 1, as does lobby alone; two accepted replies that
        // each moved would give 2.
        int to_lobby = 0;
        for (const QList<QVariant>& s : switches)
            to_lobby += s.at(0).value<ScreenId>() == ScreenId::TableList;
        QCOMPARE(to_lobby, 1);
    }

    void with_the_server_down_the_offline_hint_shows_and_offline_play_opens() {
        _server->stop();
        Player p(*_server, "p");
        bool offline = false;
        // The factory runs when the window builds the screen, so the flag proves that offline play
        // was opened without needing the real screen.
        p.window.register_screen(ScreenId::Offline, [&](ScreenHost&) -> QWidget* {
            offline = true;
            return new QWidget;
        });
        p.open(ScreenId::Login);
        Login* login = p.screen<Login>();
        // This hint comes from the health check alone; the press after it must replace it with the
        // login's own error.
        QTRY_COMPARE(login->status(), u8(login_texts::NO_INTERNET));
        click(login->login_button());
        QTRY_COMPARE(login->status(), u8("Hata: Bağlantı hatası (0)"));
        click(login->offline_button());
        QVERIFY(offline);
    }

    void a_forced_logout_message_shows_once() {
        const SignIn ali = sign_up(*_server, "ali");
        Player p(*_server, "p");
        p.sign_in(ali);
        // The notice of the second login comes over the channel, so the connection must stand
        // before that login happens.
        QVERIFY(p.wait_connected());
        p.open(ScreenId::TableList);
        _server->log_in("ali"); // the same user on another device
        QTRY_COMPARE(p.shown(), ScreenId::Login);
        QCOMPARE(p.screen<Login>()->status(), u8("! Başka bir cihazdan giriş yapıldı"));
        QVERIFY(!p.auth.is_logged_in());
        QVERIFY(!p.net.channel().wants_socket());
        // Counted while the message is showing. Reopening must add one health check and show an
        // empty status, which proves the message was used up by the first showing.
        const int health = p.count("GET /health");
        p.open(ScreenId::Login);
        QTRY_COMPARE(p.count("GET /health"), health + 1);
        QCOMPARE(p.screen<Login>()->status(), QString());
    }
};

QTEST_MAIN(TestOnlineLogin)
#include "test_online_login.moc"
