// The finished games the store keeps: a store from before they were kept takes them up by
// itself, a user's games come back newest first a page at a time, the statistics add up, and
// each seat's part in a game is counted from its set results as the game was played.

#include "protocol/names.h"
#include "server/services/history.h"
#include "server/store/sql_store.h"
#include "server_test_main.h"
#include "stores_under_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace vorta::server;
using namespace vorta::server::testing;
namespace engine = vorta::engine;

namespace {

struct FreshStore {
    QTemporaryDir dir;
    TestStore store = fresh_store(dir.path());
    const SqlStoreConfig& config = store.config;
};

const QString ali = QStringLiteral("6b0000000000000000000001");
const QString veli = QStringLiteral("6b0000000000000000000002");

QString game_id(int i) {
    return QStringLiteral("6c%1").arg(i, 22, 10, QLatin1Char('0'));
}

// A finished game of ali (seat 0, placed `placement`) and veli (seat 1) against two bots,
// ending at `finished_at`, as the game service hands it to the store.
GameRecord finished_game(int i, const QString& finished_at, int placement = 1) {
    GameRecord g;
    g.id = game_id(i);
    g.table_id = QStringLiteral("6a%1").arg(i, 22, 10, QLatin1Char('0'));
    g.status = QStringLiteral("finished");
    g.engine = "{}";
    g.created_at = QStringLiteral("2026-01-01T00:00:00.000Z");
    g.updated_at = finished_at;
    g.version = 9;
    g.log = {{1000, QStringLiteral("advance"), -1, "{}"}};
    GameSummary s;
    s.game_id = g.id;
    s.table_id = g.table_id;
    s.table_name = QStringLiteral("Masa %1").arg(i);
    s.rules = "{}";
    s.results = "[]";
    s.started_at = g.created_at;
    s.finished_at = finished_at;
    s.winner_seat = placement == 1 ? 0 : 1;
    HistorySeat a{0, ali, {}, false, false, placement, 40, 2, 1, 1, 30, 0, 0};
    HistorySeat v{1, veli, {}, false, false, placement == 1 ? 2 : 1, 50, 2, 2, 0, 44, 1, 7};
    HistorySeat b1{2, {}, QStringLiteral("BOT 3"), true, false, 3, 60};
    HistorySeat b2{3, {}, QStringLiteral("BOT 4"), true, false, 4, 70};
    s.seats = {a, v, b1, b2};
    g.summary = s;
    return g;
}

bool keep(SqlStore& store, const GameRecord& g) {
    Table t;
    t.id = g.table_id;
    t.name = g.summary && !g.summary->table_name.isEmpty() ? g.summary->table_name
                                                           : QStringLiteral("Masa");
    t.status = QStringLiteral("finished");
    t.creator_id = ali;
    t.created_at = g.created_at;
    return store.transaction([&] { return store.save_table(t) && store.save_game(g); });
}

bool add_users(SqlStore& store) {
    for (const auto& [id, name] : {std::pair{ali, "ali"}, std::pair{veli, "veli"}})
        if (!store.insert_user(User{id, QLatin1String(name),
                                    QLatin1String(name) + QStringLiteral("@example.com"),
                                    QStringLiteral("$argon2id$x"), false, 1000,
                                    QStringLiteral("2026-01-01T00:00:00.000Z")}))
            return false;
    return true;
}

// One set's result as the engine writes it: each seat's score and the parts of its breakdown.
struct Row {
    int score;
    const char* durum;
    int carpan = 1;
    int cekilme = 0;
    bool bot_for_absent = false;
};
QJsonObject set_result(int set_no, const std::vector<Row>& rows) {
    namespace doc = vorta::protocol::doc;
    QJsonArray scores;
    for (int s = 0; s < int(rows.size()); ++s) {
        QJsonObject row{{doc::seat, s},
                        {doc::score, rows[s].score},
                        {doc::breakdown, QJsonObject{{doc::durum, QString::fromUtf8(rows[s].durum)},
                                                     {doc::carpan, rows[s].carpan},
                                                     {doc::cekilme_ceza, rows[s].cekilme}}}};
        if (rows[s].bot_for_absent) row.insert(doc::stand_in, true);
        scores.append(row);
    }
    return {{doc::set_no, set_no}, {doc::scores, scores}};
}

} // namespace

class TestServerKeptGames : public QObject {
    Q_OBJECT
private slots:
    void store_from_before_keeps_games_from_its_upgrade();
    void pages_run_newest_first_without_gaps_or_repeats();
    void statistics_add_up_every_game_of_the_user();
    void game_whose_table_had_no_name_is_kept();
    void a_seats_part_is_counted_from_its_sets_data();
    void a_seats_part_is_counted_from_its_sets();
    void placement_puts_seats_given_up_last();
};

