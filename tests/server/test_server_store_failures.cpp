// When the store refuses a write, the server answers with an error and changes nothing: not
// the memory it serves from, not what it tells the rooms. Once the store works again the same
// request succeeds, as if the failed one had never been made.

#include "server/engine/cards.h"
#include "server/services/accounts.h"
#include "server/services/game_service.h"
#include "server/services/lobby.h"
#include "server/store/sql_store.h"
#include "server_test_main.h"
#include "stores_under_test.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace vorta::server;

namespace {

// The real store, with a switch that makes every write fail.
class FlakyStore final : public Store {
public:
    explicit FlakyStore(SqlStoreConfig c) : _real(std::move(c)) {}
    bool open() { return _real.open(); }
    bool failing = false;
    bool failing_tables = false; // only the writes of tables fail
    int tables_saved = 0;

    bool load(StoredState& out) override { return _real.load(out); }
    bool transaction(const std::function<bool()>& work) override {
        return !failing && _real.transaction(work);
    }
    bool insert_user(const User& u) override { return !failing && _real.insert_user(u); }
    bool set_admin(const QString& id, bool a) override {
        return !failing && _real.set_admin(id, a);
    }
    bool update_chips(const QString& id, qint64 c) override {
        return !failing && _real.update_chips(id, c);
    }
    bool replace_sessions(const Session& s) override {
        return !failing && _real.replace_sessions(s);
    }
    bool delete_session(const QString& h) override { return !failing && _real.delete_session(h); }
    bool save_table(const Table& t) override {
        ++tables_saved;
        return !failing && !failing_tables && _real.save_table(t);
    }
    bool delete_table(const QString& id) override { return !failing && _real.delete_table(id); }
    bool save_game(const GameRecord& g) override { return !failing && _real.save_game(g); }
    bool save_settings(const Settings& s) override { return !failing && _real.save_settings(s); }
    bool touch_session(const QString& h, const QString& at) override {
        return !failing && _real.touch_session(h, at);
    }
    std::optional<Table> find_table(const QString& id) override { return _real.find_table(id); }
    std::optional<GameRecord> find_game(const QString& id) override { return _real.find_game(id); }
    std::vector<Table> closed_tables() override { return _real.closed_tables(); }
    bool set_aside_table(const QString& id) override {
        return !failing && _real.set_aside_table(id);
    }
    bool set_aside_game(const QString& id) override { return !failing && _real.set_aside_game(id); }
    QString last_error() const override { return QStringLiteral("refused by the test"); }

private:
    SqlStore _real;
};

class CountingNotifier final : public Notifier {
public:
    int calls = 0;
    void table_changed(const Table&) override { ++calls; }
    void game_changed(const GameRecord&, bool) override { ++calls; }
    void table_removed(const QString&, const QString&) override { ++calls; }
    void sign_ins_ended(const QStringList&) override { ++calls; }
};

struct World {
    std::shared_ptr<QTemporaryDir> dir = std::make_shared<QTemporaryDir>();
    std::shared_ptr<const vorta::server::testing::TestStore> stored =
        std::make_shared<vorta::server::testing::TestStore>(
            vorta::server::testing::fresh_store(dir->path()));
    FlakyStore store{stored->config};
    qint64 now = 1'700'000'000'000;
    Clock clock = [this] { return now; };
    Accounts accounts{store, PasswordHasher({1, 8 * 1024}), clock};
    GameService games{store, clock};
    Lobby lobby{store, accounts, games, clock};
    CountingNotifier notifier;

