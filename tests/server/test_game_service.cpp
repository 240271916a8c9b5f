// The game service's promise to the rest of the server: a change that could not be stored
// never happened, and a stored game that cannot be read is shown to nobody and refuses moves,
// without taking the server down.

#include "server/documents/documents.h"
#include "server/engine/texts.h"
#include "server/services/game_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vorta::server;

namespace {

// Keeps nothing; `fail` makes every transaction fail, as a full disk would.
class FlakyStore final : public Store {
public:
    bool fail = false;
    int games_saved = 0;
    int transactions = 0;

    bool load(StoredState&) override { return true; }
    bool transaction(const std::function<bool()>& work) override {
        ++transactions;
        return !fail && work();
    }
    bool insert_user(const User&) override { return !fail; }
    bool set_admin(const QString&, bool) override { return !fail; }
    bool update_chips(const QString&, qint64) override { return !fail; }
    bool replace_sessions(const Session&) override { return !fail; }
    bool delete_session(const QString&) override { return !fail; }
    bool save_table(const Table&) override { return !fail; }
    bool delete_table(const QString&) override { return !fail; }
    bool save_game(const GameRecord&) override {
        games_saved += !fail;
        return !fail;
    }
    bool save_settings(const Settings&) override { return !fail; }
    bool touch_session(const QString&, const QString&) override { return !fail; }
    std::optional<Table> find_table(const QString&) override { return std::nullopt; }
    std::optional<GameRecord> find_game(const QString&) override { return std::nullopt; }
    std::vector<Table> closed_tables() override { return {}; }
    bool set_aside_table(const QString&) override { return !fail; }
    bool set_aside_game(const QString&) override { return !fail; }
    QString last_error() const override { return fail ? QStringLiteral("disk full") : QString(); }
};

Table one_person_table() {
    Table t;
    t.id = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
    t.seats = {Seat{0, QStringLiteral("u0"), true, false, {}}};
    return t;
}

struct Service {
    FlakyStore store;
    qint64 now = 1'700'000'000'000;
    GameService games{store, [this] { return now; }, [] { return quint64{7}; }};
    QString id;

    Service() {
        GameRecord g = games.create_for(one_person_table()).value();
        id = g.id;
        games.adopt(std::move(g));
    }
    // A second game, of u1 at another table, started now; `id` replaces the one it was given.
    QString add_game_of_u1(const QString& id = {}) {
        Table other = one_person_table();
        other.id = QStringLiteral("cccccccccccccccccccccccc");
        other.seats = {Seat{0, QStringLiteral("u1"), true, false, {}}};
        GameRecord game = games.create_for(other).value();
        if (!id.isEmpty()) game.id = id;
        const QString added = game.id;
        games.adopt(std::move(game));
        return added;
    }
    QJsonObject view_of(const QString& reader) const {
        return QJsonDocument::fromJson(games.view_text_for(*games.find(id), reader)).object();
    }
    QJsonObject view() const { return view_of(QStringLiteral("u0")); }
};

} // namespace

class TestGameService : public QObject {
    Q_OBJECT

private slots:
    void seats_left_empty_are_bots();
    void unstored_move_never_happened();
    void unstored_timer_step_is_tried_again();
    void games_due_together_are_stored_together();
    void games_due_together_take_turns();
    void listener_hears_each_new_first_due_time();
    void unreadable_game_shows_nothing();
    void deal_laid_out_in_place_shows_at_once();
    void documents_read_back();
};

void TestGameService::seats_left_empty_are_bots() {
    Service s;
    const GameService::Seats& seats = *s.games.seats_of(*s.games.find(s.id));
    QVERIFY(!seats[0].is_ai);
    QCOMPARE(seats[0].user_id, std::string("u0"));
    for (size_t seat = 1; seat < 4; ++seat) {
        QVERIFY(seats[seat].is_ai);
        QCOMPARE(seats[seat].ai_name, "Bot " + std::to_string(seat + 1));
    }
    // The person sees the own hand only; the stored form keeps them all.
    const QJsonArray players = s.view().value("players").toArray();
    QVERIFY(players[0].toObject().contains("hand"));
    for (int seat = 1; seat < 4; ++seat)
        QVERIFY(!players[seat].toObject().contains("hand"));
    QVERIFY(s.view_of(QStringLiteral("stranger"))
                .value("players")
                .toArray()[0]
                .toObject()
                .value("hand")
                .isUndefined());
}

