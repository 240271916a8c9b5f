// The ratings the store keeps: a finished game moves its people's ratings in the same write that
// keeps it, unless it does not count; the standings page along their index with each place
// counted as the walk from the top counts it; a store from before the ratings and the friends
// takes them up.

#include "server/store/sql_store.h"
#include "server_test_main.h"
#include "stores_under_test.h"

#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace vorta::server;
using namespace vorta::server::testing;
namespace rating = vorta::server::rating;

namespace {

struct FreshStore {
    QTemporaryDir dir;
    TestStore store = fresh_store(dir.path());
    const SqlStoreConfig& config = store.config;
};

QString user_id(int i) {
    return QStringLiteral("6b%1").arg(i, 22, 10, QLatin1Char('0'));
}

bool add_users(SqlStore& store, int count) {
    for (int i = 1; i <= count; ++i)
        if (!store.insert_user(User{user_id(i), QStringLiteral("oyuncu%1").arg(i),
                                    QStringLiteral("o%1@example.com").arg(i),
                                    QStringLiteral("$argon2id$x"), false, 1000,
                                    QStringLiteral("2026-01-01T00:00:00.000Z")}))
            return false;
    return true;
}

// One seat: a user by number (0 for a bot), placement, and whether a bot played some of its
// sets while the person was away.
struct Place {
    int user = 0;
    int placement = 0;
    bool away = false;
};

// A finished game `i` with these seats, as the game service hands it to the store.
GameRecord finished_game(int i, const std::vector<Place>& places, bool rated = true) {
    GameRecord g;
    g.id = QStringLiteral("6c%1").arg(i, 22, 10, QLatin1Char('0'));
    g.table_id = QStringLiteral("6a%1").arg(i, 22, 10, QLatin1Char('0'));
    g.status = QStringLiteral("finished");
    g.engine = "{}";
    g.created_at = QStringLiteral("2026-01-01T00:00:00.000Z");
    g.updated_at = QStringLiteral("2026-01-01T01:00:00.000Z");
    g.version = 9;
    GameSummary s;
    s.game_id = g.id;
    s.table_id = g.table_id;
    s.table_name = QStringLiteral("Masa %1").arg(i);
    s.rules = "{}";
    s.results = "[]";
    s.started_at = g.created_at;
    s.finished_at = g.updated_at;
    s.private_table = !rated;
    for (int seat = 0; seat < int(places.size()); ++seat) {
        const Place& p = places[size_t(seat)];
        HistorySeat h;
        h.seat = seat;
        h.is_ai = p.user == 0;
        h.user_id = h.is_ai ? QString() : user_id(p.user);
        h.name = h.is_ai ? QStringLiteral("BOT") : QString();
        h.placement = p.placement;
        h.bot_sets = p.away ? 1 : 0;
        s.seats.push_back(h);
    }
    g.summary = s;
    return g;
}

bool keep(SqlStore& store, const GameRecord& g) {
    Table t;
    t.id = g.table_id;
    t.name = g.summary->table_name;
    t.status = QStringLiteral("finished");
    t.creator_id = user_id(1);
    t.created_at = g.created_at;
    return store.transaction([&] { return store.save_table(t) && store.save_game(g); });
}

// Walks the standings a page of `size` at a time from the top.
std::vector<Standing> walk(SqlStore& store, int size) {
    std::vector<Standing> all;
    std::optional<Standing> after;
    for (int page = 0; page < 100; ++page) {
        const std::vector<Standing> rows = store.standings(after, size);
        all.insert(all.end(), rows.begin(), rows.end());
        if (int(rows.size()) < size) break;
        after = rows.back();
    }
    return all;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Place>)

class TestServerStandings : public QObject {
    Q_OBJECT
private slots:
    void a_finished_game_rates_its_people_data();
    void a_finished_game_rates_its_people();
    void pages_and_places_agree_with_the_walk_from_the_top();
    void store_from_before_takes_up_ratings_and_friends();
};

void TestServerStandings::a_finished_game_rates_its_people_data() {
    QTest::addColumn<std::vector<Place>>("places");
    QTest::addColumn<bool>("rated");
    // The users whose rating the game changes, from the largest gain to the largest loss.
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("four people") << std::vector<Place>{{3, 2}, {1, 4}, {2, 1}, {4, 3}} << true
                                 << QList<int>{2, 3, 4, 1};
    QTest::newRow("two people and two bots")
        << std::vector<Place>{{0, 1}, {1, 3}, {0, 2}, {2, 4}} << true << QList<int>{1, 2};
    QTest::newRow("one person and three bots")
        << std::vector<Place>{{1, 1}, {0, 2}, {0, 3}, {0, 4}} << true << QList<int>{};
    QTest::newRow("a game that does not count")
        << std::vector<Place>{{1, 1}, {2, 2}, {0, 3}, {0, 4}} << false << QList<int>{};
    QTest::newRow("the winner's seat was played by a bot for a while")
        << std::vector<Place>{{1, 1, true}, {2, 2}, {3, 3}, {0, 4}} << true << QList<int>{2, 3, 1};
}

void TestServerStandings::a_finished_game_rates_its_people() {
    QFETCH(std::vector<Place>, places);
    QFETCH(bool, rated);
    QFETCH(QList<int>, order);
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    QVERIFY(add_users(store, 4));
    const GameRecord g = finished_game(1, places, rated);
    QVERIFY2(keep(store, g), qPrintable(store.last_error()));
    const std::vector<RatingChange> changes = store.rating_changes(g.id);
    QCOMPARE(int(changes.size()), int(order.size()));
    std::map<QString, RatingChange> by_user;
    for (const RatingChange& c : changes)
        by_user[c.user_id] = c;
    for (int i = 0; i < int(order.size()); ++i) {
        const QString id = user_id(order[i]);
        QVERIFY(by_user.count(id));
        const RatingChange& c = by_user[id];
        QVERIFY(c.first);
        QCOMPARE(c.before.rating, rating::Rating{}.rating);
        if (i > 0) QVERIFY(c.after.rating < by_user[user_id(order[i - 1])].after.rating);
        // The standing is what the change left, and its place the order of the game.
        const std::optional<Standing> st = store.standing_of(id);
        QVERIFY(st);
        QCOMPARE(st->games, 1);
        QCOMPARE(st->rating.rating, c.after.rating);
        QVERIFY(rating::provisional(st->rating));
        QCOMPARE(st->place, qint64(i + 1));
    }
    for (int u = 1; u <= 4; ++u)
        if (!order.contains(u)) QVERIFY(!store.standing_of(user_id(u)));
    QCOMPARE(int(walk(store, 100).size()), int(order.size()));
}

void TestServerStandings::pages_and_places_agree_with_the_walk_from_the_top() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    QVERIFY(add_users(store, 10));
    // Pairs of newcomers end equal: several people share each point, and the pages must cut
    // through them by id. Then games between the winners and the losers move some of them on,
    // so that the counts of people at a point are taken from and added to.
    int game = 0;
    for (int a = 1; a <= 9; a += 2)
        QVERIFY(keep(store, finished_game(++game, {{a, 1}, {a + 1, 2}, {0, 3}, {0, 4}})));
    QVERIFY(keep(store, finished_game(++game, {{3, 1}, {1, 2}, {0, 3}, {0, 4}})));
    QVERIFY(keep(store, finished_game(++game, {{4, 1}, {6, 2}, {8, 3}, {0, 4}})));
    const std::vector<Standing> all = walk(store, 100);
    QCOMPARE(all.size(), size_t(10));
    for (std::size_t i = 1; i < all.size(); ++i) {
        const int above = rating::points(all[i - 1].rating);
        const int here = rating::points(all[i].rating);
        QVERIFY(above > here || (above == here && all[i - 1].user_id < all[i].user_id));
    }
    for (int size : {1, 3, 4}) {
        const std::vector<Standing> paged = walk(store, size);
        QCOMPARE(paged.size(), all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            QCOMPARE(paged[i].user_id, all[i].user_id);
            QCOMPARE(paged[i].place, qint64(i + 1));
        }
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::optional<Standing> st = store.standing_of(all[i].user_id);
        QVERIFY(st);
        QCOMPARE(st->place, qint64(i + 1));
        // Up to two places either side, the person's own among them.
        const std::vector<Standing> around = store.standings_around(*st, 2);
        const std::size_t from = i >= 2 ? i - 2 : 0;
        const std::size_t to = std::min(all.size(), i + 3);
        QCOMPARE(around.size(), to - from);
        for (std::size_t k = 0; k < around.size(); ++k) {
            QCOMPARE(around[k].user_id, all[from + k].user_id);
            QCOMPARE(around[k].place, qint64(from + k + 1));
        }
    }
}

