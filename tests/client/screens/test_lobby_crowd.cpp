// The lobby's "who is online" panel with thousands online, against a real server: the panel
// shows the people at the user's table first, then the first hundred of everybody else, with
// the count of everybody; a user who comes or goes, or leaves the user's table, shows or goes
// within a second; and a client that reads only "presence:update" hears a bounded list whole.

#include "lobby/lobby_texts.h"
#include "lobby/table_list.h"
#include "online_fixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>
#include <QUrl>
#include <sys/resource.h>

using namespace vorta;
using namespace vorta::test;
using server::testing::WsPeer;

namespace {

constexpr int crowd = 2000;
// What the server's view shows beyond the people at the reader's table.
const int view_limit = server::HubConfig().presence_view_limit;

// A connection that is online and does nothing else: the upgrade and the namespace's
// connect go in one write, and whatever comes back is read and dropped.
class Bystander {
public:
    Bystander(quint16 port, const QString& token) {
        QObject::connect(&_socket, &QTcpSocket::readyRead, &_socket, [this] { _socket.readAll(); });
        const QByteArray request =
            "GET /socket.io/?EIO=4&transport=websocket&token=" + QUrl::toPercentEncoding(token) +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        // "40", masked with a zero key.
        static const QByteArray join("\x81\x82\0\0\0\0"
                                     "40",
                                     8);
        QObject::connect(&_socket, &QTcpSocket::connected, &_socket,
                         [this, request] { _socket.write(request + join); });
        _socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    void leave() { _socket.abort(); }

private:
    QTcpSocket _socket;
};

QString lobby_line(const QString& name) {
    return u8(lobby_texts::PRESENCE_LINE)
        .arg(u8(lobby_texts::MARK_LOBBY), name, u8(lobby_texts::IN_LOBBY));
}

QString header(int total) {
    return u8(lobby_texts::PRESENCE_HEADER).arg(total);
}

// The user names of the last whole list `peer` heard, and its count.
QStringList names_heard(const WsPeer& peer, int* total = nullptr) {
    QStringList out;
    const std::optional<QJsonObject> last = peer.last(QStringLiteral("presence:update"));
    if (!last) return out;
    for (const QJsonValue& u : last->value(QStringLiteral("users")).toArray())
        out << u.toObject().value(QStringLiteral("username")).toString();
    if (total) *total = last->value(QStringLiteral("total")).toInt();
    return out;
}

} // namespace

class TestLobbyCrowd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Both ends of every connection live in this process.
        rlimit limit{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
        limit.rlim_cur = limit.rlim_max;
        QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
        QVERIFY2(limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 2 * crowd + 500,
                 "too few file descriptors for the crowd");
    }

