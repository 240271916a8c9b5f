#pragma once
// Owns the started games. Every game route goes through this class, and it is the one place
// that talks to the game engine: dealing, moves, timers, each reader's redacted view and the
// engine's stored form all come from here.
//
// Each game is held twice: as the server's record (whose `engine` is the engine's whole saved
// state, every hand included, and is what the store keeps) and as the live engine that judges
// the next move. A move or a timer step runs on a copy of the live engine; only once the new
// saved state is committed does the copy replace the live one, so a failed write changes
// nothing a player could see.

#include "server/common/clock.h"
#include "server/common/outcome.h"
#include "server/common/recent_cache.h"
#include "server/documents/documents.h"
#include "server/engine/game.h"
#include "server/store/records.h"
#include "server/store/store.h"

#include <QJsonObject>
#include <array>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vorta::server {

class GameService {
public:
    using SeedSource = std::function<quint64()>;
    // `seeds` gives each new game its shuffle seed; by default the system's random source, which
    // then also gives each game the secret key of its sets' server seeds. Injected seeds make
    // the whole game follow from them, key included.
    GameService(Store& store, Clock clock, SeedSource seeds = {});

    // How long a new game's first deal waits for the people's contributions to its shuffle
    // (engine::ShuffleStart); 0 deals at once.
    void set_contribution_wait(qint64 ms) { _contribution_wait_ms = ms; }

    void load(const StoredState& state);

    // Runs inside the transaction that stores the step ending a game (a move or a timer
    // step), for the writes that must commit with it; false fails the whole transaction.
    using EndWriter = std::function<bool(const GameRecord& ended)>;
    void set_end_writer(EndWriter writer) { _end_writer = std::move(writer); }
    // The name of a table, for what is kept of its games once they end.
    using TableNames = std::function<QString(const QString& table_id)>;
    void set_table_names(TableNames names) { _table_names = std::move(names); }
    // Whether a table is private, for the mark on what is kept of its games.
    using TablePrivate = std::function<bool(const QString& table_id)>;
    void set_table_private(TablePrivate is_private) { _table_private = std::move(is_private); }

    // A new game for the seats of `table`, not yet stored; `adopt` takes it in once stored.
    // Seats the table left empty are played by bots. Refused when the table's rules are (a
    // table stored before its rules were checked).
    Outcome<GameRecord> create_for(const Table& table) const;
    void adopt(GameRecord game);
    // The game as another process of a cluster stored it. Its timers and bots run only at
    // the process that holds its table's lease (Store::holds_lease()).
    void adopt_from_elsewhere(GameRecord game);
    // The lease of the table was taken or lost here: its game's timers run here or stop.
    void ownership_changed(const QString& table_id);
    // The game goes on at a process that took its table over from one that stopped: every
    // deadline moves by the time nobody ran it, so that the player on turn loses none of it.
    // Stores the moved deadlines; false when there was nothing to move or the write failed.
    bool resume_after(const QString& game_id, qint64 lost_ms);
    void forget_table(const QString& table_id);

    const GameRecord* find(const QString& game_id) const;
    // The running game in which the user holds a seat (surrendered seats excluded).
    const GameRecord* active_game_of(const QString& user_id) const;

    // Who holds each seat of the game and whether a bot plays it: the game's own record of it,
    // kept in its state. Null when the stored state could not be read.
    using Seats = std::array<engine::SeatInfo, engine::SEATS>;
    const Seats* seats_of(const GameRecord& game) const;
    // The seat the user plays, -1 for none (a seat given up to a bot is none).
    int seat_of(const GameRecord& game, const QString& user_id) const;

    // The engine state as `user_id` may see it, as compact JSON text: a player sees the own
    // hand and only counts of the others; anybody else sees counts only ("{}" when the stored
    // state could not be read).
    QByteArray view_text_for(const GameRecord& game, const QString& user_id) const;
    // Every hand: the administrator's watch.
    QByteArray full_view_text(const GameRecord& game) const;

    // The game document for `reader`: what the reply to a move, GET, "game:join" and every
    // push carry, all written here, so that no two of them can differ. Kept until the game
    // changes: `users` must name the same users whoever asks (user names never change).
    QByteArray document_text(const GameRecord& game, const QString& reader,
                             const documents::UserLookup& users) const;
    // The game document with every hand, for the administrator.
    QByteArray full_document_text(const GameRecord& game, const documents::UserLookup& users) const;

    // Applies one move of the user's seat and stores the result.
    Outcome<const GameRecord*> move(const QString& game_id, const QString& user_id,
                                    const QString& action, const QJsonObject& payload);

    // How long the seat of a person whose last connection to the game is gone is held for them
    // before a bot plays it.
    static constexpr qint64 default_seat_hold_ms = 120 * 1000;
    void set_seat_hold_ms(qint64 ms) { _seat_hold_ms = ms; }
    // The user's last connection to the game is gone, or one is back: the seat's mark, stored.
    // The record when the game changed (for the pushes), else null: not a player, the game
    // over, the seat marked so already, or the write failed.
    // True when this process may change the game: it holds its table's lease (always, out
    // of a cluster). The seat marks are made only there; another process passes them on.
    bool owns(const QString& game_id) const;
    const GameRecord* mark_away(const QString& game_id, const QString& user_id);
    const GameRecord* mark_back(const QString& game_id, const QString& user_id);

