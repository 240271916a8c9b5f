/*
 * Holds the running games and moves them on. A change is worked out on a copy of the engine,
 * turned into a record with its log entries, stored, and put in place of the live state once the
 * store has taken it, so a refused or failed change leaves memory as it was. Single changes go
 * through commit, while advance takes the same steps for several due games in one transaction.
 * Running games sit in _games and are indexed by deadline in _due; retire_ended moves finished
 * ones to _ended, which also keeps what entry reads from the store. Texts written for readers are
 * cached per seat and dropped when the state changes.
 */
#include "game_service.h"

#include "history.h"
#include "protocol/names.h"
#include "server/common/ids.h"
#include "server/common/stage_trace.h"
#include "server/common/texts.h"
#include "server/engine/json_text.h"
#include "server/engine/texts.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtGlobal>
#include <algorithm>

namespace vorta::server {

namespace {

// The game's four seats: the table's seats where it has them, bots elsewhere.
std::vector<engine::Seating> seatings_for(const Table& table) {
    std::vector<engine::Seating> out;
    for (int seat = 0; seat < engine::SEATS; ++seat) {
        const Seat* s = table.seat_at(seat);
        // A bot the table already seats keeps its name; a place with no seat at all becomes a bot
        // with an empty name.
        if (s && !s->is_ai)
            out.push_back({false, s->user_id, {}, {}});
        else
            out.push_back({true, {}, {}, s ? s->ai_name : QString()});
    }
    return out;
}

} // namespace

GameService::GameService(Store& store, Clock clock, SeedSource seeds)
    : _store(store), _clock(std::move(clock)), _seeds(std::move(seeds)) {
    if (!_seeds) {
        _seeds = [] { return QRandomGenerator::system()->generate64(); };
        // Only without a seed source from the caller: create_for then adds a random secret to the
        // shuffle, and otherwise leaves the secret at its default.
        _system_seeds = true;
    }
}

void GameService::load(const StoredState& state) {
    for (const GameRecord& g : state.games) {
        adopt(g);
        // Set after adopt, which clears it. The first change after a load then logs the state
        // before it whole, ahead of its own entry, so the log has a fresh starting point.
        _games[g.id].log_whole = true;
    }
}

// Builds the record of a new game without storing it or adding it to _games; both are left to the
// caller. A refusal by the engine comes back as a 409 with its text.
Outcome<GameRecord> GameService::create_for(const Table& table) const {
    GameRecord game;
    const qint64 now = _clock();
    // The clock counts milliseconds and the id takes seconds.
    game.id = ids::new_object_id(now / 1000);
    game.table_id = table.id;
    game.created_at = iso_of(now);
    game.updated_at = game.created_at;
    std::string refusal;
    engine::ShuffleStart shuffle;
    shuffle.contribution_wait_ms = _contribution_wait_ms;
    if (_system_seeds) {
        std::array<quint32, 8> key{};
        // The fill counts words and the text view counts bytes: 8 words of 4 bytes give a secret
        // of 32 bytes.
        QRandomGenerator::system()->fillRange(key.data(), key.size());
        shuffle.secret = fair::to_hex(std::string_view(reinterpret_cast<const char*>(key.data()),
                                                       key.size() * sizeof(quint32)));
    }
    const std::optional<engine::Game> started =
        engine::Game::create(table.rules, seatings_for(table), _seeds(), now, &refusal, shuffle);
    if (!started) return Refusal{409, QString::fromStdString(refusal)};
    game.engine = started->to_text();
    // No state came before, so keep_change records the first set as dealt and writes no earlier
    // state.
    keep_change(game, nullptr, *started,
                history::whole_state_entry(history::log_kind::start, *started, now));
    return game;
}

// Reads the engine anew from the record's text. If that fails, `live` stays empty while the record
// is kept: the game can still be found, but its views are "{}", moves are refused and it has no
// deadline.
void GameService::adopt_entry(Entry& e) {
    QString why;
    forget_views(e);
    e.live = engine::Game::from_json(QJsonDocument::fromJson(e.record.engine).object(), &why);
    if (!e.live)
        qWarning("game %s: stored state unreadable (%s); the game cannot go on",
                 qPrintable(e.record.id), qPrintable(why));
}

// Takes a record as the present truth, replacing whatever was held under its id, moves not yet
// taken included.
void GameService::adopt(GameRecord game) {
    const QString id = game.id;
    // What the store kept of the change is not held in memory.
    game.log.clear();
    game.dealt.reset();
    game.summary.reset();
    // An id must not stay in both maps: entry looks in _games first, and the old copy would linger
    // unseen.
    _ended.erase(id);
    Entry& e = _games[id];
    e.record = std::move(game);
    e.moves.clear();
    e.log_whole = false;
    // Must come before file_due, which reads the deadline from the live engine.
    adopt_entry(e);
    file_due(e);
}

void GameService::adopt_from_elsewhere(GameRecord game) {
    adopt(std::move(game));
}

// Filing again asks for the lease anew: a table gained brings its games' deadlines into the index,
// a table lost takes them out.
void GameService::ownership_changed(const QString& table_id) {
    for (auto& [id, e] : _games)
        if (e.record.table_id == table_id) file_due(e);
}

// Puts the deadlines off by the time lost. False means that there was nothing to resume, or that
// the store failed and the old deadlines still stand.
bool GameService::resume_after(const QString& game_id, qint64 lost_ms) {
    const auto it = _games.find(game_id);
    if (it == _games.end() || !it->second.live || it->second.record.status != u"playing" ||
        lost_ms <= 0)
        return false;
    engine::Game next = *it->second.live;
    next.pause_for(lost_ms);
    // The deadlines moved: the log takes the state whole, as a replay cannot know by how much.
    LogEntry logged = history::whole_state_entry(history::log_kind::state, next, _clock());
    return commit(it->second, std::move(next), std::move(logged));
}

// Brings the index in line with the entry, and is to be called after any change of its state,
// status or lease. A game no longer playing is noted for retire_ended.
void GameService::file_due(Entry& e) {
    _due_unknown.erase(e.record.id);
    const bool playing = e.record.status == u"playing";
    if (!playing) _ending.insert(e.record.id);
    // Zero stands for no deadline: the game is unreadable, is over, or belongs to a table whose
    // lease this process does not hold.
    const qint64 at =
        e.live && playing && _store.holds_lease(e.record.table_id) ? e.live->next_due() : 0;
    if (at == e.due) return;
    // Taken before the index changes, so that the listener hears only of a new earliest time. With
    // games due at 500 and 900, moving the second to 700 is silent; moving the first to 800
    // instead reports 800.
    const qint64 first = first_due();
    unfile_due(e);
    if (at > 0) _due.emplace(at, e.record.id);
    e.due = at;
    if (_due_listener && first_due() != first) _due_listener(first_due());
}

// The pair is looked up by the time it was filed under, so this must run before e.due is
// overwritten.
void GameService::unfile_due(const Entry& e) {
    if (e.due > 0) _due.erase({e.due, e.record.id});
}

// Settles the games handed out by live(), whose timers may have changed. The loop starts from the
// beginning each time because file_due itself erases the id from the set, which also makes the
// loop end.
void GameService::file_unknown_dues() {
    while (!_due_unknown.empty()) {
        const auto it = _games.find(*_due_unknown.begin());
        if (it == _games.end())
            _due_unknown.erase(_due_unknown.begin());
        else
            file_due(it->second);
    }
}

// Ids of the erased games may remain in _ending and _due_unknown; the functions that work through
// those sets pass over an id that is no longer in _games.
void GameService::forget_table(const QString& table_id) {
    const qint64 first = first_due();
    std::erase_if(_games, [&](const auto& kv) {
        if (kv.second.record.table_id != table_id) return false;
        unfile_due(kv.second);
        return true;
    });
    // Told once, after all the table's games are gone, and not for each deadline removed.
    if (_due_listener && first_due() != first) _due_listener(first_due());
    _ended.erase_if([&](const Entry& e) { return e.record.table_id == table_id; });
}

// Looks in _games, then _ended, then the store. It is const for the sake of the readers, though it
// may fill the _ended cache. A game read from the store is not filed in _due here, so advance does
// not step it on that account.
GameService::Entry* GameService::entry(const QString& game_id) const {
    if (const auto it = _games.find(game_id); it != _games.end())
        return const_cast<Entry*>(&it->second);
    if (Entry* e = _ended.find(game_id)) return e;
    if (game_id.isEmpty()) return nullptr;
    std::optional<GameRecord> stored = _store.find_game(game_id);
    if (!stored) return nullptr;
    Entry e;
    e.record = std::move(*stored);
    // Put in the cache before its engine is read, so that an unreadable game is kept too and is
    // not fetched and parsed again at each request.
    Entry& kept = _ended.put(game_id, std::move(e));
    adopt_entry(kept);
    return &kept;
}

// Runs at the start of advance and not when a game ends, so the end itself does not move the entry
// and the record pointer that move returns stays good until then.
void GameService::retire_ended() {
    for (const QString& id : _ending) {
        const auto it = _games.find(id);
        // The game may have been forgotten, or adopted again as one still playing, since it was
        // noted.
        if (it == _games.end() || it->second.record.status == u"playing") continue;
        unfile_due(it->second);
        _ended.put(id, std::move(it->second));
        _games.erase(it);
    }
    _ending.clear();
}

const GameRecord* GameService::find(const QString& game_id) const {
    const Entry* e = entry(game_id);
    return e ? &e->record : nullptr;
}

// Walks the games in memory only and does not ask the store. An unreadable game never matches, as
// its seats cannot be told.
const GameRecord* GameService::active_game_of(const QString& user_id) const {
    for (const auto& [id, e] : _games)
        if (e.record.status == u"playing" && seat_in(e, user_id) >= 0) return &e.record;
    return nullptr;
}

// -1 means both "not a player" and "state unreadable"; callers that must tell them apart check
// `live` first.
int GameService::seat_in(const Entry& e, const QString& user_id) {
    return e.live ? e.live->seat_of_user(user_id) : -1;
}

int GameService::seat_of(const GameRecord& game, const QString& user_id) const {
    const Entry* e = entry(game.id);
    return e ? seat_in(*e, user_id) : -1;
}

const GameService::Seats* GameService::seats_of(const GameRecord& game) const {
    const Entry* e = entry(game.id);
    return e && e->live ? &e->live->engine().state().seats : nullptr;
}

QByteArray GameService::view_text_for(const GameRecord& game, const QString& user_id) const {
    const Entry* e = entry(game.id);
    // Without a readable state there is nothing safe to show: the stored form holds every hand.
    if (!e || !e->live) return QByteArrayLiteral("{}");
    const int seat = seat_in(*e, user_id);
    // Slot 0 is for readers without a seat (-1 + 1); seats 0 to 3 use slots 1 to 4. All onlookers
    // thus share one text, and no player gets another's.
    QByteArray& text = e->views[static_cast<size_t>(seat + 1)];
    if (text.isEmpty()) {
        text = e->live->view_text(seat);
        keep_views(*e);
    }
    return text;
}

void GameService::forget_views(Entry& e) {
    e.views = {};
    e.documents = {};
    // Marks the entry as not cached, so the turn still queued for it in _cached no longer matches
    // and is passed over.
    e.cached = 0;
}

// Bounds how many games keep their texts. Each game is queued once with a turn number, and the
// oldest turn is let go first; reading a cached text again does not renew its turn.
void GameService::keep_views(const Entry& e) const {
    if (e.cached > 0) return;
    e.cached = ++_cache_turns;
    _cached.emplace_back(e.cached, e.record.id);
    while (_cached.size() > kept_views) {
        const auto [turn, id] = std::move(_cached.front());
        _cached.pop_front();
        // Gone, let go already, or kept again since: nothing to let go of.
        Entry* old = nullptr;
        if (const auto it = _games.find(id); it != _games.end())
            old = const_cast<Entry*>(&it->second);
        else
            old = _ended.find(id);
        // The turn tells a stale place in the queue from the current one. A game kept at turn 7,
        // changed, and kept again at turn 9 is queued twice: popping 7 finds 9 in the entry and
        // leaves its texts alone.
        if (old && old->cached == turn) forget_views(*old);
    }
}

QByteArray GameService::document_text(const GameRecord& game, const QString& reader,
                                      const documents::UserLookup& users) const {
    const Entry* e = entry(game.id);
    // Only the very record held in the entry is cached. A copy, such as the one prepare_surrender
    // returns, can differ from it under the same id, so its document is written afresh and never
    // stored in the slots.
    if (!e || &e->record != &game)
        return documents::game_document_text(game, seats_of(game), view_text_for(game, reader),
                                             users);
    QByteArray& text = e->documents[static_cast<size_t>(seat_in(*e, reader) + 1)];
    if (text.isEmpty()) {
        text =
            documents::game_document_text(game, seats_of(game), view_text_for(game, reader), users);
        keep_views(*e);
    }
    return text;
}

// Written anew at each call: the administrators' view has no slot in the cache, which is kept by
// seat.
QByteArray GameService::full_document_text(const GameRecord& game,
                                           const documents::UserLookup& users) const {
    return documents::game_document_text(game, seats_of(game), full_view_text(game), users);
}

QByteArray GameService::full_view_text(const GameRecord& game) const {
    const Entry* e = entry(game.id);
    return e && e->live ? e->live->admin_view_text() : QByteArrayLiteral("{}");
}

bool GameService::is_known_action(const QString& action) {
    return action == QLatin1String(protocol::action::KATKI) ||
           engine::action_from_name(action.toStdString()).has_value();
}

// Works out the record that would follow, one version up, and leaves the entry untouched so that a
// failed write needs no undoing.
GameRecord GameService::record_of(const Entry& e, const engine::Game& next, LogEntry entry) const {
    GameRecord record = e.record;
    record.engine = next.to_text();
    // Set before keep_change, which reads the record's status to see whether the game ends.
    record.status = next.status();
    record.updated_at = iso_of(_clock());
    ++record.version;
    keep_change(record, e.live ? &*e.live : nullptr, next, std::move(entry), e.log_whole);
    return record;
}

// Fills what the store is to keep beside the state: the log entries, the set dealt by this change,
// and a summary when the game ends. `before` is null for a new game.
void GameService::keep_change(GameRecord& record, const engine::Game* before,
                              const engine::Game& next, LogEntry entry, bool whole_first) const {
    record.log.clear();
    // The state before the change goes first, under the same time as the change that follows it.
    if (whole_first && before)
        record.log.push_back(
            history::whole_state_entry(history::log_kind::state, *before, entry.at_ms));
    record.log.push_back(std::move(entry));
    record.dealt.reset();
    record.summary.reset();
    if (!before) {
        const engine::EngineState& st = next.engine().state();
        record.dealt = SetRecord{st.current_set, next.to_text()};
    } else {
        record.dealt = history::dealt_since(*before, next);
    }
    // True only for the change that ends the game, so a later write of a finished one makes no
    // second summary.
    const bool ends = record.status == u"finished" && (!before || before->status() != u"finished");
    if (ends) {
        record.summary = history::summary_of(
            record, next, _table_names ? _table_names(record.table_id) : QString(),
            record.updated_at);
        record.summary->private_table = _table_private && _table_private(record.table_id);
    }
}

namespace {

// One "game:move" payload, written as its text at once: {action, auto, gameId, seat}.
QByteArray move_text(const QString& game_id, const engine::Event& move) {
    engine::JsonText w(96);
    w.open('{');
    w.key(protocol::move_request::action).text(std::string_view(engine::action_name(move.action)));
    w.key("auto").boolean(move.automatic);
    w.key("gameId").text(game_id);
    w.key("seat").integer(move.seat);
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

} // namespace

// Puts a stored change in place. Call it only after the store has taken the record, since the log,
// dealt set and summary are dropped here.
void GameService::install(Entry& e, GameRecord record, engine::Game next) {
    // Taken out of the engine before it becomes the live state; otherwise the next change, made on
    // a copy of it, would announce the same moves again.
    for (const engine::Event& ev : next.take_events())
        if (ev.kind == engine::Event::Kind::Move) e.moves.push_back(move_text(record.id, ev));
    record.log.clear();
    record.dealt.reset();
    record.summary.reset();
    e.log_whole = false;
    e.record = std::move(record);
    e.live = std::move(next);
    forget_views(e);
    file_due(e);
}

// Meant to run inside a transaction: the end writer is called just for the change that finishes
// the game, and its failure fails the whole step.
bool GameService::save_step(const GameRecord& before, const GameRecord& after) {
    const bool ends = before.status != u"finished" && after.status == u"finished";
    return _store.save_game(after) && (!ends || !_end_writer || _end_writer(after));
}

// On false, neither the record nor the engine in the entry has changed, so the caller can simply
// try again.
bool GameService::commit(Entry& e, engine::Game next, LogEntry entry) {
    GameRecord record = record_of(e, next, std::move(entry));
    const bool stored = _store.transaction([&] { return save_step(e.record, record); });
    stage_trace::mark("stored");
    if (!stored) return false;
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
    // The engine tries the move on a copy, so a refused one leaves the live game as it was.
    engine::Game next = *e->live;
    const qint64 now = _clock();
    const engine::MoveResult r = next.apply(seat, action, payload, now);
    if (!r.ok) return Refusal{r.malformed ? 400 : 409, r.error};
    // The log entry carries the same time the engine was given, not a second reading of the clock.
    if (!commit(*e, std::move(next), history::move_entry(seat, action, payload, now)))
        return refuse(500, texts::store_failed);
    return &e->record;
}

// Shared by mark_away and mark_back. Null means that no mark was made: no such running game or
// player here, the seat already so, the change declined, or the write failed.
const GameRecord*
GameService::mark(const QString& game_id, const QString& user_id, bool away,
                  const std::function<bool(engine::Engine&, int seat, qint64 now)>& change) {
    Entry* e = entry(game_id);
    if (!e || !e->live || e->record.status != u"playing") return nullptr;
    // Another process owns the game: its write would be refused, and the copy read anew.
    if (!_store.holds_lease(e->record.table_id)) return nullptr;
    const int seat = seat_in(*e, user_id);
    if (seat < 0) return nullptr;
    // Every join asks, and most find the seat as it is to be: they copy no game.
    const engine::SeatInfo& now = e->live->engine().state().seats[static_cast<size_t>(seat)];
    // A positive away_until means the seat is away; asking for what already holds ends here,
    // before the engine is copied.
    if ((now.away_until > 0) == away) return nullptr;
    engine::Game next = *e->live;
    const qint64 at = _clock();
    if (!change(next.engine(), seat, at)) return nullptr;
    // A seat's mark is rare and comes from outside the moves: the log takes the state whole.
    LogEntry logged = history::whole_state_entry(history::log_kind::state, next, at);
    if (!commit(*e, std::move(next), std::move(logged))) return nullptr;
    return &e->record;
}

bool GameService::owns(const QString& game_id) const {
    const Entry* e = entry(game_id);
    return e && _store.holds_lease(e->record.table_id);
}

const GameRecord* GameService::mark_away(const QString& game_id, const QString& user_id) {
    return mark(game_id, user_id, true, [this](engine::Engine& g, int seat, qint64 now) {
        return g.set_away(seat, now, _seat_hold_ms);
    });
}

const GameRecord* GameService::mark_back(const QString& game_id, const QString& user_id) {
    return mark(game_id, user_id, false,
                [](engine::Engine& g, int seat, qint64 now) { return g.set_back(seat, now); });
}

// Works out the surrender but neither stores nor installs it: the caller gets the record to write,
// and the entry here stays as it was until that record is adopted.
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
    GameRecord game = e->record;
    game.engine = next.to_text();
    game.status = next.status();
    game.updated_at = iso_of(now);
    ++game.version;
    keep_change(game, &*e->live, next,
                history::plain_entry(history::log_kind::surrender, seat, now), e->log_whole);
    return game;
}

// Steps up to `at_most` games whose deadline has passed and returns the ids of those changed.
// Games beyond the limit stay in the index for the next call. An empty result means either nothing
// due or a failed write.
std::vector<QString> GameService::advance(std::size_t at_most) {
    struct Step {
        Entry* entry;
        engine::Game next;
        GameRecord record;
    };
    // This order matters: filing may note further ended games, which are then retired. Both come
    // before pointers to entries are collected, as retiring moves entries out of _games.
    file_unknown_dues();
    retire_ended();
    const qint64 now = _clock();
    std::vector<Step> steps;
    // Longest due first: the order of the index.
    for (auto it = _due.begin(); it != _due.end() && it->first <= now && steps.size() < at_most;
         ++it) {
        const auto found = _games.find(it->second);
        if (found == _games.end() || !found->second.live) continue; // never filed so
        Entry& e = found->second;
        engine::Game next = *e.live;
        next.advance(now);
        // Seat -1: the step was brought on by time, not by a player.
        GameRecord record =
            record_of(e, next, history::plain_entry(history::log_kind::advance, -1, now));
        steps.push_back({&e, std::move(next), std::move(record)});
    }
    if (steps.empty()) return {};
    // Every game that fell due is stored in one transaction: one write to disk per step
    // however many bots moved. A failed write is tried again a little later; nothing has
    // changed meanwhile.
    const bool stored = _store.transaction([&] {
        return std::all_of(steps.begin(), steps.end(),
                           [&](const Step& s) { return save_step(s.entry->record, s.record); });
    });
    if (!stored) return {};
    std::vector<QString> changed;
    for (Step& s : steps) {
        changed.push_back(s.record.id);
        // Installing files the game's new deadline and so alters _due, which is why it waits until
        // the walk over the index is done.
        install(*s.entry, std::move(s.record), std::move(s.next));
    }
    return changed;
}

qint64 GameService::next_due() {
    // Timers changed through live() are not in the index yet, and the earliest time would be wrong
    // without them.
    file_unknown_dues();
    return first_due();
}

// Hands over the waiting move texts and leaves none behind, so each is sent once.
std::vector<QByteArray> GameService::take_moves(const QString& game_id) {
    Entry* e = entry(game_id);
    if (!e) return {};
    std::vector<QByteArray> out;
    out.swap(e->moves);
    return out;
}

// Gives the engine for changes in place; store_live then writes them. Change the state before
// asking for a view: one made between this call and the change would be cached with the old state.
engine::Game* GameService::live(const QString& game_id) {
    Entry* e = entry(game_id);
    if (!e || !e->live) return nullptr;
    // The caller may change the state in place, its timers included.
    forget_views(*e);
    // The new deadline cannot be known yet, so the game is filed again when next_due or advance
    // next runs.
    _due_unknown.insert(game_id);
    return &*e->live;
}

bool GameService::store_live(const QString& game_id) {
    Entry* e = entry(game_id);
    // The state laid out is logged whole: the replay takes it up from there.
    return e && e->live &&
           commit(*e, *e->live,
                  history::whole_state_entry(history::log_kind::state, *e->live, _clock()));
}

} // namespace vorta::server
