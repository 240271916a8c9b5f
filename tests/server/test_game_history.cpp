// A game played through the server to its end is kept: its replay, rebuilt from the move log,
// passes through every state the server stored, across a restart of the server too, and the
// history shows it to its own players (and an administrator) alone.

#include "game_table.h"
#include "server/services/history.h"
#include "server_test_main.h"

#include <QElapsedTimer>
#include <QTest>
#include <map>

using namespace game_table;
using namespace vorta::server;
using vorta::server::testing::run_sql;

namespace {

// Two sets: people draw and throw by hand on every other turn and leave the rest to the turn
// timer; seat 0's connection goes for a while and comes back, the server restarts in the first
// set, and seat 1 gives up in the second. Every state the server stores is noted by version.
bool play_to_the_end(GameTable& g, std::map<qint64, QByteArray>& stored) {
    const auto note = [&] {
        const GameRecord* r = g.server.app().games().find(g.game);
        if (r) stored.emplace(r->version, r->engine);
    };
    note();
    bool surrendered = false;
    for (int step = 0; step < 20000; ++step) {
        if (step == 10 || step == 25) {
            GameService& games = g.server.app().games();
            const GameRecord* marked = step == 10 ? games.mark_away(g.game, g.people[0].id)
                                                  : games.mark_back(g.game, g.people[0].id);
            if (!marked) return false;
            note();
            continue;
        }
        if (step == 40 && (!g.server.restart() || !g.join_peers())) return false;
        const QJsonObject e = g.full();
        if (e.value("phase") == "gameEnd") return true;
        if (!surrendered && e.value("currentSet").toInt() == 2 && e.value("phase") == "playing") {
            if (g.server
                    .request("POST", "/api/games/" + g.game + "/surrender", {}, g.people[1].token)
                    .status != 200)
                return false;
            surrendered = true;
            note();
            continue;
        }
        const qint64 due = g.live().next_due();
        if (due <= 0) return false;
        const int seat = seat_on_turn(e);
        const bool person = e.value("phase") == "playing" && seat >= 0 && seat < 2 &&
                            !g.live().engine().is_bot(seat);
        if (person && step % 2 == 1) {
            if (!e.value("turnDrawn").toBool()) g.move(seat, "DKAL");
            note();
            for (const QString& card : hand_of(g.view(seat), seat))
                if (g.move(seat, "KAGITAT", {{"cardId", card}}).status == 200) break;
        } else {
            g.pass(std::max<qint64>(1, due - g.now()));
        }
        note();
    }
    return false;
}

} // namespace

class TestGameHistory : public QObject {
    Q_OBJECT
    std::unique_ptr<GameTable> _g;
    std::map<qint64, QByteArray> _stored;
    Account _stranger;

private slots:
    void initTestCase();
    void replay_passes_through_every_stored_state();
    void game_from_before_the_log_replays_from_the_start_after();
    void kept_game_is_read_by_its_own_players_alone_data();
    void kept_game_is_read_by_its_own_players_alone();
    void history_lists_the_game_with_its_placement();
    void game_end_rates_its_people_in_the_standings();
    void cleanupTestCase() { _g.reset(); }
};

void TestGameHistory::initTestCase() {
    _g = std::make_unique<GameTable>();
    QVERIFY(_g->open({{"setCount", 2}, {"minMoveTime", 5}}));
    QVERIFY(play_to_the_end(*_g, _stored));
    _stranger = _g->server.sign_up("zeynep");
}

namespace {

// The state after each stored change as the replay of the kept log reaches it, by version;
// empty when the log does not replay. `moves` counts the moves on the way.
std::map<qint64, QByteArray> replayed_states(const KeptGame& kept, int* moves = nullptr) {
    std::map<qint64, QByteArray> out;
    QString why;
    const bool played = history::replay(
        kept.log,
        [&](const history::ReplayStep& s) {
            for (const vorta::engine::Event& ev : s.events)
                if (moves) *moves += ev.kind == vorta::engine::Event::Kind::Move;
            // A change may log more than one entry: its state is the one after the last.
            if (s.last_of_entry) out[kept.log[s.entry].version] = s.game->to_text();
        },
        &why);
    if (!played) qWarning("replay: %s", qPrintable(why));
    return played ? out : std::map<qint64, QByteArray>{};
}

// Whether every stored state from version `from` on is the replay's.
QString first_difference(const std::map<qint64, QByteArray>& stored,
                         const std::map<qint64, QByteArray>& replayed, qint64 from) {
    for (const auto& [version, engine] : stored) {
        if (version < from) continue;
        const auto it = replayed.find(version);
        if (it == replayed.end()) return QStringLiteral("version %1 not replayed").arg(version);
        if (it->second != engine) return QStringLiteral("state of version %1 differs").arg(version);
    }
    return {};
}

} // namespace

