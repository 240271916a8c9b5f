/*
 * Runs card-table games on the server: holds each game as a stored record beside the live engine
 * built from it, and answers moves, surrenders, timed steps and views. Entries being played sit in
 * _games; ended ones, and those read back from the store on demand, sit in _ended, and entry()
 * looks through both before asking the store. A move or a timed step is tried on a copy of the
 * engine, saved in a transaction, and only then installed in the entry, so a refused move or
 * failed write changes nothing in memory. Installing also queues the move events and drops the
 * cached texts.
 */
#include "game_service.h"

#include "engine/texts.h"
#include "ids.h"
#include "texts.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtGlobal>
#include <algorithm>

namespace vorta::server {

namespace {

// The game's four seats: the table's seats where it has them, bots elsewhere.
std::vector<engine::Seating> seatings_for(const Table& table) {
    // A seat without a user still gets an entry, so the result has exactly engine::SEATS items in
    // seat order. An empty seat becomes a bot with an empty name.
    std::vector<engine::Seating> out;
    for (int seat = 0; seat < engine::SEATS; ++seat) {
        const Seat* s = table.seat_at(seat);
        if (s && !s->is_ai)
            out.push_back({false, s->user_id, {}, {}});
        else
            out.push_back({true, {}, {}, s ? s->ai_name : QString()});
    }
    return out;
}

} // namespace

// An empty seed source falls back to the system generator. The clock has no such fallback and must
// be callable.
GameService::GameService(Store& store, Clock clock, SeedSource seeds)
    : _store(store), _clock(std::move(clock)), _seeds(std::move(seeds)) {
    if (!_seeds) _seeds = [] { return QRandomGenerator::system()->generate64(); };
}

void GameService::load(const StoredState& state) {
    for (const GameRecord& g : state.games)
        adopt(g);
}

// Only builds the record: nothing is stored or added to _games, so the caller has to save it and
// hand it to adopt(). The clock counts milliseconds and the id takes seconds, so 5250 becomes 5.
Outcome<GameRecord> GameService::create_for(const Table& table) const {
    GameRecord game;
    const qint64 now = _clock();
    game.id = ids::new_object_id(now / 1000);
    game.table_id = table.id;
    game.created_at = iso_of(now);
    game.updated_at = game.created_at;
    std::string refusal;
    const std::optional<engine::Game> started =
        engine::Game::create(table.rules, seatings_for(table), _seeds(), now, &refusal);
    if (!started) return Refusal{409, QString::fromStdString(refusal)};
    game.engine = started->to_text();
    return game;
}

// An unreadable state leaves `live` empty but keeps the record, so the game can still be found
// while moves on it are refused.
void GameService::adopt_entry(Entry& e) {
    QString why;
    forget_views(e);
    e.live = engine::Game::from_json(QJsonDocument::fromJson(e.record.engine).object(), &why);
    if (!e.live)
        qWarning("game %s: stored state unreadable (%s); the game cannot go on",
                 qPrintable(e.record.id), qPrintable(why));
}

// Also replaces a game already held under the same id; moves not yet taken from the old entry are
// dropped. Erasing it from _ended keeps one id from living in both places, where entry() would see
// only the one in _games.
void GameService::adopt(GameRecord game) {
    // Copied first, because `game` is moved from before the function is done.
    const QString id = game.id;
    _ended.erase(id);
    Entry& e = _games[id];
    e.record = std::move(game);
    e.moves.clear();
    adopt_entry(e);
}

void GameService::forget_table(const QString& table_id) {
    std::erase_if(_games, [&](const auto& kv) { return kv.second.record.table_id == table_id; });
    _ended.erase_if([&](const Entry& e) { return e.record.table_id == table_id; });
}

// The const_cast lets const readers fill an entry's cached texts and lets the changing methods
// share this lookup. Null means that neither memory nor the store has the game.
GameService::Entry* GameService::entry(const QString& game_id) const {
    if (const auto it = _games.find(game_id); it != _games.end())
        return const_cast<Entry*>(&it->second);
    if (Entry* e = _ended.find(game_id)) return e;
    if (game_id.isEmpty()) return nullptr;
    std::optional<GameRecord> stored = _store.find_game(game_id);
    if (!stored) return nullptr;
    Entry e;
    e.record = std::move(*stored);
    // Put in its place first, so that the engine is built in the entry that stays.
    Entry& kept = _ended.put(game_id, std::move(e));
    adopt_entry(kept);
    return &kept;
}

// The whole entry moves, so moves nobody has taken yet can still be fetched through take_moves().
// Pointers to entries in _games do not survive this.
void GameService::retire_ended() {
    for (auto it = _games.begin(); it != _games.end();) {
        if (it->second.record.status == u"playing") {
            ++it;
            continue;
        }
        const QString id = it->first;
        _ended.put(id, std::move(it->second));
        it = _games.erase(it);
    }
}

const GameRecord* GameService::find(const QString& game_id) const {
    const Entry* e = entry(game_id);
    return e ? &e->record : nullptr;
}

// Looks only at games in _games. One with an unreadable state has no seats to match, so it does
// not count as its players' active game.
const GameRecord* GameService::active_game_of(const QString& user_id) const {
    for (const auto& [id, e] : _games)
        if (e.record.status == u"playing" && seat_in(e, user_id) >= 0) return &e.record;
    return nullptr;
}

int GameService::seat_in(const Entry& e, const QString& user_id) {
    return e.live ? e.live->seat_of_user(user_id) : -1;
}

int GameService::seat_of(const GameRecord& game, const QString& user_id) const {
    const Entry* e = entry(game.id);
    return e ? seat_in(*e, user_id) : -1;
}

// The pointer leads into the live engine: use it before the game changes or is dropped.
const GameService::Seats* GameService::seats_of(const GameRecord& game) const {
    const Entry* e = entry(game.id);
    return e && e->live ? &e->live->engine().state().seats : nullptr;
}

QByteArray GameService::view_text_for(const GameRecord& game, const QString& user_id) const {
    const Entry* e = entry(game.id);
    // Without a readable state there is nothing safe to show: the stored form holds every hand.
    if (!e || !e->live) return QByteArrayLiteral("{}");
    const int seat = seat_in(*e, user_id);
    // Slot 0 is for a reader without a seat (-1 + 1), slot 3 for seat 2. An empty text means not
    // built yet.
    QByteArray& text = e->views[static_cast<size_t>(seat + 1)];
    if (text.isEmpty()) text = e->live->view_text(seat);
    return text;
}

void GameService::forget_views(Entry& e) {
    e.views = {};
    e.documents = {};
}

QByteArray GameService::document_text(const GameRecord& game, const QString& reader,
                                      const documents::UserLookup& users) const {
    const Entry* e = entry(game.id);
    // Only the entry's own record may use the cache. A record with the same id at another address,
    // such as one from prepare_surrender(), can differ from it and would leave its text behind for
    // later readers.
    if (!e || &e->record != &game)
        return documents::game_document_text(game, seats_of(game), view_text_for(game, reader),
                                             users);
    QByteArray& text = e->documents[static_cast<size_t>(seat_in(*e, reader) + 1)];
    if (text.isEmpty())
        text = documents::game_document_text(game, seats_of(game), view_text_for(game, reader),
                                             users);
    return text;
}

QByteArray GameService::full_document_text(const GameRecord& game,
                                           const documents::UserLookup& users) const {
    return documents::game_document_text(game, seats_of(game), full_view_text(game), users);
}

// Takes no reader and is built on each call, so it never lands in the cached views that players
// are given.
QByteArray GameService::full_view_text(const GameRecord& game) const {
    const Entry* e = entry(game.id);
    return e && e->live ? e->live->admin_view_text() : QByteArrayLiteral("{}");
}

bool GameService::is_known_action(const QString& action) {
    return engine::action_from_name(action.toStdString()).has_value();
}

// Starts from the old record so that the id, table and creation time carry over; only the state,
// status and update time are new.
GameRecord GameService::record_of(const Entry& e, const engine::Game& next) const {
    GameRecord record = e.record;
    record.engine = next.to_text();
    record.status = next.status();
    record.updated_at = iso_of(_clock());
    return record;
}

// Call only after the record is stored. The events must be taken and the id read before `next` and
// `record` are moved away; events other than moves are dropped.
void GameService::install(Entry& e, GameRecord record, engine::Game next) {
    for (QJsonObject ev : next.take_events()) {
        if (ev.value(QStringLiteral("type")).toString() != u"move") continue;
        ev.remove(QStringLiteral("type"));
        ev.insert(QStringLiteral("gameId"), record.id);
        e.moves.push_back(std::move(ev));
    }
    e.record = std::move(record);
    e.live = std::move(next);
    forget_views(e);
}

// The end writer runs only on the step into finished: playing to finished calls it, finished to
// finished does not. It shares the transaction with the save, and its failure fails the step; with
// no writer set, the save alone decides.
bool GameService::save_step(const GameRecord& before, const GameRecord& after) {
    const bool ends = before.status != u"finished" && after.status == u"finished";
    return _store.save_game(after) && (!ends || !_end_writer || _end_writer(after));
}

bool GameService::commit(Entry& e, engine::Game next) {
    GameRecord record = record_of(e, next);
    if (!_store.transaction([&] { return save_step(e.record, record); })) return false;
    install(e, std::move(record), std::move(next));
    return true;
}

Outcome<const GameRecord*> GameService::move(const QString& game_id, const QString& user_id,
                                             const QString& action, const QJsonObject& payload) {
    Entry* e = entry(game_id);
    if (!e) return refuse(404, texts::game_not_found);
    // Who plays the game is kept in its state: an unreadable one has no players to check.
    if (!e->live) return Refusal{409, QString::fromUtf8(engine::texts::GAME_UNREADABLE)};
    const int seat = seat_in(*e, user_id);
    if (seat < 0) return refuse(403, texts::not_a_player);
    if (e->record.status != u"playing") return refuse(409, texts::game_over);
    if (!is_known_action(action))
        return Refusal{400, QString::fromUtf8(texts::unknown_action).arg(action.left(40))};
    // The engine works on a copy, so a refused move or a failed save leaves the live game as it
    // was.
    engine::Game next = *e->live;
    const engine::MoveResult r = next.apply(seat, action, payload, _clock());
    if (!r.ok) return Refusal{r.malformed ? 400 : 409, r.error};
    if (!commit(*e, std::move(next))) return refuse(500, texts::store_failed);
    return &e->record;
}

// Returns the record after the surrender without storing it or touching the entry. The caller has
// to save and adopt it, and the surrender's events are not queued as moves.
Outcome<GameRecord> GameService::prepare_surrender(const QString& game_id,
                                                   const QString& user_id) const {
    const Entry* e = entry(game_id);
    if (!e) return refuse(404, texts::game_not_found);
    if (!e->live) return Refusal{409, QString::fromUtf8(engine::texts::GAME_UNREADABLE)};
    const int seat = seat_in(*e, user_id);
    if (seat < 0) return refuse(403, texts::not_a_player);
    if (e->record.status != u"playing") return refuse(409, texts::game_over);
    const qint64 now = _clock();
    engine::Game next = *e->live;
    const engine::MoveResult r = next.surrender(seat, now);
    if (!r.ok) return Refusal{409, r.error};
    const auto& seats = next.engine().state().seats;
    // Nobody would watch the bots play on.
    if (std::all_of(seats.begin(), seats.end(), [](const auto& s) { return s.is_ai; }))
        next.abandon();
    // Text and status are read only now, so that they include a possible abandon().
    GameRecord game = e->record;
    game.engine = next.to_text();
    game.status = next.status();
    game.updated_at = iso_of(now);
    return game;
}

std::vector<QString> GameService::advance(std::size_t at_most) {
    struct Step {
        Entry* entry;
        engine::Game next;
        GameRecord record;
    };
    // Must come before the pointers below are collected, since it takes entries out of _games. A
    // game that ends in this tick is moved over at the next call.
    retire_ended();
    const qint64 now = _clock();
    std::vector<std::pair<qint64, Entry*>> due;
    for (auto& [id, e] : _games) {
        if (!e.live || e.record.status != u"playing") continue;
        const qint64 at = e.live->next_due();
        // Zero means that the game waits for no timed step.
        if (at > 0 && at <= now) due.emplace_back(at, &e);
    }
    if (due.size() > at_most) {
        // The map's order would always serve the same games first.
        std::partial_sort(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(at_most),
                          due.end(), [](const auto& a, const auto& b) {
                              return a.first != b.first ? a.first < b.first
                                                        : a.second->record.id < b.second->record.id;
                          });
        due.resize(at_most);
    }
    std::vector<Step> steps;
    for (const auto& [at, e] : due) {
        engine::Game next = *e->live;
        next.advance(now);
        GameRecord record = record_of(*e, next);
        steps.push_back({e, std::move(next), std::move(record)});
    }
    if (steps.empty()) return {};
    // Every game that fell due is stored in one transaction: one write to disk per tick
    // however many bots moved. A failed write is tried again at the next tick; nothing has
    // changed meanwhile.
    const bool stored = _store.transaction([&] {
        return std::all_of(steps.begin(), steps.end(),
                           [&](const Step& s) { return save_step(s.entry->record, s.record); });
    });
    // One failed save holds back the whole batch: no entry is installed and no id is reported.
    if (!stored) return {};
    std::vector<QString> changed;
    for (Step& s : steps) {
        changed.push_back(s.record.id);
        install(*s.entry, std::move(s.record), std::move(s.next));
    }
    return changed;
}

// Zero when no game waits for a timed step, otherwise the earliest time, which may already have
// passed. Due times 0, 500 and 300 give 300.
qint64 GameService::next_due() const {
    qint64 first = 0;
    for (const auto& [id, e] : _games) {
        if (!e.live || e.record.status != u"playing") continue;
        const qint64 due = e.live->next_due();
        if (due > 0 && (first == 0 || due < first)) first = due;
    }
    return first;
}

// The swap empties the queue, so each move is handed out once.
std::vector<QJsonObject> GameService::take_moves(const QString& game_id) {
    Entry* e = entry(game_id);
    if (!e) return {};
    std::vector<QJsonObject> out;
    out.swap(e->moves);
    return out;
}

// Changes made through this pointer show at once but reach the record and the store only through
// store_live(). Finish them before asking for a view, or the text cached in between stays until
// the caches are next dropped.
engine::Game* GameService::live(const QString& game_id) {
    Entry* e = entry(game_id);
    if (!e || !e->live) return nullptr;
    forget_views(*e); // the caller may change the state in place
    return &*e->live;
}

bool GameService::store_live(const QString& game_id) {
    Entry* e = entry(game_id);
    // commit() gets a copy of the engine, which it then moves back into the entry. If the save
    // fails, changes made in place stay in the live game while the record keeps the old state.
    return e && e->live && commit(*e, *e->live);
}

} // namespace vorta::server
