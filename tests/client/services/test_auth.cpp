// The stored sign-in and the start-up routing.

#include "client/services/auth.h"
#include "client/services/channel_transport.h"
#include "client/services/network_client.h"
#include "client/services/online_services.h"
#include "client/services/startup_route.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace vorta::services;

// QFETCH and addColumn carry values through QVariant, which has to know the enum for the "screen"
// column of the routing table.
Q_DECLARE_METATYPE(vorta::services::OnlineScreen)

namespace {

// Keeps the requested switches in a list instead of showing a screen. on_switch runs before the
// switch is recorded, so a test can look at other objects as they are at that very moment.
struct RecordingRouter : ScreenRouter {
    std::vector<std::pair<OnlineScreen, SwitchTiming>> switches;
    std::function<void()> on_switch;
    void switch_to(OnlineScreen s, SwitchTiming t) override {
        if (on_switch) on_switch();
        switches.emplace_back(s, t);
    }
};

// Gives the nine permission bits, or -1 when stat fails, so that a missing file cannot pass for
// one with the expected mode.
int file_mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}

} // namespace

// The tests share one temporary directory and one file path. Most build an Auth on cfg(), change
// it, and then build a second Auth on the same path to see what really reached the file, since the
// first one would also answer from memory.
class TestAuth : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    // The "sub" directory is not made by the fixture, so storing the first sign-in also depends on
    // Auth creating the missing directory.
    QString cfg() const { return _dir.filePath(QStringLiteral("sub/auth.cfg")); }