    World() {
        init_sodium();
        lobby.set_notifier(&notifier);
    }
    // The server started again on the same store.
    explicit World(const World& before) : dir(before.dir), stored(before.stored), now(before.now) {
        init_sodium();
        lobby.set_notifier(&notifier);
        StoredState state;
        if (!store.open() || !store.load(state)) return;
        accounts.load(state);
        games.load(state);
        lobby.load(state);
    }
    QString stored_status_of_table(const QString& id) {
        const std::optional<Table> t = store.find_table(id);
        return t ? t->status : QString();
    }
    QString stored_status_of_game(const QString& id) {
        const std::optional<GameRecord> g = store.find_game(id);
        return g ? g->status : QString();
    }
    const User& user(const QString& name) {
        const auto done = accounts.sign_up(name, name + QStringLiteral("@example.com"),
                                           QStringLiteral("parola123"));
        return *accounts.find(done.value().user_id);
    }
};

// What a refused change would have changed, seen from outside.
QString picture(World& w) {
    QStringList parts;
    for (const Table* t : w.lobby.tables(true)) {
        QStringList seats;
        for (const Seat& s : t->seats)
            seats << QStringLiteral("%1%2").arg(s.seat_index).arg(s.is_ai ? "b" : "p");
        parts << QStringLiteral("%1:%2:%3").arg(t->name, t->status, seats.join(u','));
    }
    parts << QString::number(w.lobby.open_count())
          << QString::number(w.lobby.settings().max_open_tables);
    return parts.join(u'|');
}

} // namespace

class TestServerStoreFailures : public QObject {
    Q_OBJECT
private slots:
    void refused_accounts_change_nothing();
    void refused_table_changes_change_nothing_data();
    void refused_table_changes_change_nothing();
    void game_end_closes_its_table_in_one_write_data();
    void game_end_closes_its_table_in_one_write();
    void start_mends_stored_tables();
    void surrender_changes_only_the_game();
};

void TestServerStoreFailures::refused_accounts_change_nothing() {
    World w;
    QVERIFY(w.store.open());
    const User& ali = w.user(QStringLiteral("ali"));
    const auto first = w.accounts.log_in(QStringLiteral("ali"), QStringLiteral("parola123"));
    QVERIFY(first.ok());

    w.store.failing = true;
    const auto signup = w.accounts.sign_up(QStringLiteral("veli"), QStringLiteral("v@b.co"),
                                           QStringLiteral("parola123"));
    QVERIFY(!signup.ok());
    QCOMPARE(signup.refusal().status, 500);
    QVERIFY(!signup.refusal().error.isEmpty());
    QVERIFY(!w.accounts.find_by_name(QStringLiteral("veli")));
    const auto login = w.accounts.log_in(QStringLiteral("ali"), QStringLiteral("parola123"));
    QCOMPARE(login.refusal().status, 500);
    QCOMPARE(w.accounts.user_of_token(first.value().token), &ali); // still signed in
    QVERIFY(!w.accounts.grant_admin(QStringLiteral("ali")));
    QVERIFY(!ali.is_admin);

    w.store.failing = false;
    QVERIFY(
        w.accounts
            .sign_up(QStringLiteral("veli"), QStringLiteral("v@b.co"), QStringLiteral("parola123"))
            .ok());
}

