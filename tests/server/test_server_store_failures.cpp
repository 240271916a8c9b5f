// When the store refuses a write, the server answers with an error and changes nothing: not
// the memory it serves from, not what it tells the rooms. Once the store works again the same
// request succeeds, as if the failed one had never been made.

#include "accounts.h"
#include "game_service.h"
#include "lobby.h"
#include "sql_store.h"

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
    bool save_table(const Table& t) override { return !failing && _real.save_table(t); }
    bool delete_table(const QString& id) override { return !failing && _real.delete_table(id); }
    bool save_game(const Game& g) override { return !failing && _real.save_game(g); }
    bool save_settings(const Settings& s) override { return !failing && _real.save_settings(s); }
    bool touch_session(const QString& h, const QString& at) override {
        return !failing && _real.touch_session(h, at);
    }
    std::optional<Table> find_table(const QString& id) override { return _real.find_table(id); }
    std::optional<Game> find_game(const QString& id) override { return _real.find_game(id); }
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
    void game_changed(const Game&, bool) override { ++calls; }
    void table_removed(const QString&, const QString&) override { ++calls; }
    void sign_ins_ended(const QStringList&) override { ++calls; }
};

struct World {
    QTemporaryDir dir;
    FlakyStore store{SqlStoreConfig{
        QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("vorta.sqlite")), {}, 0, {}, {}}};
    Clock clock = [] { return qint64(1'700'000'000'000); };
    Accounts accounts{store, PasswordHasher({1, 8 * 1024}), clock};
    GameService games{store, clock};
    Lobby lobby{store, accounts, games, clock};
    CountingNotifier notifier;

    World() {
        init_sodium();
        lobby.set_notifier(&notifier);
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

QTEST_GUILESS_MAIN(TestServerStoreFailures)
#include "test_server_store_failures.moc"
