/*
 * Takes each table from waiting through its game to finished or cancelled, for the players'
 * requests and for the games' timers. A request looks at the held table, edits a copy and has the
 * copy stored; on success keep() swaps it in with its indexes, the revision grows and the notifier
 * is told. A refused request or a failed write drops the copy, so memory still agrees with the
 * store. While a game runs, the seats are read through its record, so the game must be in the game
 * service before its table is kept. Pointers to a table end with the next keep() or forget() of
 * that table.
 */
#include "lobby.h"

#include "protocol/names.h"
#include "server/common/ids.h"
#include "server/common/stage_trace.h"
#include "server/common/texts.h"
#include "server/engine/texts.h"

#include <algorithm>
#include <sodium.h>

namespace vorta::server {

namespace {

// New seats are pushed at the end, so one that fills a gap is out of place until this runs: 0, 2
// and then 1 become 0, 1, 2. leave() relies on the order when it takes the first person as the
// next creator.
void sort_seats(Table& t) {
    std::sort(t.seats.begin(), t.seats.end(),
              [](const Seat& a, const Seat& b) { return a.seat_index < b.seat_index; });
}

// A table that has not started is "ready" once at least two sit and all of them are ready.
void update_waiting_status(Table& t) {
    // Playing and closed tables keep their status; without this test they would be turned back
    // into waiting ones.
    if (t.status != u"waiting" && t.status != u"ready") return;
    // Bots are seated as ready, so it is people who hold this back. For no seats at all
    // std::all_of gives true, which the size test below catches.
    const bool all_ready =
        std::all_of(t.seats.begin(), t.seats.end(), [](const Seat& s) { return s.ready; });
    t.status = t.seats.size() >= 2 && all_ready ? QLatin1String(protocol::status::ready)
                                                : QLatin1String(protocol::status::waiting);
}

// The state in which seats may still change: joining, leaving, readiness, bots and starting all
// ask for it.
bool is_waiting(const Table& t) {
    return t.status == u"waiting" || t.status == u"ready";
}

// False for a table of bots alone, which leave() then cancels.
bool has_person(const Table& t) {
    return std::any_of(t.seats.begin(), t.seats.end(), [](const Seat& s) { return !s.is_ai; });
}

// The lowest free index, or -1 when all are taken. Leaving does not renumber the others, so gaps
// occur: with capacity 4 and seats 0 and 2 taken, the answer is 1.
int first_free_seat(const Table& t) {
    for (int i = 0; i < t.capacity; ++i)
        if (!t.seat_at(i)) return i;
    return -1;
}

} // namespace

// The notifier starts as the lobby's own null one, so calls go through it untested; set_notifier()
// must therefore be given a real object. The three callbacks hold this lobby and are taken back by
// the destructor.
Lobby::Lobby(Store& store, Accounts& accounts, GameService& games, Clock clock)
    : _store(store), _accounts(accounts), _games(games), _clock(std::move(clock)),
      _notifier(&_null_notifier) {
    // The step that ends a game stores the closed table in its own transaction: a table
    // never stays "playing" after its game.
    _games.set_end_writer([this](const GameRecord& ended) {
        // Having no table to close counts as success, so such a game does not report a failed
        // write. Memory is left alone here: take_in_closed_table() or surrender() changes it once
        // the write has gone through.
        const std::optional<Table> closed = closed_table_of(ended);
        return !closed || _store.save_table(*closed);
    });
    _games.set_table_names([this](const QString& table_id) {
        const Table* t = find(table_id);
        return t ? t->name : QString();
    });
    _games.set_table_private([this](const QString& table_id) {
        const Table* t = find(table_id);
        return t && t->is_private();
    });
}

// The game service is held by reference and may outlive the lobby; callbacks left in it would then
// reach a destroyed object.
Lobby::~Lobby() {
    _games.set_end_writer({});
    _games.set_table_names({});
    _games.set_table_private({});
}

// The games must be loaded first: keep() indexes the people by the seats in the game's record, and
// reconcile() would take a table whose game is not found for a finished one.
void Lobby::load(const StoredState& state) {
    for (const Table& t : state.tables)
        keep(t);
    _settings = state.settings;
    reconcile();
}

void Lobby::reconcile() {
    // A store written before the closing table shared its game's transaction may hold a table
    // that plays a finished game (or none); and tables opened before their rules were checked
    // may wait with rules no game can be dealt by.
    std::vector<Table> mended;
    // The mended copies are gathered first, since keep() erases from and inserts into the very set
    // this loop walks.
    for (const QString& id : _open_ids) {
        const Table& t = *find(id);
        const GameRecord* game = t.current_game.isEmpty() ? nullptr : _games.find(t.current_game);
        Table m = t;
        ++m.version;
        if (t.status == u"playing" && (!game || game->status == u"finished")) {
            // Read from the table while it still counts as playing: for a closed one seats_now()
            // returns the stored seats without asking the game. With no game found, the stored
            // seats stay as well.
            m.seats = seats_now(t);
            m.status = QLatin1String(protocol::status::finished);
        } else if (is_waiting(t) && !engine::refused_rule(t.rules).empty())
            m.status = QLatin1String(protocol::status::cancelled);
        else
            continue;
        qWarning("table %s: stored as %s, taken as %s", qPrintable(t.id), qPrintable(t.status),
                 qPrintable(m.status));
        mended.push_back(std::move(m));
    }
    // All mended tables go into one transaction, so a single failed write leaves every one of them
    // as it was, in the store and here.
    if (mended.empty()) return;
    const bool stored = _store.transaction([&] {
        return std::all_of(mended.begin(), mended.end(),
                           [&](const Table& t) { return _store.save_table(t); });
    });
    // Unstored, the tables stay as the store has them and the next start tries again.
    if (!stored) {
        qWarning("tables could not be mended: %s", qPrintable(_store.last_error()));
        return;
    }
    for (Table& t : mended)
        keep(std::move(t));
    ++_revision;
}

// Puts a table in place of its earlier version, whose index entries go first because the new one
// may have other seats or be closed. The returned pointer is to the held table, and any pointer to
// the earlier version is dead.
const Table* Lobby::keep(Table table) {
    forget(table.id);
    const QString id = table.id;
    // A closed table enters no index, which is what frees its people to sit elsewhere and its code
    // to be used again.
    if (!table.is_open()) return &_closed.put(id, std::move(table));
    const Table& kept = _tables.insert_or_assign(id, std::move(table)).first->second;
    _open_ids.insert(id);
    if (kept.is_private()) _open_table_of_code.insert(kept.code, id);
    // Indexed by who plays now, so a person who gave up a seat in a running game is not tied to
    // this table.
    for (const Seat& s : seats_now(kept))
        if (!s.is_ai) _open_table_of_user.insert(s.user_id, id);
    return &kept;
}

const Table* Lobby::refresh_table(const QString& table_id) {
    std::optional<Table> table = _store.find_table(table_id);
    // Gone from the store means gone here too, and the revision grows so that cached lists drop
    // it.
    if (!table) {
        ++_revision;
        forget(table_id);
        return nullptr;
    }
    // The game first: the table's seats are read through it.
    if (!table->current_game.isEmpty()) refresh_game(table->current_game);
    return take_in_from_elsewhere(std::move(*table));
}

const Table* Lobby::refresh_table(Table stored) {
    const Table* held = find(stored.id);
    // With version 7 held, a message carrying 8 is taken as it is; 9 means that one was missed,
    // and a second 7 brings nothing new, so both lead to a read of the store.
    if (!held || stored.version != held->version + 1) return refresh_table(stored.id);
    // The table's seats are read through its game, which the message does not carry.
    if (!stored.current_game.isEmpty()) refresh_game(stored.current_game);
    return take_in_from_elsewhere(std::move(stored));
}

// Raises the revision but tells the notifier nothing. The creator is read apart from the seats,
// because a table cancelled when its last person left still names a creator who sits nowhere.
const Table* Lobby::take_in_from_elsewhere(Table table) {
    ++_revision;
    // The people it names may have signed up at another process.
    _accounts.find_or_read(table.creator_id);
    for (const Seat& s : table.seats)
        if (!s.is_ai) _accounts.find_or_read(s.user_id);
    return keep(std::move(table));
}

const GameRecord* Lobby::refresh_game(const QString& game_id) {
    std::optional<GameRecord> game = _store.find_game(game_id);
    // Unlike a table, a game the store does not give is not dropped: the held record, if any,
    // stays and is returned.
    if (!game) return _games.find(game_id);
    _games.adopt_from_elsewhere(std::move(*game));
    return _games.find(game_id);
}

const GameRecord* Lobby::refresh_game(GameRecord stored) {
    const GameRecord* held = _games.find(stored.id);
    if (!held || stored.version != held->version + 1) return refresh_game(stored.id);
    // Copied before the record is moved away, since the lookup afterwards needs it.
    const QString id = stored.id;
    _games.adopt_from_elsewhere(std::move(stored));
    return _games.find(id);
}

// Drops the table from the maps, the caches and the indexes. An index entry goes only if it still
// points here: somebody who gave up a seat at this table may since have sat down at another, and
// that newer entry must stay. An unknown id does no harm.
void Lobby::forget(const QString& table_id) {
    _closed.erase(table_id);
    _document_of.remove(table_id);
    const auto it = _tables.find(table_id);
    if (it == _tables.end()) return;
    // The seats as the table filled them: everybody who may be indexed here.
    for (const Seat& s : it->second.seats)
        if (!s.is_ai && _open_table_of_user.value(s.user_id) == table_id)
            _open_table_of_user.remove(s.user_id);
    if (it->second.is_private() && _open_table_of_code.value(it->second.code) == table_id)
        _open_table_of_code.remove(it->second.code);
    _open_ids.erase(table_id);
    _tables.erase(it);
}

// Lays the game's seats over the table's own. A closed table is answered from its stored seats, so
// its game need not be in memory.
std::vector<Seat> Lobby::seats_now(const Table& table) const {
    if (!table.is_open()) return table.seats;
    const GameRecord* game =
        table.current_game.isEmpty() ? nullptr : _games.find(table.current_game);
    const GameService::Seats* played = game ? _games.seats_of(*game) : nullptr;
    std::vector<Seat> seats = table.seats;
    // No game yet, or no seats known for it: the people are those who sat down.
    if (!played) return seats;
    for (Seat& s : seats) {
        // The game's seats are an array of fixed size, so an index outside it keeps what the table
        // says.
        if (s.seat_index < 0 || s.seat_index >= engine::SEATS) continue;
        const engine::SeatInfo& p = (*played)[static_cast<size_t>(s.seat_index)];
        // User id and bot name exclude each other: whichever does not fit the seat is emptied, so
        // a seat passed to a bot no longer carries the person's id.
        s.is_ai = p.is_ai;
        s.user_id = p.is_ai ? QString() : QString::fromStdString(p.user_id);
        s.ai_name = p.is_ai ? QString::fromStdString(p.ai_name) : QString();
    }
    return seats;
}

// The kept text is used only for the held open table itself, compared by address; a copy may
// differ from it and is written out each time. forget() drops the text, so a change that should
// show in the document must pass through keep().
QByteArray Lobby::document_text(const Table& table, const documents::UserLookup& users) const {
    const auto open = _tables.find(table.id);
    if (open == _tables.end() || &open->second != &table)
        return documents::table_document_text(table, seats_now(table), users);
    // The lookup adds an empty entry when there is none, and empty stands for not yet written.
    QByteArray& text = _document_of[table.id];
    if (text.isEmpty()) text = documents::table_document_text(table, seats_now(table), users);
    return text;
}

// Goes by the seats as played now: after a surrender the person holds none, though the stored
// table still names them while the game runs.
bool Lobby::holds_seat(const Table& table, const QString& user_id) const {
    const std::vector<Seat> seats = seats_now(table);
    return std::any_of(seats.begin(), seats.end(),
                       [&](const Seat& s) { return !s.is_ai && s.user_id == user_id; });
}

std::vector<const Table*> Lobby::tables(bool all) const {
    std::vector<const Table*> out;
    // at() throws for a missing id, so the set of open ids and the map must hold the same tables;
    // keep() and forget() see to that.
    for (const QString& id : _open_ids)
        out.push_back(&_tables.at(id));
    if (all) {
        // The pointers handed out lead into this list, so they last until the next call that asks
        // for all.
        _closed_list = _store.closed_tables();
        for (const Table& t : _closed_list)
            out.push_back(&t);
    }
    // Equal creation times are settled by id, so the order is the same on each call.
    std::sort(out.begin(), out.end(), [](const Table* a, const Table* b) {
        return a->created_at != b->created_at ? a->created_at > b->created_at : a->id > b->id;
    });
    return out;
}

// Private tables go before the cut, so they use up no room. The partition is stable and keeps
// newest first in both halves: with a limit of 100, 30 tables not playing and 90 playing give the
// 30 and then the 70 newest of the others.
std::vector<const Table*> Lobby::lobby_tables(std::size_t limit) const {
    std::vector<const Table*> out = tables(false);
    std::erase_if(out, [](const Table* t) { return t->is_private(); });
    const auto joinable = [](const Table* t) { return t->status != u"playing"; };
    std::stable_partition(out.begin(), out.end(), joinable);
    if (out.size() > limit) out.resize(limit);
    return out;
}

// Looks among the open tables, then the recently closed, then in the store. A closed table read
// from the store enters the small cache, so do not hold on to its pointer across further lookups.
const Table* Lobby::find(const QString& table_id) const {
    if (const auto it = _tables.find(table_id); it != _tables.end()) return &it->second;
    if (const Table* t = _closed.find(table_id)) return t;
    if (table_id.isEmpty()) return nullptr;
    std::optional<Table> stored = _store.find_table(table_id);
    // An open table is always in memory: one the store still calls open is one set aside.
    if (!stored || stored->is_open()) return nullptr;
    return &_closed.put(table_id, std::move(*stored));
}

// Follows the index that keep() fills, so somebody who gave up a seat is at no table here and may
// open or join another.
const Table* Lobby::table_of(const QString& user_id) const {
    const auto it = _open_table_of_user.constFind(user_id);
    return it == _open_table_of_user.cend() ? nullptr : find(*it);
}

// Private tables count too and use up the same limit.
int Lobby::open_count() const {
    return static_cast<int>(_open_ids.size());
}

// Takes the changed copy and, when a game starts, its first record. Both are stored or neither is,
// so no table can be stored as playing a game the store lacks.
Outcome<const Table*> Lobby::commit(Table table, std::optional<GameRecord> started) {
    const Table* before = find(table.id);
    // One step up for each change, from 1 for a table not held yet. Other processes tell by this
    // step whether they missed a change.
    table.version = (before ? before->version : 0) + 1;
    if (started) started->version = 1;
    const bool stored = _store.transaction(
        [&] { return _store.save_table(table) && (!started || _store.save_game(*started)); });
    stage_trace::mark("stored");
    if (!stored) return refuse(500, texts::store_failed);
    const Table* saved = keep(std::move(table));
    ++_revision;
    if (started) {
        // The id is copied because the record is moved away. Table and game are both in place
        // before the first announcement, so a listener finds either; the true marks a game that
        // has just started.
        const QString game_id = started->id;
        _games.adopt(std::move(*started));
        _notifier->table_changed(*saved);
        _notifier->game_changed(*_games.find(game_id), true);
    } else {
        _notifier->table_changed(*saved);
    }
    return saved;
}

// Works on the caller's copy and stores nothing: commit() saves and adopts the game with the
// table. After a refusal the caller must drop the copy, whose seats are already marked ready.
std::optional<Refusal> Lobby::start_game_in(Table& table, std::optional<GameRecord>& started) {
    for (Seat& s : table.seats)
        s.ready = true;
    auto created = _games.create_for(table);
    if (!created.ok()) return created.refusal();
    started = std::move(created.value());
    table.status = QLatin1String(protocol::status::playing);
    table.current_game = started->id;
    return std::nullopt;
}

QString Lobby::new_code() {
    // The array's closing zero is not a letter, hence the minus one: 31 letters, drawn evenly from
    // index 0 to 30.
    constexpr std::uint32_t letters = sizeof(code_alphabet) - 1;
    QString code;
    for (int i = 0; i < code_length; ++i)
        code += QLatin1Char(code_alphabet[randombytes_uniform(letters)]);
    return code;
}

// Codes are made of capitals and digits, so " ab2cd3 " is looked up as "AB2CD3".
const Table* Lobby::find_by_code(const QString& code) const {
    const auto it = _open_table_of_code.constFind(code.trimmed().toUpper());
    if (it == _open_table_of_code.cend()) return nullptr;
    const auto t = _tables.find(*it);
    return t == _tables.end() ? nullptr : &t->second;
}

// While the game of a private table runs, a person who gave up a seat there counts as an outsider
// again.
bool Lobby::may_see(const Table& table, const QString& user_id) const {
    return !table.is_private() || holds_seat(table, user_id);
}

// A finished game is refused to everybody, its players included.
bool Lobby::may_watch(const GameRecord& game, const QString& user_id, const QString& code) const {
    if (game.status != u"playing") return false;
    const Table* table = find(game.table_id);
    if (!table) return false;
    return !table->is_private() || code.trimmed().toUpper() == table->code ||
           holds_seat(*table, user_id);
}

// Goes straight to sit_at() without may_see(), because knowing the code is what admits to a
// private table.
Outcome<const Table*> Lobby::join_by_code(const User& user, const QString& code) {
    const Table* found = find_by_code(code);
    if (!found) return refuse(404, texts::code_not_found);
    return sit_at(user, *found);
}

Outcome<const Table*> Lobby::create(const User& user, const TableRules& rules, int capacity,
                                    bool is_private) {
    if (const std::string bad = engine::refused_rule(rules); !bad.empty())
        return Refusal{400, QString::fromStdString(bad)};
    // One open table for each person; the index of users has room for no more.
    if (table_of(user.id)) return refuse(409, texts::already_seated);
    if (open_count() >= _settings.max_open_tables)
        return Refusal{409, QString::fromUtf8(texts::table_limit).arg(_settings.max_open_tables)};
    // The chips are compared here and not taken.
    if (user.chips < rules.entry_chips) return refuse(409, texts::not_enough_chips);
    const qint64 now = _clock();
    Table t;
    // The clock counts milliseconds, the id takes seconds.
    t.id = ids::new_object_id(now / 1000);
    t.rules = rules;
    t.capacity = capacity;
    t.seats.push_back(Seat{0, user.id, false, false, {}});
    t.creator_id = user.id;
    t.created_at = iso_of(now);
    t.version = 1;
    if (is_private) {
        // Some 887 million codes: a clash with an open table is rare, and a few tries end it.
        // The store's index holds the codes of every process's open tables.
        for (int tries = 0; tries < 16 && (t.code.isEmpty() || find_by_code(t.code)); ++tries)
            t.code = new_code();
        // The tries may have run out on a code that is still in use, so the last one is looked up
        // once more.
        if (find_by_code(t.code)) return refuse(500, texts::store_failed);
    }
    // Changed as a copy, so a failed transaction leaves the number held in memory untouched. The
    // table is not passed to commit() because its number and the settings must be stored in the
    // same transaction.
    Settings next = _settings;
    const bool stored = _store.transaction([&] {
        // Processes sharing the store count on from the stored number, not each its own.
        const std::optional<int> number = _store.take_table_number(_settings.next_table_number);
        if (!number) return false;
        // Taking number 12 names the table with 12 and stores 13 as the next.
        next.next_table_number = *number;
        t.name = QString::fromUtf8(texts::table_name).arg(next.next_table_number);
        ++next.next_table_number;
        return _store.save_settings(next) && _store.save_table(t);
    });
    if (!stored) return refuse(500, texts::store_failed);
    _settings = next;
    const Table* saved = keep(std::move(t));
    ++_revision;
    _notifier->table_changed(*saved);
    return saved;
}

Outcome<const Table*> Lobby::join(const User& user, const QString& table_id) {
    const Table* found = find(table_id);
    // A private table is joined by its code; by its id it is not there for anyone outside.
    if (!found || !may_see(*found, user.id)) return refuse(404, texts::table_not_found);
    return sit_at(user, *found);
}

Outcome<const Table*> Lobby::sit_at(const User& user, const Table& table) {
    const Table* found = &table;
    // The test for open matters: a closed table's seats still name those who played, and they must
    // not be told that they sit there.
    if (found->is_open() && holds_seat(*found, user.id))
        return found; // already there: nothing changes
    if (table_of(user.id)) return refuse(409, texts::already_seated);
    if (!is_waiting(*found)) return refuse(409, texts::table_not_open);
    if (static_cast<int>(found->seats.size()) >= found->capacity)
        return refuse(409, texts::table_full);
    if (user.chips < found->rules.entry_chips) return refuse(409, texts::not_enough_chips);
    // With capacity 4 and seats 0, 1 and 3 taken, the newcomer gets seat 2, and as the fourth
    // starts the game. The test for a full table above ensures that a free seat is found.
    Table t = *found;
    t.seats.push_back(Seat{first_free_seat(t), user.id, false, false, {}});
    sort_seats(t);
    update_waiting_status(t);
    std::optional<GameRecord> started;
    // The last seat starts the game whether or not everybody was ready. If the start is refused
    // the copy is dropped, so the newcomer is not seated either.
    if (static_cast<int>(t.seats.size()) >= t.capacity)
        if (const auto refused = start_game_in(t, started)) return *refused;
    return commit(std::move(t), std::move(started));
}

Outcome<const Table*> Lobby::leave(const User& user, const QString& table_id) {
    const Table* found = find(table_id);
    if (!found) return refuse(404, texts::table_not_found);
    if (!holds_seat(*found, user.id)) return refuse(403, texts::not_seated);
    // Once the game runs, a seat is given up through surrender() instead.
    if (!is_waiting(*found)) return refuse(409, texts::game_running);
    Table t = *found;
    std::erase_if(t.seats, [&](const Seat& s) { return !s.is_ai && s.user_id == user.id; });
    // With bots alone left nobody could start the table. Cancelled, it leaves the open tables and
    // its code is free.
    if (!has_person(t)) {
        t.status = QLatin1String(protocol::status::cancelled);
    } else {
        if (t.creator_id == user.id) {
            // The table keeps a creator who can add bots and start: the next person seated.
            for (const Seat& s : t.seats)
                if (!s.is_ai) {
                    t.creator_id = s.user_id;
                    break;
                }
        }
        // A departure can also make a table ready: two ready people remain when the third, who was
        // not, leaves. The game still waits for a start.
        update_waiting_status(t);
    }
    return commit(std::move(t));
}

// Full readiness changes the status and starts no game. Setting the same value again is still
// stored and announced as a new version.
Outcome<const Table*> Lobby::set_ready(const User& user, const QString& table_id, bool ready) {
    const Table* found = find(table_id);
    if (!found) return refuse(404, texts::table_not_found);
    if (!holds_seat(*found, user.id)) return refuse(403, texts::not_seated);
    if (!is_waiting(*found)) return refuse(409, texts::table_not_open);
    Table t = *found;
    for (Seat& s : t.seats)
        if (!s.is_ai && s.user_id == user.id) s.ready = ready;
    update_waiting_status(t);
    return commit(std::move(t));
}

Outcome<const Table*> Lobby::add_bot(const User& user, const QString& table_id,
                                     std::optional<int> seat) {
    const Table* found = find(table_id);
    if (!found) return refuse(404, texts::table_not_found);
    if (found->creator_id != user.id) return refuse(403, texts::creator_only);
    if (!is_waiting(*found)) return refuse(409, texts::table_not_open);
    // A given seat of -1 is out of range and answers 400; the -1 that stands for a full table
    // answers 409. That is why the range is tested for a given seat alone.
    int index = seat.value_or(first_free_seat(*found));
    if (seat && (index < 0 || index >= found->capacity))
        return refuse(400, texts::seat_out_of_range);
    if (index < 0) return refuse(409, texts::no_empty_seat);
    if (found->seat_at(index)) return refuse(409, texts::seat_taken);
    Table t = *found;
    // A bot has no user id and is ready from the outset. Its name counts from one, so seat 2 gives
    // the number 3.
    t.seats.push_back(Seat{index,
                           {},
                           true,
                           true,
                           QString::fromStdString(engine::texts::fill(
                               engine::texts::BOT_NAME, {std::to_string(index + 1)}))});
    sort_seats(t);
    update_waiting_status(t);
    std::optional<GameRecord> started;
    if (static_cast<int>(t.seats.size()) >= t.capacity)
        if (const auto refused = start_game_in(t, started)) return *refused;
    return commit(std::move(t), std::move(started));
}

Outcome<const Table*> Lobby::remove_bot(const User& user, const QString& table_id, int seat) {
    const Table* found = find(table_id);
    if (!found) return refuse(404, texts::table_not_found);
    if (found->creator_id != user.id) return refuse(403, texts::creator_only);
    if (!is_waiting(*found)) return refuse(409, texts::table_not_open);
    if (seat < 0 || seat >= found->capacity) return refuse(400, texts::seat_out_of_range);
    const Seat* s = found->seat_at(seat);
    // An empty seat and a person's seat get the same answer: nobody can be put out this way.
    if (!s || !s->is_ai) return refuse(409, texts::seat_not_bot);
    Table t = *found;
    std::erase_if(t.seats, [&](const Seat& x) { return x.seat_index == seat; });
    // One ready person and a bot made the table ready; without the bot it waits again. A person is
    // sure to remain, since a waiting table's creator is seated at it.
    update_waiting_status(t);
    return commit(std::move(t));
}

Outcome<const GameRecord*> Lobby::start(const User& user, const QString& table_id) {
    const Table* found = find(table_id);
    if (!found) return refuse(404, texts::table_not_found);
    if (found->creator_id != user.id) return refuse(403, texts::creator_only);
    // Also caught by the next test, but a running game gets its own answer.
    if (found->status == u"playing") return refuse(409, texts::game_running);
    if (!is_waiting(*found)) return refuse(409, texts::table_not_open);
    // Bots count towards the two. Readiness is not asked for, as start_game_in() marks everybody
    // ready.
    if (found->seats.size() < 2) return refuse(409, texts::too_few_players);
    Table t = *found;
    std::optional<GameRecord> started;
    if (const auto refused = start_game_in(t, started)) return *refused;
    // Copied before commit() takes the record, to find the adopted game afterwards.
    const QString game_id = started->id;
    const auto done = commit(std::move(t), std::move(started));
    if (!done.ok()) return done.refusal();
    return _games.find(game_id);
}

Outcome<bool> Lobby::remove(const QString& table_id) {
    const Table* found = find(table_id);
    if (!found) return refuse(404, texts::table_not_found);
    // Copied because forget() ends the held table. For the same reason table_id must not refer to
    // that table's own id: it is used again below.
    const QString game_id = found->current_game;
    if (!_store.delete_table(table_id)) return refuse(500, texts::store_failed);
    forget(table_id);
    _games.forget_table(table_id);
    ++_revision;
    _notifier->table_removed(table_id, game_id);
    return true;
}

// A limit below the present count closes nothing: with 8 tables open and a limit of 5, create()
// refuses until 4 are left.
Outcome<bool> Lobby::set_max_open_tables(int limit, int highest) {
    if (limit < 1 || limit > highest) return refuse(400, texts::bad_limit);
    Settings next = _settings;
    next.max_open_tables = limit;
    if (!_store.save_settings(next)) return refuse(500, texts::store_failed);
    _settings = next;
    ++_revision;
    return true;
}

Outcome<const GameRecord*> Lobby::move(const User& user, const QString& game_id,
                                       const QString& action, const QJsonObject& payload) {
    auto moved = _games.move(game_id, user.id, action, payload);
    if (!moved.ok()) return moved;
    const GameRecord* game = moved.value();
    // The game's last step has already stored the closed table, so this only brings memory level
    // with it, before the game is announced.
    take_in_closed_table(*game);
    _notifier->game_changed(*game, false);
    return game;
}

bool Lobby::advance_games(std::size_t at_most) {
    // A timer step whose write fails changes nothing, the closing of its table included; the
    // step a little later runs it again.
    const std::vector<QString> changed = _games.advance(at_most);
    for (const QString& id : changed) {
        const GameRecord* game = _games.find(id);
        if (!game) continue;
        take_in_closed_table(*game);
        _notifier->game_changed(*game, false);
    }
    // When no step was stored the answer is false even if games are due, so a caller that repeats
    // on true does not spin on a failing write.
    if (changed.empty()) return false;
    const qint64 next = _games.next_due();
    return next > 0 && next <= _clock();
}

// Gives the closed copy of the ended game's table and changes nothing itself. It is worked out
// once for the write and again for memory, both times from the same held version, so both get the
// same number. After that the table is no longer playing and the answer is empty.
std::optional<Table> Lobby::closed_table_of(const GameRecord& game) const {
    const Table* table = find(game.table_id);
    if (game.status != u"finished" || !table || table->status != u"playing") return std::nullopt;
    Table t = *table;
    // The seats as the game ended them go with the closed table: the history is listed
    // without reading every game that was played.
    t.seats = seats_now(*table);
    t.status = QLatin1String(protocol::status::finished);
    ++t.version;
    return t;
}

void Lobby::take_in_closed_table(const GameRecord& game) {
    std::optional<Table> closed = closed_table_of(game);
    // The usual case: the game goes on.
    if (!closed) return;
    const Table* kept = keep(std::move(*closed));
    ++_revision;
    _notifier->table_changed(*kept);
}

Outcome<bool> Lobby::surrender(const User& user, const QString& game_id) {
    auto prepared = _games.prepare_surrender(game_id, user.id);
    if (!prepared.ok()) return prepared.refusal();
    // The seat passes to a bot in the game's record alone; the table changes only when the
    // game ends with it.
    GameRecord& game = prepared.value();
    std::optional<Table> closed = closed_table_of(game);
    // When the surrender ends the game, game and table are written together; otherwise the game
    // alone.
    const bool stored = _store.transaction(
        [&] { return _store.save_game(game) && (!closed || _store.save_table(*closed)); });
    if (!stored) return refuse(500, texts::store_failed);
    const QString id = game.id;
    const QString table_id = game.table_id;
    // The game is adopted before the table is kept, because keep() reads the seats through it. The
    // other way round would index the user at this table again and bar them from joining another.
    _games.adopt(std::move(game));
    if (const Table* table = find(table_id)) {
        // Kept again, so that the indexes learn that the seat is no longer the user's.
        const Table* kept = keep(closed ? std::move(*closed) : Table(*table));
        // The table's version stays when just the seat has passed, but the lists show who sits, so
        // the revision grows.
        ++_revision;
        _notifier->table_changed(*kept);
    }
    _notifier->game_changed(*_games.find(id), false);
    return true;
}

Outcome<bool> Lobby::record_admin_watch(const User& admin, const GameRecord& game) {
    const qint64 now = _clock();
    const QString key = admin.id + u'/' + game.id;
    const auto seen = _admin_watch_seen.constFind(key);
    // Measured from the last poll and not from the first: polls at 0, 50 and 100 seconds are one
    // use, and one at 170 seconds, 70 after the last, is recorded anew.
    const bool same_use = seen != _admin_watch_seen.cend() && now - *seen < watch_gap_ms;
    if (!same_use && !_store.record_admin_watch({admin.id, game.id, game.table_id, iso_of(now)}))
        return refuse(500, texts::store_failed);
    // Watches long over are forgotten now and then, so the map does not grow for ever.
    if (_admin_watch_seen.size() > 4096)
        for (auto it = _admin_watch_seen.begin(); it != _admin_watch_seen.end();)
            it = now - *it >= watch_gap_ms ? _admin_watch_seen.erase(it) : std::next(it);
    // Moved on by each accepted poll. A failed write returns before this line, so the next poll
    // tries to record the watch again.
    _admin_watch_seen.insert(key, now);
    return true;
}

// Somebody who gave up a seat is shown in the lobby at once, even while that game goes on.
Presence Lobby::presence_of(const QString& user_id) const {
    const Table* t = table_of(user_id);
    if (!t) return {QStringLiteral("lobby"), {}};
    return {t->status == u"playing" ? QStringLiteral("game") : QStringLiteral("table"), t->name};
}

} // namespace vorta::server