    void the_panel_shows_the_bounded_view_and_follows_comings_and_goings() {
        TestServer server;
        QVERIFY(server.start());
        const SignIn me = sign_up(server, "izleyici");
        const SignIn neighbour = sign_up(server, "zz-masa"); // last by name, but at my table
        const QString table = post(server, "/api/tables", me, {{"capacity", 4}})
                                  .value("table")
                                  .toObject()
                                  .value("_id")
                                  .toString();
        QVERIFY(!post(server, "/api/tables/" + table + "/join", neighbour).contains("error"));
        std::vector<QString> tokens;
        for (int i = 0; i < crowd; ++i) {
            const QString name = QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0'));
            auto done = server.app().accounts().sign_up(name, name + "@example.com", "parola123");
            QVERIFY(done.ok());
            tokens.push_back(done.value().token);
        }
        auto newcomer = server.app().accounts().sign_up("aaa", "aaa@example.com", "parola123");
        QVERIFY(newcomer.ok());

        std::vector<std::unique_ptr<Bystander>> online;
        for (const QString& token : tokens)
            online.push_back(std::make_unique<Bystander>(server.port(), token));
        online.push_back(std::make_unique<Bystander>(server.port(), neighbour.token));
        // A client of before, which reads only the whole list.
        WsPeer old;
        const server::testing::Account eski = server.sign_up("eski");
        QVERIFY(old.open(server.ws_url(eski.token)));
        QVERIFY(old.emit_with_ack("lobby:join"));

        Player p(server, "p");
        p.sign_in(me);
        QVERIFY(p.wait_connected());
        p.open(ScreenId::TableList);
        auto* lobby = p.screen<TableList>();
        QVERIFY(lobby);
        const int everybody = crowd + 3; // the crowd, my neighbour, the old client and I
        QTRY_COMPARE_WITH_TIMEOUT(lobby->presence_title()->text(), header(everybody), 30000);

        // My table first, then the first hundred of the others by name; not the crowd.
        const QString at_my_table =
            u8(lobby_texts::PRESENCE_LINE)
                .arg(u8(lobby_texts::MARK_TABLE), "%1", u8(lobby_texts::AT_TABLE).arg("Masa 1"));
        const auto lines = [&] { return label_texts(lobby->presence_panel()); };
        QTRY_COMPARE(lines().size(), 2 + view_limit);
        QCOMPARE(lines().mid(0, 3), (QStringList{at_my_table.arg("izleyici"),
                                                 at_my_table.arg("zz-masa"), lobby_line("eski")}));
        QCOMPARE(lines().last(), lobby_line("k0098"));
        QTRY_COMPARE(names_heard(old).size(), view_limit);

        // Somebody comes: the first by name, within a second, and the last one goes out of view.
        QElapsedTimer clock;
        clock.start();
        auto comer = std::make_unique<Bystander>(server.port(), newcomer.value().token);
        QVERIFY(QTest::qWaitFor([&] { return lines().value(2) == lobby_line("aaa"); }, 1000));
        qInfo("a newcomer showed after %lld ms", clock.elapsed());
        QCOMPARE(lobby->presence_title()->text(), header(everybody + 1));
        QCOMPARE(lines().size(), 2 + view_limit);
        QCOMPARE(lines().last(), lobby_line("k0097"));
        // The count comes with every change of the list itself, at once.
        QTRY_VERIFY(names_heard(old).contains("aaa"));
        int total = 0;
        QCOMPARE(names_heard(old, &total).size(), view_limit);
        QCOMPARE(total, everybody + 1);

        // Somebody in view goes, within a second, and the next by name comes into view.
        clock.restart();
        online[5]->leave();
        QVERIFY(QTest::qWaitFor([&] { return !lines().contains(lobby_line("k0005")); }, 1000));
        qInfo("a leaver went after %lld ms", clock.elapsed());
        QCOMPARE(lobby->presence_title()->text(), header(everybody));
        QCOMPARE(lines().last(), lobby_line("k0098"));
        QTRY_VERIFY(!names_heard(old).contains("k0005"));
        QCOMPARE(old.count("presence:change"), 0);

        // My neighbour leaves my table: no longer listed first, and, last by name, out of view.
        QVERIFY(!post(server, "/api/tables/" + table + "/leave", neighbour).contains("error"));
        QVERIFY(QTest::qWaitFor([&] { return lines().size() == 1 + view_limit; }, 1000));
        QCOMPARE(lines().mid(0, 2), (QStringList{at_my_table.arg("izleyici"), lobby_line("aaa")}));
        QVERIFY(!lines().join(u'\n').contains("zz-masa"));
        QCOMPARE(lobby->presence_title()->text(), header(everybody));
    }

    // With more tables open than the server lists, the list shows those it gets and says how
    // many are open.
    void the_table_list_says_how_many_tables_it_leaves_out() {
        TestServer server;
        QVERIFY(server.start());
        constexpr int open = 120;
        QVERIFY(server.app().lobby().set_max_open_tables(open).ok());
        for (int i = 0; i < open; ++i) {
            const QString name = QStringLiteral("kurucu%1").arg(i);
            auto done = server.app().accounts().sign_up(name, name + "@example.com", "parola123");
            QVERIFY(done.ok());
            const server::User* user = server.app().accounts().find(done.value().user_id);
            QVERIFY(user);
            QVERIFY(server.app().lobby().create(*user, {}, 4).ok());
        }
        Player p(server, "p");
        p.sign_in(sign_up(server, "izleyici"));
        QVERIFY(p.wait_connected());
        p.open(ScreenId::TableList);
        auto* lobby = p.screen<TableList>();
        QVERIFY(lobby);
        const auto more = [&] { return lobby->table_list()->findChild<QLabel*>("moreTables"); };
        QTRY_VERIFY_WITH_TIMEOUT(more(), 10000);
        QCOMPARE(more()->text(), u8(lobby_texts::MORE_TABLES).arg(open).arg(100));
        QCOMPARE(lobby->table_list()->findChildren<QPushButton*>().size(), 100); // one KATIL each
    }
};

QTEST_MAIN(TestLobbyCrowd)
#include "test_lobby_crowd.moc"