void TestServerKeptGames::store_from_before_keeps_games_from_its_upgrade() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    const std::vector<Migration>& all = schema_migrations();
    // The schema as it stood before games were kept, with a finished game in it.
    const auto kept_step = std::find_if(all.begin(), all.end(), [](const Migration& m) {
        return !m.empty() && m.front().contains(QLatin1String("CREATE TABLE game_log"));
    });
    QVERIFY(kept_step != all.end());
    std::vector<Migration> before(all.begin(), kept_step);
    {
        SqlStore store(fresh.config, before);
        QVERIFY2(store.open(), qPrintable(store.last_error()));
        QVERIFY(add_users(store));
        GameRecord old = finished_game(1, QStringLiteral("2026-01-01T10:00:00.000Z"));
        old.log.clear();
        old.summary.reset();
        QVERIFY(keep(store, old));
    }
    SqlStore store(fresh.config);
    QVERIFY2(store.open(), qPrintable(store.last_error()));
    QCOMPARE(store.schema_version(), int(all.size()));
    // The old game was never kept; the first one after the upgrade is.
    QVERIFY(store.history_of(ali, {}, 10).empty());
    QVERIFY(!store.kept_game(game_id(1)));
    QVERIFY2(keep(store, finished_game(2, QStringLiteral("2026-01-02T10:00:00.000Z"))),
             qPrintable(store.last_error()));
    const std::vector<HistoryLine> lines = store.history_of(ali, {}, 10);
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines[0].game_id, game_id(2));
    const std::optional<KeptGame> kept = store.kept_game(game_id(2));
    QVERIFY(kept);
    QCOMPARE(kept->log.size(), size_t(1));
    QCOMPARE(kept->summary.seats.size(), size_t(4));
    QCOMPARE(kept->summary.seats[2].name, QStringLiteral("BOT 3"));
    QVERIFY(kept->summary.seats[2].user_id.isEmpty());
}

void TestServerKeptGames::pages_run_newest_first_without_gaps_or_repeats() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    QVERIFY(add_users(store));
    // Seven games, three of them ending in the same millisecond: a page that ends among those
    // must go on with the next of them, not skip or repeat one.
    const QStringList ends = {"2026-01-01T10:00:00.000Z", "2026-01-03T10:00:00.000Z",
                              "2026-01-02T10:00:00.000Z", "2026-01-02T10:00:00.000Z",
                              "2026-01-02T10:00:00.000Z", "2026-01-04T10:00:00.000Z",
                              "2026-01-05T10:00:00.000Z"};
    for (int i = 0; i < int(ends.size()); ++i)
        QVERIFY2(keep(store, finished_game(i, ends[i])), qPrintable(store.last_error()));
    QStringList seen;
    HistoryCursor after;
    for (int page = 0; page < 5; ++page) {
        const std::vector<HistoryLine> lines = store.history_of(ali, after, 3);
        for (const HistoryLine& l : lines) {
            QCOMPARE(l.seat.seat, 0);
            QCOMPARE(l.seat.user_id, ali);
            QCOMPARE(l.table_name, QStringLiteral("Masa %1").arg(l.game_id.mid(2).toInt()));
            seen.append(l.game_id);
        }
        if (lines.size() < 3) break;
        after = {lines.back().finished_at, lines.back().game_id};
    }
    // Newest first; among those that ended together, the higher id first.
    const QStringList expected = {game_id(6), game_id(5), game_id(1), game_id(4),
                                  game_id(3), game_id(2), game_id(0)};
    QCOMPARE(seen, expected);
    // Nobody else's games come along.
    QCOMPARE(store.history_of(QStringLiteral("6b0000000000000000000009"), {}, 3).size(), size_t(0));
}

void TestServerKeptGames::statistics_add_up_every_game_of_the_user() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    QVERIFY(add_users(store));
    QVERIFY(keep(store, finished_game(1, QStringLiteral("2026-01-01T10:00:00.000Z"), 1)));
    QVERIFY(keep(store, finished_game(2, QStringLiteral("2026-01-02T10:00:00.000Z"), 2)));
    const HistoryStats a = store.history_stats(ali);
    QCOMPARE(a.games, 2);
    QCOMPARE(a.wins, 1);
    QCOMPARE(a.placement_sum, qint64(3));
    QCOMPARE(a.sets, qint64(4));
    QCOMPARE(a.sets_opened, qint64(2));
    QCOMPARE(a.sets_double, qint64(2));
    QCOMPARE(a.penalty, qint64(60));
    const HistoryStats v = store.history_stats(veli);
    QCOMPARE(v.wins, 1);
    QCOMPARE(v.bot_sets, qint64(2));
    QCOMPARE(v.bot_score, qint64(14));
    QCOMPARE(store.history_stats(QStringLiteral("6b0000000000000000000009")).games, 0);
}