void TestGameHistory::replay_passes_through_every_stored_state() {
    const std::optional<KeptGame> kept = _g->server.app().games().store().kept_game(_g->game);
    QVERIFY(kept);
    int moves = 0;
    const std::map<qint64, QByteArray> replayed = replayed_states(*kept, &moves);
    // Every stored change from the deal on (the game's first version) has its entries.
    QCOMPARE(replayed.begin()->first, _stored.begin()->first);
    QCOMPARE(qint64(replayed.size()), _stored.rbegin()->first - _stored.begin()->first + 1);
    const QString differs = first_difference(_stored, replayed, 0);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    QVERIFY(moves > 40);
    // Each set as dealt is the state the replay reached at its deal.
    QCOMPARE(kept->sets.size(), size_t(2));
    for (const SetRecord& set : kept->sets)
        QVERIFY(std::any_of(replayed.begin(), replayed.end(),
                            [&](const auto& kv) { return kv.second == set.state; }));
    QCOMPARE(kept->sets.front().state, kept->log.front().detail);
}

void TestGameHistory::game_from_before_the_log_replays_from_the_start_after() {
    // A game under way when the server, then without a move log, stopped: the first change
    // after the start logs the state it starts from.
    GameTable g;
    QVERIFY(g.open({{"setCount", 1}, {"minMoveTime", 5}}));
    for (int i = 0; i < 12; ++i)
        g.pass(std::max<qint64>(1, g.live().next_due() - g.now()));
    g.server.stop();
    QVERIFY(run_sql(g.server.store(), {QStringLiteral("DELETE FROM game_log")}).ok);
    QVERIFY(g.server.start());
    QVERIFY(g.join_peers());
    const qint64 from = g.server.app().games().find(g.game)->version + 1;
    std::map<qint64, QByteArray> stored;
    for (int i = 0; i < 2000 && g.full().value("phase") != "gameEnd"; ++i) {
        g.pass(std::max<qint64>(1, g.live().next_due() - g.now()));
        stored.emplace(g.server.app().games().find(g.game)->version,
                       g.server.app().games().find(g.game)->engine);
    }
    QCOMPARE(g.full().value("phase").toString(), QString("gameEnd"));
    const std::optional<KeptGame> kept = g.server.app().games().store().kept_game(g.game);
    QVERIFY(kept);
    QCOMPARE(kept->log.front().kind, QStringLiteral("state"));
    const std::map<qint64, QByteArray> replayed = replayed_states(*kept);
    QCOMPARE(replayed.begin()->first, from);
    const QString differs = first_difference(stored, replayed, from);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    // And the history serves its replay.
    QCOMPARE(g.server.request("GET", "/api/history/" + g.game, {}, g.people[0].token).status, 200);
}

void TestGameHistory::kept_game_is_read_by_its_own_players_alone_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("status");
    QTest::newRow("a player") << "ayse" << 200;
    QTest::newRow("a player who gave the seat up") << "mehmet" << 200;
    QTest::newRow("another user") << "zeynep" << 403;
    QTest::newRow("an administrator") << "yonetici" << 200;
}

void TestGameHistory::kept_game_is_read_by_its_own_players_alone() {
    QFETCH(QString, who);
    QFETCH(int, status);
    const QString token = who == "ayse"     ? _g->people[0].token
                          : who == "mehmet" ? _g->people[1].token
                          : who == "zeynep" ? _stranger.token
                                            : _g->admin.token;
    QElapsedTimer t;
    t.start();
    const Reply r = _g->server.request("GET", "/api/history/" + _g->game, {}, token);
    QCOMPARE(r.status, status);
    if (who == "ayse")
        qInfo("a kept game of two sets: %lld bytes, answered in %lld ms", qint64(r.raw.size()),
              t.elapsed());
    if (status != 200) {
        QVERIFY(!r.raw.contains("frames"));
        // Nor may the list of the player's games be asked for by another user.
        QCOMPARE(
            _g->server.request("GET", "/api/history?user=" + _g->people[0].id, {}, token).status,
            403);
        return;
    }
    const QJsonObject game = r.json.value("game").toObject();
    const QJsonArray frames = game.value("frames").toArray();
    QVERIFY(frames.size() > 40);
    QCOMPARE(frames.first().toObject().value("kind").toString(), QString("start"));
    const QJsonObject last = frames.last().toObject().value("state").toObject();
    QCOMPARE(last.value("phase").toString(), QString("gameEnd"));
    // Every hand is in the frames of a finished game.
    QCOMPARE(hand_of(last, 2).size(), player_of(last, 2).value("handCount").toInt());
    QCOMPARE(game.value("players").toArray().size(), 4);
    QCOMPARE(game.value("setResults").toArray().size(), 2);
}