private slots:
    // Runs before each test and before each row of a data table, so no sign-in leaks from one to
    // the next.
    void init() { QFile::remove(cfg()); }

    void first_start_without_file_is_signed_out() {
        Auth auth(cfg());
        QVERIFY(!auth.is_logged_in());
        QVERIFY(auth.token().isEmpty());
        QVERIFY(auth.user().isEmpty());
        // Loading must not write: merely building an Auth leaves no file behind.
        QVERIFY(!QFile::exists(cfg()));
    }

    void sign_in_survives_a_restart() {
        // The quotes, the semicolon, the equals sign and the non-ASCII letter would be damaged by
        // a store that did not escape or encode them. The nested "extra" field checks that the
        // record comes back whole, with fields that have no accessor in use here.
        const QJsonObject user{{"id", "u1"},
                               {"username", "Ayşe, \"kral\"; =x"},
                               {"isAdmin", true},
                               {"chips", 1500},
                               {"extra", QJsonObject{{"nested", QJsonArray{1, "iki"}}}}};
        {
            // The inner scope destroys this Auth before the next one reads the file, as a restart
            // would.
            Auth auth(cfg());
            QSignalSpy changed(&auth, &Auth::changed);
            auth.login_as(QStringLiteral("tok@en/with=odd;chars"), user);
            QCOMPARE(changed.count(), 1);
            QVERIFY(auth.is_logged_in());
        }
        Auth again(cfg());
        QCOMPARE(again.token(), QStringLiteral("tok@en/with=odd;chars"));
        QCOMPARE(again.user(), user);
        QCOMPARE(again.user_record().username(), QStringLiteral("Ayşe, \"kral\"; =x"));
        QVERIFY(again.user_record().is_admin());
        QCOMPARE(again.user_record().chips(), 1500);
    }

    // The server's record now for the one signed in replaces the stored one; a record of
    // anybody else, or when nobody is signed in, changes nothing.
    void a_fresh_user_record_replaces_the_stored_one_data() {
        QTest::addColumn<bool>("signed_in");
        QTest::addColumn<QJsonObject>("fresh");
        QTest::addColumn<bool>("taken");
        const QJsonObject admin{
            {"id", "u1"}, {"username", "ali"}, {"isAdmin", true}, {"chips", 900}};
        QTest::newRow("granted") << true << admin << true;
        // The record equals the stored one, so refresh_user returns false and raises no signal,
        // although the id matches.
        QTest::newRow("unchanged")
            << true << QJsonObject{{"id", "u1"}, {"username", "ali"}, {"isAdmin", false}} << false;
        QTest::newRow("another user")
            << true << QJsonObject{{"id", "u2"}, {"isAdmin", true}} << false;
        // A record without an id cannot be matched to the signed-in user, so it must not grant the
        // admin flag it carries.
        QTest::newRow("no id") << true << QJsonObject{{"isAdmin", true}} << false;
        QTest::newRow("signed out") << false << admin << false;
    }
    void a_fresh_user_record_replaces_the_stored_one() {
        QFETCH(bool, signed_in);
        QFETCH(QJsonObject, fresh);
        QFETCH(bool, taken);
        const QJsonObject old{{"id", "u1"}, {"username", "ali"}, {"isAdmin", false}};
        Auth auth(cfg());
        if (signed_in) auth.login_as(QStringLiteral("tok"), old);
        // Created after login_as, so the signal of the sign-in itself is not counted.
        QSignalSpy changed(&auth, &Auth::changed);
        QCOMPARE(auth.refresh_user(fresh), taken);
        QCOMPARE(changed.count(), taken ? 1 : 0);
        // For "granted" this is the fresh record with 900 chips, for "another user" the old record
        // of u1, and for "signed out" an empty object.
        const QJsonObject expected = taken ? fresh : signed_in ? old : QJsonObject{};
        QCOMPARE(auth.user(), expected);
        // A new Auth reads the file again, which shows that memory and disk agree after an
        // accepted record and after a refused one.
        QCOMPARE(Auth(cfg()).user(), signed_in ? expected : QJsonObject{});
        QCOMPARE(auth.token(), signed_in ? QStringLiteral("tok") : QString());
    }

    void file_is_written_before_changed_is_raised() {
        Auth auth(cfg());
        bool stored_at_signal = false;
        // The slot runs directly inside login_as and loads the file from scratch. If the signal
        // came before the write, the second Auth would find no sign-in and the flag would stay
        // false.
        connect(&auth, &Auth::changed, this,
                [&] { stored_at_signal = Auth(cfg()).is_logged_in(); });
        auth.login_as(QStringLiteral("t"), {{"id", "u"}});
        QVERIFY(stored_at_signal);
    }

    void file_is_private_to_the_user() {
        Auth auth(cfg());
        auth.login_as(QStringLiteral("secret"), {{"id", "u"}});
        QCOMPARE(file_mode(cfg()), 0600);
        // A file left readable by others (by hand, or by an older build) is tightened.
        QVERIFY(QFile::setPermissions(cfg(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadOther | QFile::ReadGroup));
        // The file has mode 0644 at this point. Storing again must bring it back to 0600, so it is
        // not enough to set the mode when the file is first created.
        auth.login_as(QStringLiteral("secret2"), {{"id", "u"}});
        QCOMPARE(file_mode(cfg()), 0600);
        // Logout writes the file too, and that write has to keep the mode as well.
        auth.logout();
        QCOMPARE(file_mode(cfg()), 0600);
    }

    void logout_keeps_the_file_with_an_empty_sign_in() {
        Auth auth(cfg());
        auth.login_as(QStringLiteral("t"), {{"id", "u"}});
        QSignalSpy changed(&auth, &Auth::changed);
        auth.logout();
        QCOMPARE(changed.count(), 1);
        QVERIFY(QFile::exists(cfg()));
        Auth again(cfg());
        QVERIFY(!again.is_logged_in());
        QVERIFY(again.user().isEmpty());
    }

    void another_login_replaces_the_record_whole() {
        Auth auth(cfg());
        // The first record has fields that the second lacks. If the two were merged, u2 would
        // inherit the admin flag and the 5 chips of u1.
        auth.login_as(QStringLiteral("a"), {{"id", "u1"}, {"isAdmin", true}, {"chips", 5}});
        auth.login_as(QStringLiteral("b"), {{"id", "u2"}});
        Auth again(cfg());
        QCOMPARE(again.user(), (QJsonObject{{"id", "u2"}}));
        QCOMPARE(again.token(), QStringLiteral("b"));
    }

    void pending_message_is_never_stored() {
        Auth auth(cfg());
        // Set before the sign-in, so that the write made by login_as would contain the message if
        // it were stored at all.
        auth.pending_message = QStringLiteral("çıkış");
        auth.login_as(QStringLiteral("t"), {});
        QFile f(cfg());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("pending"));
        QVERIFY(Auth(cfg()).pending_message.isEmpty());
        QCOMPARE(auth.take_pending_message(), QStringLiteral("çıkış"));
        // Taking the message also clears it, so it can be shown once and no more.
        QVERIFY(auth.take_pending_message().isEmpty());
    }

    void unreadable_or_odd_files_mean_signed_out_data() {
        QFETCH(QByteArray, content);
        QFETCH(bool, logged_in);
        QDir().mkpath(_dir.filePath(QStringLiteral("sub")));
        QFile f(cfg());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        Auth auth(cfg());
        QCOMPARE(auth.is_logged_in(), logged_in);
        QVERIFY(auth.user().isEmpty());
    }
    void unreadable_or_odd_files_mean_signed_out_data_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("logged_in");
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[[[=\n\x01", 10) << false;
        QTest::newRow("user not json") << QByteArray("[auth]\ntoken=abc\nuser=not json\n") << true;
        QTest::newRow("user a json array")
            << QByteArray("[auth]\ntoken=abc\nuser=\"[1,2]\"\n") << true;
        QTest::newRow("other section only") << QByteArray("[other]\ntoken=abc\n") << false;
    }

    void unreadable_file_means_signed_out() {
        Auth auth(cfg());
        auth.login_as(QStringLiteral("t"), {{"id", "u"}});
        QVERIFY(Auth(cfg()).is_logged_in());
        QStringList asked;
        // The callback decides whether the path counts as readable. Returning false makes a file
        // with a good sign-in count as unreadable without touching its permissions, which a
        // privileged user would bypass anyway.
        const Auth unreadable(cfg(), [&](const QString& path) {
            asked << path;
            return false;
        });
        // Comparing the whole list checks two things: the right path was asked about, and it was
        // asked about once.
        QCOMPARE(asked, QStringList{cfg()});
        QVERIFY(!unreadable.is_logged_in());
        QVERIFY(unreadable.user().isEmpty());
    }

    void routing_data() {
        QTest::addColumn<bool>("logged_in");
        QTest::addColumn<QStringList>("all_args");
        QTest::addColumn<QStringList>("program_args");
        QTest::addColumn<OnlineScreen>("screen");
        QTest::addColumn<bool>("connects");
        const QStringList none;
        const QStringList admin{"vorta", "--admin"};
        QTest::newRow("no sign-in") << false << none << none << OnlineScreen::login << false;
        // The flag is present in both lists and still changes nothing, because the missing sign-in
        // is decisive.
        QTest::newRow("no sign-in, --admin")
            << false << admin << admin << OnlineScreen::login << false;
        QTest::newRow("signed in")
            << true << QStringList{"vorta"} << none << OnlineScreen::lobby << true;
        // This row and the next put the flag in one list at a time: either list alone is enough to
        // choose the table manager.
        QTest::newRow("--admin in all args")
            << true << admin << none << OnlineScreen::table_manager << true;
        QTest::newRow("--admin in program args")
            << true << QStringList{"vorta"} << QStringList{"--admin"} << OnlineScreen::table_manager
            << true;
        // The argument is compared whole and with regard to case, so a value after it, a single
        // dash or capitals leave the user in the lobby.
        QTest::newRow("only the exact argument")
            << true << QStringList{"vorta", "--admin=1", "-admin", "--ADMIN"} << none
            << OnlineScreen::lobby << true;
    }
    void routing() {
        QFETCH(bool, logged_in);
        QFETCH(QStringList, all_args);
        QFETCH(QStringList, program_args);
        QFETCH(OnlineScreen, screen);
        QFETCH(bool, connects);
        QCOMPARE(startup_route(logged_in, all_args, program_args),
                 (StartupRoute{screen, connects}));
    }

    void start_opens_the_channel_before_the_lobby() {
        Auth auth(cfg());
        auth.login_as(QStringLiteral("t"), {{"id", "u"}});
        auto transport = std::make_unique<MemoryTransport>();
        // Taken before the unique_ptr is moved away. The client owns the transport from then on,
        // so the pointer is good for as long as net lives.
        MemoryTransport* mem = transport.get();
        NetworkClient net(auth, make_endpoint_config(BuildKind::desktop, {"127.0.0.1", 1}),
                          std::move(transport));
        RecordingRouter router;
        size_t opened_at_switch = 0;
        // Counts the opened sockets at the moment of the switch. A check after run_startup could
        // not tell the order: the count would be 1 either way.
        router.on_switch = [&] { opened_at_switch = mem->opened.size(); };
        run_startup(auth, net, router, {"vorta"}, {});
        QCOMPARE(opened_at_switch, size_t(1));
        QCOMPARE(router.switches.size(), size_t(1));
        QCOMPARE(router.switches[0].first, OnlineScreen::lobby);
        QCOMPARE(router.switches[0].second, SwitchTiming::after_frame);
    }

    void start_without_sign_in_opens_no_channel() {
        Auth auth(cfg());
        auto transport = std::make_unique<MemoryTransport>();
        MemoryTransport* mem = transport.get();
        NetworkClient net(auth, make_endpoint_config(BuildKind::desktop, {"127.0.0.1", 1}),
                          std::move(transport));
        RecordingRouter router;
        // Both lists ask for the admin screen, yet without a sign-in the route is the login screen
        // and no socket is opened.
        run_startup(auth, net, router, {"vorta", "--admin"}, {"--admin"});
        QVERIFY(mem->opened.empty());
        QCOMPARE(router.switches.at(0).first, OnlineScreen::login);
        QVERIFY(!net.channel().wants_socket());
    }

    // The bundle the shell makes at start: the stored sign-in is loaded and the
    // command line's --server reaches both URLs, over the environment; a host on another
    // machine is talked to over TLS.
    void start_up_bundle_reads_sign_in_and_server() {
        // The temporary Auth writes the file that the bundle below loads from the same path.
        Auth(cfg()).login_as(QStringLiteral("t"), {{"id", "u"}});
        qputenv("VORTA_SERVER", "env.host");
        OnlineServices s({"vorta", "--server", "10.1.2.3:7000"}, cfg());
        qunsetenv("VORTA_SERVER");
        QVERIFY(s.auth.is_logged_in());
        QCOMPARE(s.net.base_url(), QStringLiteral("https://10.1.2.3:7000/velmora"));
        QCOMPARE(
            s.net.ws_url().toString(),
            QStringLiteral("wss://10.1.2.3:7000/velmora/socket.io/?EIO=4&transport=websocket"));
    }
};

QTEST_GUILESS_MAIN(TestAuth)
#include "test_auth.moc"