void TestServerStoreFailures::refused_table_changes_change_nothing_data() {
    QTest::addColumn<QString>("change");
    for (const char* c : {"create", "join", "leave", "ready", "bot", "remove bot", "start",
                          "delete", "limit", "surrender"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestServerStoreFailures::refused_table_changes_change_nothing() {
    QFETCH(QString, change);
    World w;
    QVERIFY(w.store.open());
    const User& ali = w.user(QStringLiteral("ali"));
    const User& veli = w.user(QStringLiteral("veli"));
    const User& can = w.user(QStringLiteral("can"));
    const User& deniz = w.user(QStringLiteral("deniz"));
    const User& ece = w.user(QStringLiteral("ece")); // sits nowhere
    // a waiting table of ali and veli with a bot on seat 2 (seat 3 free), and a running game of
    // can and deniz
    const QString waiting = w.lobby.create(ali, TableRules{}, 4).value()->id;
    QVERIFY(w.lobby.join(veli, waiting).ok());
    QVERIFY(w.lobby.add_bot(ali, waiting, 2).ok());
    const QString playing = w.lobby.create(can, TableRules{}, 2).value()->id;
    const QString game = w.lobby.join(deniz, playing).value()->current_game;
    QVERIFY(!game.isEmpty());
    const QString before = picture(w);
    const int told = w.notifier.calls;

    w.store.failing = true;
    Refusal refusal;
    const auto take = [&](const auto& outcome) {
        QVERIFY(!outcome.ok());
        refusal = outcome.refusal();
    };
    if (change == u"create") take(w.lobby.create(ece, {}, 4));
    if (change == u"join") take(w.lobby.join(ece, waiting));
    if (change == u"leave") take(w.lobby.leave(veli, waiting));
    if (change == u"ready") take(w.lobby.set_ready(veli, waiting, true));
    if (change == u"bot") take(w.lobby.add_bot(ali, waiting, 3)); // would fill and start
    if (change == u"remove bot") take(w.lobby.remove_bot(ali, waiting, 2));
    if (change == u"start") take(w.lobby.start(ali, waiting));
    if (change == u"delete") take(w.lobby.remove(playing));
    if (change == u"limit") take(w.lobby.set_max_open_tables(5));
    if (change == u"surrender") take(w.lobby.surrender(can, game));
    if (QTest::currentTestFailed()) return;
    QCOMPARE(refusal.status, 500);
    QVERIFY(!refusal.error.isEmpty());
    QCOMPARE(picture(w), before);
    QCOMPARE(w.notifier.calls, told);
    QVERIFY(w.games.find(game));
    QVERIFY(!w.games.active_game_of(ali.id)); // no game started in memory
    QCOMPARE(w.games.active_game_of(can.id), w.games.find(game));

    // memory and store still agree, and a change goes through once the store works again
    w.store.failing = false;
    QVERIFY(w.lobby.create(ece, {}, 4).ok());
    StoredState stored;
    QVERIFY(w.store.load(stored));
    QCOMPARE(stored.tables.size(), w.lobby.tables(true).size());
}

namespace {

// A game of one set between can and deniz whose deck holds one card: the next throw ends it.
struct EndingGame {
    QString table;
    QString game;
};
EndingGame last_card_game(World& w, const User& can, const User& deniz) {
    TableRules one_set;
    one_set.set_count = 1;
    EndingGame e;
    e.table = w.lobby.create(can, one_set, 2).value()->id;
    e.game = w.lobby.join(deniz, e.table).value()->current_game;
    vorta::engine::EngineState& st = w.games.live(e.game)->engine().mutable_state();
    while (st.deck.size() > 1) {
        st.discard.push_back({st.deck.front(), false, false});
        st.deck.erase(st.deck.begin());
    }
    w.games.store_live(e.game);
    return e;
}

// One step of whoever is on turn: a person's move (draw, then the timer's throw), or the
// timers for a bot.
void play_one_step(World& w, const QString& game, const std::vector<const User*>& people) {
    const vorta::engine::Engine& e = w.games.live(game)->engine();
    const int seat = e.state().current_turn_seat;
    if (seat >= 0 && seat < 2 && !e.is_bot(seat)) {
        const QJsonObject throw_card{
            {"cardId", QString::fromStdString(vorta::engine::card_id(e.auto_throw_card(seat)))}};
        const bool drawn = e.state().turn_drawn;
        (void)w.lobby.move(*people[static_cast<size_t>(seat)], game,
                           drawn ? QStringLiteral("KAGITAT") : QStringLiteral("DKAL"),
                           drawn ? throw_card : QJsonObject{});
    } else {
        w.now = std::max(w.now, w.games.next_due());
        w.lobby.advance_games();
    }
}

} // namespace

void TestServerStoreFailures::game_end_closes_its_table_in_one_write_data() {
    QTest::addColumn<bool>("by_moves");
    QTest::newRow("ended by a move") << true;
    QTest::newRow("ended by the timers") << false;
}

// The step that ends a game and the closing of its table are one write: when the table cannot
// be written the game does not end either, and the same step ends both once the store works.
void TestServerStoreFailures::game_end_closes_its_table_in_one_write() {
    QFETCH(bool, by_moves);
    World w;
    QVERIFY(w.store.open());
    const User& can = w.user(QStringLiteral("can"));
    const User& deniz = w.user(QStringLiteral("deniz"));
    const EndingGame e = last_card_game(w, can, deniz);
    const std::vector<const User*> people{&can, &deniz};
    const auto step = [&] {
        if (by_moves)
            play_one_step(w, e.game, people);
        else {
            w.now = std::max(w.now, w.games.next_due());
            w.lobby.advance_games();
        }
    };
    w.store.failing_tables = true;
    for (int i = 0; i < 12; ++i)
        step();
    QCOMPARE(w.games.find(e.game)->status, QStringLiteral("playing"));
    QCOMPARE(w.lobby.find(e.table)->status, QStringLiteral("playing"));
    QCOMPARE(w.stored_status_of_game(e.game), QStringLiteral("playing"));

    w.store.failing_tables = false;
    for (int i = 0; i < 12 && w.games.find(e.game)->status == u"playing"; ++i)
        step();
    QCOMPARE(w.games.find(e.game)->status, QStringLiteral("finished"));
    QCOMPARE(w.lobby.find(e.table)->status, QStringLiteral("finished"));
    QCOMPARE(w.stored_status_of_game(e.game), QStringLiteral("finished"));
    QCOMPARE(w.stored_status_of_table(e.table), QStringLiteral("finished"));
    QVERIFY(!w.lobby.table_of(can.id));
}

// A store that holds a playing table whose game is over (left by a server that closed tables
// in a write of their own), or a waiting table whose rules no game can be dealt by (opened
// before the rules were checked), is mended at start, in memory and in the store.
void TestServerStoreFailures::start_mends_stored_tables() {
    World w;
    QVERIFY(w.store.open());
    const User& can = w.user(QStringLiteral("can"));
    const User& deniz = w.user(QStringLiteral("deniz"));
    const User& ece = w.user(QStringLiteral("ece"));
    const EndingGame e = last_card_game(w, can, deniz);
    const QString waiting = w.lobby.create(ece, {}, 4).value()->id;
    GameRecord ended = *w.games.find(e.game);
    ended.status = QStringLiteral("finished");
    QVERIFY(w.store.save_game(ended));
    const User& fatma = w.user(QStringLiteral("fatma"));
    Table high = *w.lobby.find(w.lobby.create(fatma, {}, 4).value()->id);
    high.rules.baraj = 800;
    QVERIFY(w.store.save_table(high));

    World again(w);
    QCOMPARE(again.lobby.find(high.id)->status, QStringLiteral("cancelled"));
    QCOMPARE(again.stored_status_of_table(high.id), QStringLiteral("cancelled"));
    QVERIFY(!again.lobby.table_of(fatma.id));
    QCOMPARE(again.lobby.find(e.table)->status, QStringLiteral("finished"));
    QCOMPARE(again.stored_status_of_table(e.table), QStringLiteral("finished"));
    QVERIFY(!again.lobby.table_of(can.id));
    QCOMPARE(again.lobby.find(waiting)->status, QStringLiteral("waiting"));
}

// Who plays a seat once the game runs is the game's record alone: a surrender writes the game,
// not the table, and the table shows the bot and lets the person go, after a restart too.
void TestServerStoreFailures::surrender_changes_only_the_game() {
    World w;
    QVERIFY(w.store.open());
    const User& can = w.user(QStringLiteral("can"));
    const User& deniz = w.user(QStringLiteral("deniz"));
    const QString table = w.lobby.create(can, {}, 2).value()->id;
    const QString game = w.lobby.join(deniz, table).value()->current_game;
    const int tables_before = w.store.tables_saved;
    QVERIFY(w.lobby.surrender(deniz, game).ok());
    QCOMPARE(w.store.tables_saved, tables_before);

    World again(w);
    for (World* world : {&w, &again}) {
        const Table& t = *world->lobby.find(table);
        QCOMPARE(t.status, QStringLiteral("playing"));
        const std::vector<Seat> seats = world->lobby.seats_now(t);
        QCOMPARE(seats.size(), size_t{2});
        QVERIFY(!seats[0].is_ai);
        QVERIFY(seats[1].is_ai);
        QCOMPARE(seats[1].ai_name, QStringLiteral("Bot 2"));
        QVERIFY(!world->lobby.table_of(deniz.id));
        QCOMPARE(world->lobby.table_of(can.id), &t);
        QVERIFY(!world->games.active_game_of(deniz.id));
    }
}

VORTA_SERVER_TEST_MAIN(TestServerStoreFailures)
#include "test_server_store_failures.moc"