void TestGameHistory::history_lists_the_game_with_its_placement() {
    const Reply list = _g->server.request("GET", "/api/history", {}, _g->people[1].token);
    QCOMPARE(list.status, 200);
    const QJsonArray games = list.json.value("games").toArray();
    QCOMPARE(games.size(), 1);
    const QJsonObject line = games[0].toObject();
    QCOMPARE(line.value("_id").toString(), _g->game);
    QCOMPARE(line.value("seat").toInt(), 1);
    // The seat given up ranks last.
    QCOMPARE(line.value("placement").toInt(), 4);
    QVERIFY(line.value("surrendered").toBool());
    QVERIFY(list.json.value("next").isNull());
    QCOMPARE(_g->server.request("GET", "/api/history", {}, _stranger.token)
                 .json.value("games")
                 .toArray()
                 .size(),
             0);
    const Reply bad = _g->server.request("GET", "/api/history?after=x", {}, _g->people[0].token);
    QCOMPARE(bad.status, 400);

    // The statistics of the player who stayed: both sets are the person's own.
    const int placement = _g->server.request("GET", "/api/history", {}, _g->people[0].token)
                              .json.value("games")
                              .toArray()[0]
                              .toObject()
                              .value("placement")
                              .toInt();
    const QJsonObject stats =
        _g->server.request("GET", "/api/history/stats", {}, _g->people[0].token)
            .json.value("stats")
            .toObject();
    QCOMPARE(stats.value("games").toInt(), 1);
    QCOMPARE(stats.value("sets").toInt(), 2);
    QCOMPARE(stats.value("wins").toInt(), placement == 1 ? 1 : 0);
    QCOMPARE(stats.value("averagePlacement").toDouble(), double(placement));
}

void TestGameHistory::game_end_rates_its_people_in_the_standings() {
    const Reply changes =
        _g->server.request("GET", "/api/standings/games/" + _g->game, {}, _g->people[0].token);
    QCOMPARE(changes.status, 200);
    std::map<QString, QJsonObject> by_name;
    for (const QJsonValue& v : changes.json.value("changes").toArray())
        by_name[v.toObject().value("name").toString()] = v.toObject();
    // The two people, and no bot; both rated for the first time, still provisional. The one
    // who gave the seat up ranks below the one who stayed, whatever the bots did.
    QCOMPARE(by_name.size(), size_t(2));
    const QJsonObject ayse = by_name["ayse"];
    const QJsonObject mehmet = by_name["mehmet"];
    QVERIFY(ayse.value("before").isNull());
    QVERIFY(ayse.value("provisional").toBool());
    QVERIFY(ayse.value("after").toInt() > 1500);
    QVERIFY(mehmet.value("after").toInt() < 1500);

    const Reply top = _g->server.request("GET", "/api/standings", {}, _g->people[1].token);
    QCOMPARE(top.status, 200);
    const QJsonArray rows = top.json.value("standings").toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toObject().value("name").toString(), QString("ayse"));
    QCOMPARE(rows[0].toObject().value("rating").toInt(), ayse.value("after").toInt());
    QVERIFY(top.json.value("next").isNull());
    QCOMPARE(top.json.value("me").toObject().value("place").toInt(), 2);
    QCOMPARE(top.json.value("around").toArray().size(), 2);
    // A page from the first row on; somebody without a rated game has no place.
    const Reply page = _g->server.request("GET", "/api/standings?limit=1", {}, _stranger.token);
    QCOMPARE(page.json.value("standings").toArray().size(), 1);
    const QString next = page.json.value("next").toString();
    QVERIFY(!next.isEmpty());
    QVERIFY(page.json.value("me").isNull());
    const Reply rest =
        _g->server.request("GET", "/api/standings?limit=1&after=" + QUrl::toPercentEncoding(next),
                           {}, _stranger.token);
    QCOMPARE(rest.json.value("standings").toArray().size(), 1);
    QCOMPARE(rest.json.value("standings").toArray()[0].toObject().value("place").toInt(), 2);
    QCOMPARE(_g->server.request("GET", "/api/standings?after=1,2,x", {}, _stranger.token).status,
             400);
}

VORTA_SERVER_TEST_MAIN(TestGameHistory)
#include "test_game_history.moc"