void TestGameService::unstored_move_never_happened() {
    Service s;
    const QJsonObject before = s.view();
    const QByteArray stored_before = s.games.find(s.id)->engine;
    s.store.fail = true;
    const auto refused = s.games.move(s.id, QStringLiteral("u0"), QStringLiteral("DKAL"), {});
    QVERIFY(!refused.ok());
    QCOMPARE(refused.refusal().status, 500);
    QCOMPARE(s.view(), before);
    QCOMPARE(s.games.find(s.id)->engine, stored_before);
    QVERIFY(s.games.take_moves(s.id).empty());

    s.store.fail = false;
    QVERIFY(s.games.move(s.id, QStringLiteral("u0"), QStringLiteral("DKAL"), {}).ok());
    QVERIFY(s.view().value("turnDrawn").toBool());
    QCOMPARE(s.store.games_saved, 1);
    QCOMPARE(s.games.take_moves(s.id).size(), size_t{1});
}

void TestGameService::unstored_timer_step_is_tried_again() {
    Service s;
    const qint64 due = s.games.next_due();
    QVERIFY(due > s.now);
    s.now = due;
    s.store.fail = true;
    QVERIFY(s.games.advance().empty());
    QVERIFY(!s.view().value("turnDrawn").toBool());
    s.store.fail = false;
    QCOMPARE(s.games.advance(), std::vector<QString>{s.id});
    QVERIFY(s.view().value("turnDrawn").toBool()); // the timer drew for the person
}

void TestGameService::games_due_together_are_stored_together() {
    Service s;
    const QString second_id = s.add_game_of_u1();
    s.now = s.games.next_due();
    const int before = s.store.transactions;
    const std::vector<QString> changed = s.games.advance();
    QCOMPARE(changed.size(), size_t{2});
    QCOMPARE(s.store.transactions, before + 1);
    QCOMPARE(s.store.games_saved, 2);
    const QByteArray second_view = s.games.view_text_for(*s.games.find(second_id), "u1");
    QVERIFY(QJsonDocument::fromJson(second_view).object().value("turnDrawn").toBool());
}

// A crowd of games due at once is served a share at a time, those due longest first, so
// that each share is short and none waits behind the others for ever.
void TestGameService::games_due_together_take_turns() {
    Service s;
    const qint64 first_due = s.games.next_due();
    s.now += 1000; // the second game starts later, so its turn falls due later
    // First in the order of ids.
    const QString second_id = s.add_game_of_u1(QStringLiteral("000000000000000000000001"));
    s.now = first_due + 1000;
    QCOMPARE(s.games.advance(1), std::vector<QString>{s.id});
    QVERIFY(s.games.next_due() <= s.now); // the other one is still due
    QCOMPARE(s.games.advance(1), std::vector<QString>{second_id});
    QVERIFY(s.games.next_due() > s.now);
    QCOMPARE(s.store.transactions, 2);
}

// Whoever wakes the games is told the first due time each time it changes, and only then: a
// game that starts later, a step that moves the first game's timer on, the end of every game.
void TestGameService::listener_hears_each_new_first_due_time() {
    Service s;
    std::vector<qint64> heard;
    s.games.set_due_listener([&](qint64 first) { heard.push_back(first); });
    const qint64 first_due = s.games.next_due();
    s.now += 1000;
    s.add_game_of_u1();
    QVERIFY(heard.empty()); // the first game is still the first due
    QCOMPARE(s.games.next_due(), first_due);

    s.now = first_due;
    QCOMPARE(s.games.advance(), std::vector<QString>{s.id});
    QCOMPARE(heard.size(), size_t{1});
    QVERIFY(heard.back() > first_due);
    QCOMPARE(heard.back(), s.games.next_due());

    s.games.forget_table(QStringLiteral("cccccccccccccccccccccccc"));
    s.games.forget_table(one_person_table().id);
    QCOMPARE(heard.back(), qint64{0});
    QCOMPARE(s.games.next_due(), qint64{0});
    QVERIFY(s.games.advance().empty());
}

void TestGameService::unreadable_game_shows_nothing() {
    FlakyStore store;
    GameService games(store, [] { return qint64{1'700'000'000'000}; });
    StoredState state;
    GameRecord broken;
    broken.id = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb");
    broken.table_id = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
    // Whole hands, but not a game the engine can read.
    broken.engine =
        QJsonDocument(
            QJsonObject{{"players", QJsonArray{QJsonObject{{"hand", QJsonArray{"H-5#1"}}}}}})
            .toJson(QJsonDocument::Compact);
    state.games.push_back(broken);
    games.load(state);
    const GameRecord* g = games.find(broken.id);
    QVERIFY(g);
    QCOMPARE(games.view_text_for(*g, QStringLiteral("u0")), QByteArray("{}"));
    QCOMPARE(games.full_view_text(*g), QByteArray("{}"));
    QVERIFY(!games.seats_of(*g));
    const QJsonObject doc =
        QJsonDocument::fromJson(games.document_text(*g, "u0", [](const QString&) {
            return nullptr;
        })).object();
    QCOMPARE(doc.value("players").toArray().size(), 0);
    QCOMPARE(doc.value("engineState").toObject(), QJsonObject{});
    const auto refused = games.move(broken.id, QStringLiteral("u0"), QStringLiteral("DKAL"), {});
    QVERIFY(!refused.ok());
    QCOMPARE(refused.refusal().error, QString::fromUtf8(vorta::engine::texts::GAME_UNREADABLE));
    QVERIFY(games.advance().empty());
    QCOMPARE(games.next_due(), qint64{0});
}

