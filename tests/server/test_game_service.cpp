// The game service's promise to the rest of the server: a change that could not be stored
// never happened, and a stored game that cannot be read is shown to nobody and refuses moves,
// without taking the server down.

#include "documents.h"
#include "engine/texts.h"
#include "game_service.h"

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
    bool save_game(const Game&) override {
        games_saved += !fail;
        return !fail;
    }
    bool save_settings(const Settings&) override { return !fail; }
    bool touch_session(const QString&, const QString&) override { return !fail; }
    std::optional<Table> find_table(const QString&) override { return std::nullopt; }
    std::optional<Game> find_game(const QString&) override { return std::nullopt; }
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
        Game g = games.create_for(one_person_table());
        id = g.id;
        games.adopt(std::move(g));
    }
    QJsonObject view() const { return games.view_for(*games.find(id), QStringLiteral("u0")); }
};

} // namespace

class TestGameService : public QObject {
    Q_OBJECT

private slots:
    void seats_left_empty_are_bots();
    void unstored_move_never_happened();
    void unstored_timer_step_is_tried_again();
    void games_due_together_are_stored_together();
    void unreadable_game_shows_nothing();
    void deal_laid_out_in_place_shows_at_once();
    void document_texts_read_as_documents();
};

void TestGameService::seats_left_empty_are_bots() {
    Service s;
    const Game& g = *s.games.find(s.id);
    QCOMPARE(static_cast<int>(g.players.size()), 4);
    QVERIFY(!g.players[0].is_ai);
    for (int seat = 1; seat < 4; ++seat) {
        QVERIFY(g.players[static_cast<size_t>(seat)].is_ai);
        QCOMPARE(g.players[static_cast<size_t>(seat)].ai_name,
                 QStringLiteral("Bot %1").arg(seat + 1));
    }
    // The person sees the own hand only; the stored form keeps them all.
    const QJsonArray players = s.view().value("players").toArray();
    QVERIFY(players[0].toObject().contains("hand"));
    for (int seat = 1; seat < 4; ++seat)
        QVERIFY(!players[seat].toObject().contains("hand"));
    QVERIFY(s.games.view_for(g, QStringLiteral("stranger"))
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
    Table other = one_person_table();
    other.id = QStringLiteral("cccccccccccccccccccccccc");
    other.seats = {Seat{0, QStringLiteral("u1"), true, false, {}}};
    Game second = s.games.create_for(other);
    const QString second_id = second.id;
    s.games.adopt(std::move(second));
    s.now = s.games.next_due();
    const int before = s.store.transactions;
    const std::vector<QString> changed = s.games.advance();
    QCOMPARE(changed.size(), size_t{2});
    QCOMPARE(s.store.transactions, before + 1);
    QCOMPARE(s.store.games_saved, 2);
    QVERIFY(s.games.view_for(*s.games.find(second_id), QStringLiteral("u1"))
                .value("turnDrawn")
                .toBool());
}

void TestGameService::unreadable_game_shows_nothing() {
    FlakyStore store;
    GameService games(store, [] { return qint64{1'700'000'000'000}; });
    StoredState state;
    Game broken;
    broken.id = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb");
    broken.table_id = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
    broken.players = {GamePlayer{0, QStringLiteral("u0"), {}, false, {}, false}};
    // Whole hands, but not a game the engine can read.
    broken.engine =
        QJsonDocument(
            QJsonObject{{"players", QJsonArray{QJsonObject{{"hand", QJsonArray{"H-5#1"}}}}}})
            .toJson(QJsonDocument::Compact);
    state.games.push_back(broken);
    games.load(state);
    const Game* g = games.find(broken.id);
    QVERIFY(g);
    QVERIFY(games.view_for(*g, QStringLiteral("u0")).isEmpty());
    QVERIFY(games.full_view(*g).isEmpty());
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

// Pushes and replies carry documents written as text by hand; each must read as the document
// built as JSON: a game for a player, a stranger and a seat given up to a bot; a table with a
// person, a bot and a user who is gone, waiting and playing.
void TestGameService::document_texts_read_as_documents() {
    Service s;
    User ayse;
    ayse.id = QStringLiteral("u0");
    ayse.username = QStringLiteral("Ayşe \"Ö\"\\");
    const documents::UserLookup users = [&](const QString& id) {
        return id == ayse.id ? &ayse : nullptr;
    };
    const Game playing = *s.games.find(s.id);
    const auto surrendered = s.games.prepare_surrender(s.id, QStringLiteral("u0"));
    QVERIFY(surrendered.ok());
    for (const Game& g : {playing, surrendered.value().game})
        for (const QString& reader : {QStringLiteral("u0"), QStringLiteral("stranger")}) {
            const QByteArray text =
                documents::game_document_text(g, s.games.view_text_for(g, reader), users);
            QCOMPARE(QJsonDocument::fromJson(text).object(),
                     documents::game_document(g, s.games.view_for(g, reader), users));
        }
    Table waiting = one_person_table();
    waiting.name = QStringLiteral("Masa \"1\"");
    waiting.creator_id = QStringLiteral("gone");
    waiting.rules.entry_chips = 5'000'000'000;
    waiting.seats.push_back(Seat{1, {}, true, true, QStringLiteral("Bot 2")});
    waiting.seats.push_back(Seat{2, QStringLiteral("gone"), false, false, {}});
    Table playing_table = waiting;
    playing_table.status = QStringLiteral("playing");
    playing_table.current_game = s.id;
    for (const Table& t : {waiting, playing_table})
        QCOMPARE(QJsonDocument::fromJson(documents::table_document_text(t, users)).object(),
                 documents::table_document(t, users));
}

#include "test_game_service.moc"
