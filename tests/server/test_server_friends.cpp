// Friends and invitations through the real server: a request by user name, its answer, a
// friend removed; a block that stops the blocked person's requests and invitations without
// telling them; an invitation heard live on the channel, and found at the next sign-in while
// its table waits, gone once the table starts.

#include "server_fixture.h"
#include "server_test_main.h"

#include <QJsonArray>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;

namespace {

QStringList names(const Reply& r, const char* list) {
    QStringList out;
    for (const QJsonValue& v : r.json.value(QLatin1String(list)).toArray())
        out << v.toObject().value("name").toString();
    return out;
}

} // namespace

class TestServerFriends : public QObject {
    Q_OBJECT
private slots:
    void friend_flow_between_two_people();
    void a_block_stops_requests_and_invitations_unseen();
    void an_invitation_is_heard_live_and_at_the_next_sign_in();
};

void TestServerFriends::friend_flow_between_two_people() {
    TestServer s;
    QVERIFY(s.start());
    const Account ayse = s.sign_up("ayse");
    const Account mehmet = s.sign_up("mehmet");
    const auto friends_of = [&](const Account& a) {
        return s.request("GET", "/api/friends", {}, a.token);
    };

    // By user name, in any case; nobody by a name nobody has, nor oneself.
    QCOMPARE(s.request("POST", "/api/friends/requests", {{"username", "kimse"}}, ayse.token).status,
             404);
    QCOMPARE(s.request("POST", "/api/friends/requests", {{"username", "ayse"}}, ayse.token).status,
             400);
    const Reply sent =
        s.request("POST", "/api/friends/requests", {{"username", "MEHMET"}}, ayse.token);
    QCOMPARE(sent.status, 200);
    QCOMPARE(sent.json.value("state").toString(), QString("sent"));
    QCOMPARE(names(friends_of(ayse), "requestsOut"), QStringList{"mehmet"});
    QCOMPARE(names(friends_of(mehmet), "requestsIn"), QStringList{"ayse"});

    // Declined, it is gone from both lists; asked again and accepted, both are friends.
    QCOMPARE(
        s.request("POST", "/api/friends/requests/" + ayse.id + "/decline", {}, mehmet.token).status,
        200);
    QVERIFY(names(friends_of(mehmet), "requestsIn").isEmpty());
    QVERIFY(names(friends_of(ayse), "requestsOut").isEmpty());
    QCOMPARE(
        s.request("POST", "/api/friends/requests/" + ayse.id + "/accept", {}, mehmet.token).status,
        404);
    QVERIFY(
        s.request("POST", "/api/friends/requests", {{"username", "mehmet"}}, ayse.token).status ==
        200);
    QCOMPARE(
        s.request("POST", "/api/friends/requests/" + ayse.id + "/accept", {}, mehmet.token).status,
        200);
    QCOMPARE(names(friends_of(ayse), "friends"), QStringList{"mehmet"});
    QCOMPARE(names(friends_of(mehmet), "friends"), QStringList{"ayse"});
    QVERIFY(names(friends_of(mehmet), "requestsIn").isEmpty());

    // Two who ask each other are friends at the second request.
    const Account zeynep = s.sign_up("zeynep");
    QVERIFY(
        s.request("POST", "/api/friends/requests", {{"username", "zeynep"}}, ayse.token).status ==
        200);
    QCOMPARE(s.request("POST", "/api/friends/requests", {{"username", "ayse"}}, zeynep.token)
                 .json.value("state")
                 .toString(),
             QString("friends"));
    QCOMPARE(names(friends_of(ayse), "friends"), (QStringList{"mehmet", "zeynep"}));

    // Removed by either, gone for both.
    QCOMPARE(s.request("DELETE", "/api/friends/" + ayse.id, {}, mehmet.token).status, 200);
    QCOMPARE(names(friends_of(ayse), "friends"), QStringList{"zeynep"});
    QVERIFY(names(friends_of(mehmet), "friends").isEmpty());
    // The lists are the store's: they outlive a restart.
    QVERIFY(s.restart());
    QCOMPARE(names(friends_of(zeynep), "friends"), QStringList{"ayse"});
}