    // The game after the user's seat passed to a bot, not yet stored; it ends when no person is
    // left in it.
    Outcome<GameRecord> prepare_surrender(const QString& game_id, const QString& user_id) const;

    // Runs the engine's timers up to now for at most `at_most` of the games that have fallen
    // due, the longest due first, and stores them in one transaction; returns the ids of the
    // games that changed (none when the write failed: they stay due).
    std::vector<QString> advance(std::size_t at_most = std::numeric_limits<std::size_t>::max());
    // The earliest time at which advance() has work; 0 when no game waits for anything.
    qint64 next_due();
    // Told that time whenever it changes, so that the caller can wake for it and at no other
    // moment: bots move when they are due, not on the next beat of a clock shared by all games.
    using DueListener = std::function<void(qint64 first_due)>;
    void set_due_listener(DueListener listener) { _due_listener = std::move(listener); }

    // The moves made since the last call, for "game:move": {action, auto, gameId, seat} as
    // JSON text.
    std::vector<QByteArray> take_moves(const QString& game_id);

    static bool is_known_action(const QString& action);

    // The store the games are kept in, for the reads of the history.
    Store& store() const { return _store; }

    // The live engine of a game, for tests that lay out a deal; store_live() then writes it.
    engine::Game* live(const QString& game_id);
    bool store_live(const QString& game_id);

private:
    struct Entry {
        GameRecord record;
        std::optional<engine::Game> live; // empty when the stored state could not be read
        std::vector<QByteArray> moves;    // not yet pushed as "game:move"
        // Each reader's view of the live state and the game document around it, written once
        // per change however many readers ask (the pushes to every reader and the mover's
        // reply); cleared whenever the state moves (forget_views()). [0] for anybody without a
        // seat, [seat + 1] for a player.
        mutable std::array<QByteArray, engine::SEATS + 1> views;
        mutable std::array<QByteArray, engine::SEATS + 1> documents;
        mutable quint64 cached = 0; // the turn of _cached under which they are kept; 0: none
        qint64 due = 0;             // when its timers next have work, as filed in _due; 0 for never
        // Read from the store at the start: its next stored change logs the state it starts
        // from whole, so that a game whose log began before (or is missing, as in a store from
        // before the log) replays from here on.
        bool log_whole = false;
    };
    static void forget_views(Entry& e);
    // The views and documents are written for the readers of one change, who all ask within
    // moments; kept for every game held they would be most of a game's memory. So they are
    // kept for the last `kept_views` games that wrote them, the oldest let go first.
    void keep_views(const Entry& e) const;
    static constexpr std::size_t kept_views = 256;
    // A running game from memory; any other from the recent ones or, failing that, the store.
    Entry* entry(const QString& game_id) const;
    // Games that have ended leave the running set for the recent ones, so that every "which
    // game is this user in" walks only running games. Not at once: the caller of a move holds
    // the record it returned.
    void retire_ended();
    static int seat_in(const Entry& e, const QString& user_id);
    // Stores `next` as the game's state and, once committed, makes it the live engine.
    bool commit(Entry& e, engine::Game next, LogEntry entry);
    // The record that stores `next`; install() makes both current once it is stored.
    // `entry` is what the log keeps of the change.
    GameRecord record_of(const Entry& e, const engine::Game& next, LogEntry entry) const;
    // Adds to `record` what is kept of the change from `before` to `next`: its log entry, the
    // set it dealt, and the summary of a game it ended.
    void keep_change(GameRecord& record, const engine::Game* before, const engine::Game& next,
                     LogEntry entry, bool whole_first = false) const;
    void install(Entry& e, GameRecord record, engine::Game next);
    static void adopt_entry(Entry& e);
    // Files the game under the time its timers next have work (none for a game that is over).
    void file_due(Entry& e);
    void unfile_due(const Entry& e);
    void file_unknown_dues();
    qint64 first_due() const { return _due.empty() ? 0 : _due.begin()->first; }

    // Marks the user's seat `away` or back through `change` on a copy of the live game and
    // stores it; nothing when the seat is marked so already.
    const GameRecord*
    mark(const QString& game_id, const QString& user_id, bool away,
         const std::function<bool(engine::Engine&, int seat, qint64 now)>& change);
    // The writes of a step that is stored: the game, and what its end closes.
    bool save_step(const GameRecord& before, const GameRecord& after);

    Store& _store;
    Clock _clock;
    SeedSource _seeds;
    qint64 _seat_hold_ms = default_seat_hold_ms;
    bool _system_seeds = false;
    qint64 _contribution_wait_ms = 0;
    EndWriter _end_writer;
    TableNames _table_names;
    TablePrivate _table_private;
    std::map<QString, Entry>
        _games; // running games, and those that ended since the last timer step
    mutable RecentCache<Entry> _ended{64};
    // Running games by due time, then id: the next step and the order of steps fallen due
    // together without a walk over every game.
    std::set<std::pair<qint64, QString>> _due;
    std::set<QString> _due_unknown; // handed out by live(), whose caller may have moved them
    std::set<QString> _ending;      // left "playing" since the last retire_ended()
    DueListener _due_listener;
    mutable std::deque<std::pair<quint64, QString>> _cached; // (turn, game id), oldest first
    mutable quint64 _cache_turns = 0;
};

} // namespace vorta::server