QTEST_GUILESS_MAIN(TestGameService)
// Views are kept between changes; a test that lays out a deal through live() must not be
// shown the hand from before.
void TestGameService::deal_laid_out_in_place_shows_at_once() {
    Service s;
    const qsizetype dealt =
        s.view().value("players").toArray()[0].toObject().value("hand").toArray().size();
    s.games.live(s.id)->engine().mutable_state().players[0].hand.pop_back();
    const QJsonObject own = s.view().value("players").toArray()[0].toObject();
    QCOMPARE(own.value("hand").toArray().size(), dealt - 1);
    QCOMPARE(own.value("handCount").toInt(), static_cast<int>(dealt - 1));
}

// The documents are written as text by hand: each must read back as JSON holding what the
// records say, awkward names included. The game's players come from its own seats, each
// with the name it is shown by: a seat given up is its bot's, at the table too, until the
// game is over.
void TestGameService::documents_read_back() {
    Service s;
    User ayse;
    ayse.id = QStringLiteral("u0");
    ayse.username = QStringLiteral("Ayşe \"Ö\"\\\x01");
    const documents::UserLookup users = [&](const QString& id) {
        return id == ayse.id ? &ayse : nullptr;
    };
    const auto read = [](const QByteArray& text) {
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(text, &error).object();
        return error.error == QJsonParseError::NoError ? o : QJsonObject{{"unreadable", true}};
    };
    const GameRecord playing = *s.games.find(s.id);
    const QJsonObject own = read(s.games.document_text(playing, "u0", users));
    const QJsonObject seat0 = own.value("players").toArray()[0].toObject();
    QCOMPARE(seat0.value("user").toObject().value("username").toString(), ayse.username);
    QCOMPARE(seat0.value("isAI").toBool(true), false);
    // Every seat carries a name to head it with: the person's user name, the bot's name.
    QCOMPARE(seat0.value("name").toString(), ayse.username);
    const QJsonObject seat1 = own.value("players").toArray()[1].toObject();
    QVERIFY(seat1.value("isAI").toBool());
    QVERIFY(!seat1.value("name").toString().isEmpty());
    QCOMPARE(seat1.value("name").toString(), seat1.value("aiName").toString());
    QCOMPARE(own.value("engineState").toObject(), s.view());
    QCOMPARE(read(s.games.document_text(playing, "stranger", users)).value("engineState"),
             QJsonValue(s.view_of("stranger")));

    const auto surrendered = s.games.prepare_surrender(s.id, QStringLiteral("u0"));
    QVERIFY(surrendered.ok());
    s.games.adopt(surrendered.value());
    const GameRecord& after = *s.games.find(s.id);
    const QJsonObject bot =
        read(s.games.document_text(after, "u0", users)).value("players").toArray()[0].toObject();
    QCOMPARE(bot.value("isAI").toBool(), true);
    QCOMPARE(bot.value("surrendered").toBool(), true);
    QCOMPARE(bot.value("aiName").toString(), QStringLiteral("Bot 1"));
    // The one person left, so the game is over: its final table names the seat by the person.
    QCOMPARE(after.status, QStringLiteral("finished"));
    QCOMPARE(bot.value("name").toString(), ayse.username);
    QVERIFY(bot.value("user").isNull());

    Table table = one_person_table();
    table.name = QStringLiteral("Masa \"1\"");
    table.creator_id = QStringLiteral("gone");
    table.rules.entry_chips = 5'000'000'000;
    table.seats.push_back(Seat{1, {}, true, true, QStringLiteral("Bot 2")});
    table.status = QStringLiteral("playing");
    table.current_game = s.id;
    std::vector<Seat> now = table.seats;
    now[0] = Seat{0, {}, true, true, QStringLiteral("Bot 1")}; // as the game has it
    const QJsonObject t = read(documents::table_document_text(table, now, users));
    QCOMPARE(t.value("name").toString(), table.name);
    QCOMPARE(t.value("rules").toObject().value("entryChips").toInteger(), 5'000'000'000);
    QCOMPARE(t.value("creator").toObject().value("username").toString(), QString());
    const QJsonArray seats = t.value("seats").toArray();
    QCOMPARE(seats.size(), 2);
    QCOMPARE(seats[0].toObject().value("aiName").toString(), QStringLiteral("Bot 1"));
    QVERIFY(seats[0].toObject().value("user").isNull());
}

#include "test_game_service.moc"