void TestServerStandings::store_from_before_takes_up_ratings_and_friends() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    const std::vector<Migration>& all = schema_migrations();
    const std::vector<Migration> before(all.begin(), all.end() - 1);
    {
        SqlStore store(fresh.config, before);
        QVERIFY2(store.open(), qPrintable(store.last_error()));
        QVERIFY(add_users(store, 2));
        // A server of then kept games without rating them.
        QVERIFY2(keep(store, finished_game(1, {{1, 1}, {2, 2}, {0, 3}, {0, 4}}, false)),
                 qPrintable(store.last_error()));
    }
    SqlStore store(fresh.config);
    QVERIFY2(store.open(), qPrintable(store.last_error()));
    QCOMPARE(store.schema_version(), int(all.size()));
    // The game before the upgrade is kept but not rated; the first one after it is.
    QVERIFY(!store.standing_of(user_id(1)));
    QVERIFY(store.standings({}, 10).empty());
    QVERIFY(keep(store, finished_game(2, {{2, 1}, {1, 2}, {0, 3}, {0, 4}})));
    const std::vector<Standing> rows = store.standings({}, 10);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].user_id, user_id(2));
    QCOMPARE(rows[1].place, qint64(2));
    // Friends and invitations, too, are kept from the upgrade on.
    QVERIFY(store.befriend(user_id(1), user_id(2), QStringLiteral("2026-01-03T00:00:00.000Z")));
    QVERIFY(store.put_invitation({user_id(2), QStringLiteral("6a0000000000000000000009"),
                                  user_id(1), QStringLiteral("2026-01-03T00:00:00.000Z")}));
    QCOMPARE(store.friend_links(user_id(2)).friends, std::vector<QString>{user_id(1)});
    QCOMPARE(store.invitations_to(user_id(2)).size(), size_t(1));
}

VORTA_SERVER_TEST_MAIN(TestServerStandings)
#include "test_server_standings.moc"