void TestServerKeptGames::game_whose_table_had_no_name_is_kept() {
    FreshStore fresh;
    QVERIFY2(fresh.store.ok(), qPrintable(fresh.store.error));
    SqlStore store(fresh.config);
    QVERIFY(store.open());
    QVERIFY(add_users(store));
    // The game service knows a table's name only from the lobby; without it the game must
    // still end (a refused write would refuse the change that ends it, at every try).
    GameRecord g = finished_game(1, QStringLiteral("2026-01-01T10:00:00.000Z"));
    g.summary->table_name = QString();
    QVERIFY2(keep(store, g), qPrintable(store.last_error()));
    const std::vector<HistoryLine> lines = store.history_of(ali, {}, 10);
    QCOMPARE(lines.size(), size_t(1));
    QVERIFY(lines[0].table_name.isEmpty());
}

void TestServerKeptGames::a_seats_part_is_counted_from_its_sets_data() {
    QTest::addColumn<QJsonArray>("results");
    QTest::addColumn<bool>("surrendered");
    // sets, opened, doubles, penalty, bot sets, bot score of seat 0
    QTest::addColumn<QList<int>>("expected");
    const Row other{10, "elde 3 kart"};
    QTest::newRow("won, then left with cards")
        << QJsonArray{set_result(1, {{-50, "bitirdi"}, other, other, other}),
                      set_result(2, {{24, "elde 2 kart"}, other, other, other})}
        << false << QList<int>{2, 2, 0, -26, 0, 0};
    QTest::newRow("never opened, once double")
        << QJsonArray{set_result(1, {{120, "açmadı"}, other, other, other}),
                      set_result(2, {{-100, "bitirdi", 2}, other, other, other})}
        << false << QList<int>{2, 1, 1, 20, 0, 0};
    QTest::newRow("a bot played one set while away")
        << QJsonArray{set_result(1, {{30, "elde 4 kart"}, other, other, other}),
                      set_result(2, {{-50, "bitirdi", 1, 0, true}, other, other, other})}
        << false << QList<int>{1, 1, 0, 30, 1, -50};
    QTest::newRow("given up in the first set: the second is not the person's")
        << QJsonArray{set_result(1, {{320, "çekildi, açmadı", 1, 200}, other, other, other}),
                      set_result(2, {{-50, "bitirdi"}, other, other, other})}
        << true << QList<int>{1, 0, 0, 320, 0, 0};
    QTest::newRow("given up after opening")
        << QJsonArray{set_result(1, {{215, "çekildi, elde 5 kart", 1, 200}, other, other, other})}
        << true << QList<int>{1, 1, 0, 215, 0, 0};
    QTest::newRow("no sets at all") << QJsonArray{} << false << QList<int>{0, 0, 0, 0, 0, 0};
}

void TestServerKeptGames::a_seats_part_is_counted_from_its_sets() {
    QFETCH(QJsonArray, results);
    QFETCH(bool, surrendered);
    QFETCH(QList<int>, expected);
    engine::EngineState st;
    st.seats[0] = {surrendered, "6b0000000000000000000001", "ali", {}, surrendered};
    for (int s = 1; s < engine::SEATS; ++s)
        st.seats[static_cast<size_t>(s)] = {true, {}, {}, "BOT", false};
    const HistorySeat h = history::seats_of_finished(st, results)[0];
    QCOMPARE((QList<int>{h.sets, h.sets_opened, h.sets_double, h.penalty, h.bot_sets, h.bot_score}),
             expected);
    // A seat given up stays the person's in the history.
    QCOMPARE(h.user_id, ali);
    QVERIFY(!h.is_ai);
}

void TestServerKeptGames::placement_puts_seats_given_up_last() {
    engine::EngineState st;
    for (int s = 0; s < engine::SEATS; ++s)
        st.seats[static_cast<size_t>(s)] = {true, {}, {}, "BOT", false};
    st.seats[0] = {true, "6b0000000000000000000001", "ali", {}, true};
    st.scores = {-100, 40, 40, 10};
    const std::vector<HistorySeat> seats = history::seats_of_finished(st, {});
    // The lowest total wins, the lower seat on a tie; the seat given up ranks last however low.
    QCOMPARE((QList<int>{seats[0].placement, seats[1].placement, seats[2].placement,
                         seats[3].placement}),
             (QList<int>{4, 2, 3, 1}));
}

VORTA_SERVER_TEST_MAIN(TestServerKeptGames)
#include "test_server_kept_games.moc"