void TestServerFriends::a_block_stops_requests_and_invitations_unseen() {
    TestServer s;
    QVERIFY(s.start());
    const Account ayse = s.sign_up("ayse");
    const Account mehmet = s.sign_up("mehmet");
    QVERIFY(
        s.request("POST", "/api/friends/requests", {{"username", "mehmet"}}, ayse.token).status ==
        200);
    QVERIFY(s.request("POST", "/api/friends/requests/" + ayse.id + "/accept", {}, mehmet.token)
                .status == 200);
    // Ayşe blocks Mehmet: the friendship goes.
    QCOMPARE(s.request("POST", "/api/friends/blocks/" + mehmet.id, {}, ayse.token).status, 200);
    const Reply hers = s.request("GET", "/api/friends", {}, ayse.token);
    QVERIFY(names(hers, "friends").isEmpty());
    QCOMPARE(names(hers, "blocked"), QStringList{"mehmet"});
    // Mehmet's request is answered as any other, and never reaches her.
    const Reply asked =
        s.request("POST", "/api/friends/requests", {{"username", "ayse"}}, mehmet.token);
    QCOMPARE(asked.status, 200);
    QCOMPARE(asked.json.value("state").toString(), QString("sent"));
    QVERIFY(names(s.request("GET", "/api/friends", {}, ayse.token), "requestsIn").isEmpty());
    // She cannot ask him while the block stands.
    QCOMPARE(
        s.request("POST", "/api/friends/requests", {{"username", "mehmet"}}, ayse.token).status,
        409);
    // Nor can he invite her: no longer friends.
    const QString table = s.create_table(mehmet);
    QCOMPARE(
        s.request("POST", "/api/tables/" + table + "/invite", {{"userId", ayse.id}}, mehmet.token)
            .status,
        403);
    QVERIFY(s.request("GET", "/api/invitations", {}, ayse.token)
                .json.value("invitations")
                .toArray()
                .isEmpty());
    // The block lifted, a request reaches her again.
    QCOMPARE(s.request("DELETE", "/api/friends/blocks/" + mehmet.id, {}, ayse.token).status, 200);
    QVERIFY(
        s.request("POST", "/api/friends/requests", {{"username", "ayse"}}, mehmet.token).status ==
        200);
    QCOMPARE(names(s.request("GET", "/api/friends", {}, ayse.token), "requestsIn"),
             QStringList{"mehmet"});
}

void TestServerFriends::an_invitation_is_heard_live_and_at_the_next_sign_in() {
    TestServer s;
    QVERIFY(s.start());
    const Account ayse = s.sign_up("ayse");
    const Account mehmet = s.sign_up("mehmet");
    const Account zeynep = s.sign_up("zeynep");
    for (const Account* a : {&mehmet, &zeynep}) {
        QVERIFY(
            s.request("POST", "/api/friends/requests", {{"username", "ayse"}}, a->token).status ==
            200);
        QVERIFY(s.request("POST", "/api/friends/requests/" + a->id + "/accept", {}, ayse.token)
                    .status == 200);
    }
    const QString table = s.create_table(ayse);
    const QString invite = "/api/tables/" + table + "/invite";
    // Only a friend, and only by somebody at the table.
    QCOMPARE(s.request("POST", invite, {{"userId", ayse.id}}, mehmet.token).status, 403);
    const Account stranger = s.sign_up("yabanci");
    QCOMPARE(s.request("POST", invite, {{"userId", stranger.id}}, ayse.token).status, 403);

    // Mehmet is online: he hears it at once.
    WsPeer live;
    QVERIFY(live.open(s.ws_url(mehmet.token)));
    QVERIFY(live.emit_with_ack("lobby:join"));
    QCOMPARE(s.request("POST", invite, {{"userId", mehmet.id}}, ayse.token).status, 200);
    QVERIFY(live.wait_event("invitation:new"));
    const QJsonArray his =
        s.request("GET", "/api/invitations", {}, mehmet.token).json.value("invitations").toArray();
    QCOMPARE(his.size(), 1);
    QCOMPARE(his[0].toObject().value("tableId").toString(), table);
    QCOMPARE(his[0].toObject().value("fromName").toString(), QString("ayse"));
    // "HAYIR": declined, it is gone.
    QCOMPARE(s.request("POST", "/api/invitations/" + table + "/decline", {}, mehmet.token).status,
             200);
    QVERIFY(s.request("GET", "/api/invitations", {}, mehmet.token)
                .json.value("invitations")
                .toArray()
                .isEmpty());

    // Zeynep is away: the invitation waits for her next sign-in, across a restart too.
    QCOMPARE(s.request("POST", invite, {{"userId", zeynep.id}}, ayse.token).status, 200);
    QVERIFY(s.restart());
    const Reply later = s.request("POST", "/api/auth/login",
                                  {{"emailOrUsername", "zeynep"}, {"password", "parola123"}});
    QCOMPARE(later.status, 200);
    const QString token = later.json.value("token").toString();
    QCOMPARE(
        s.request("GET", "/api/invitations", {}, token).json.value("invitations").toArray().size(),
        1);
    // Seated at it, she is not asked again; once the table closes, the invitation goes.
    QCOMPARE(s.request("POST", "/api/tables/" + table + "/join", {}, token).status, 200);
    QVERIFY(s.request("GET", "/api/invitations", {}, token)
                .json.value("invitations")
                .toArray()
                .isEmpty());
    QCOMPARE(s.request("POST", "/api/tables/" + table + "/leave", {}, token).status, 200);
    QCOMPARE(
        s.request("GET", "/api/invitations", {}, token).json.value("invitations").toArray().size(),
        1);
    QCOMPARE(s.request("POST", "/api/tables/" + table + "/leave", {}, ayse.token).status, 200);
    QVERIFY(s.request("GET", "/api/invitations", {}, token)
                .json.value("invitations")
                .toArray()
                .isEmpty());
}

VORTA_SERVER_TEST_MAIN(TestServerFriends)
#include "test_server_friends.moc"
