#pragma once
// Tables and the lobby settings, and the moves between tables and games: a full table starts
// its game, a game that ends closes its table. Each change is stored before it is applied in
// memory and announced.

#include "accounts.h"
#include "game_service.h"
#include "notifier.h"
#include "server/common/clock.h"
#include "server/common/outcome.h"
#include "server/common/recent_cache.h"
#include "server/documents/documents.h"
#include "server/store/records.h"
#include "server/store/store.h"

#include <QHash>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vorta::server {

struct Presence {
    QString at; // "table", "game" or "lobby"
    QString table_name;
};

class Lobby {
public:
    Lobby(Store& store, Accounts& accounts, GameService& games, Clock clock);
    ~Lobby();
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    // Takes in the stored tables (after the games) and mends those that disagree with their
    // game or rules.
    void load(const StoredState& state);
    void set_notifier(Notifier* notifier) { _notifier = notifier; }

    // Newest first. `all` adds finished and cancelled tables.
    std::vector<const Table*> tables(bool all) const;
    // What the lobby lists for everybody, however many tables are open: at most `limit`, the
    // tables a person may still sit at first, newest first, then the running games' tables.
    static constexpr std::size_t lobby_list_limit = 100;
    std::vector<const Table*> lobby_tables(std::size_t limit) const;
    const Table* find(const QString& table_id) const;
    // The table's seats as they are now: while its game runs, who plays each seat is the
    // game's record (a person who gave a seat up left it to a bot).
    std::vector<Seat> seats_now(const Table& table) const;
    // The table document: what replies, the list and "table:state" carry, all written here.
    // An open table's is kept until the table changes: `users` must name the same users
    // whoever asks (user names never change).
    QByteArray document_text(const Table& table, const documents::UserLookup& users) const;
    // The open table at which the user sits, if any.
    const Table* table_of(const QString& user_id) const;
    int open_count() const;
    const Settings& settings() const { return _settings; }
    // Grows with every change of a table, so that list replies can be cached.
    quint64 revision() const { return _revision; }

    // A private table gets a code and is in no list; it is joined by the code alone.
    Outcome<const Table*> create(const User& user, const TableRules& rules, int capacity,
                                 bool is_private = false);
    Outcome<const Table*> join(const User& user, const QString& table_id);
    // A code no open table has gets one answer, whether it never was or its table has closed.
    Outcome<const Table*> join_by_code(const User& user, const QString& code);
    // The open table of the code (as typed: case and blanks around it do not matter).
    const Table* find_by_code(const QString& code) const;
    // Whether the user may see a table that is not in the lists: a public one, or a private
    // one the user sits at.
    bool may_see(const Table& table, const QString& user_id) const;
    // Whether the user may watch the game: a running game at a public table, or at a private
    // one the user sits at or has the code of.
    bool may_watch(const GameRecord& game, const QString& user_id, const QString& code) const;
    // The letters of the codes: none that is read as another (0/O, 1/I/L).
    static constexpr char code_alphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    static constexpr int code_length = 6;
    static QString new_code();
    Outcome<const Table*> leave(const User& user, const QString& table_id);
    Outcome<const Table*> set_ready(const User& user, const QString& table_id, bool ready);
    Outcome<const Table*> add_bot(const User& user, const QString& table_id,
                                  std::optional<int> seat);
    Outcome<const Table*> remove_bot(const User& user, const QString& table_id, int seat);
    Outcome<const GameRecord*> start(const User& user, const QString& table_id);
    Outcome<bool> remove(const QString& table_id);
    // The highest open-table limit that an administrator sets in the lobby; the server's
    // command sets up to the second, for a deployment that holds more tables.
    static constexpr int max_open_tables_in_lobby = 500;
    static constexpr int max_open_tables_by_command = 1'000'000;
    Outcome<bool> set_max_open_tables(int limit, int highest = max_open_tables_in_lobby);

    Outcome<const GameRecord*> move(const User& user, const QString& game_id, const QString& action,
                                    const QJsonObject& payload);
    Outcome<bool> surrender(const User& user, const QString& game_id);
    // Runs the games' timers for at most `at_most` of the games due; a game that ends by them
    // closes its table like a last move does. True when these were stored and more games are
    // due now.
    bool advance_games(std::size_t at_most = std::numeric_limits<std::size_t>::max());

    Presence presence_of(const QString& user_id) const;

    // An administrator's full watch of the game is recorded before it is shown. The watch's
    // polls that follow within `watch_gap_ms` of each other are the same use of it.
    static constexpr qint64 watch_gap_ms = 60'000;
    Outcome<bool> record_admin_watch(const User& admin, const GameRecord& game);
    std::vector<AdminWatch> admin_watches(int limit) const { return _store.admin_watches(limit); }

    // Another process of a cluster changed the table or the game: the working copy is read
    // anew from the store. Empty when the store no longer holds it (or cannot be read now).
    const Table* refresh_table(const QString& table_id);
    const GameRecord* refresh_game(const QString& game_id);
    // The same with the table or game as stored, when the message that told of the change
    // carried it and it follows the working copy by one version: no store read then. Anything
    // else (no copy here, a version missed) is read from the store as above.
    const Table* refresh_table(Table stored);
    const GameRecord* refresh_game(GameRecord stored);

private:
    // Stores the changed table (and a started game) and then takes them in.
    Outcome<const Table*> commit(Table table, std::optional<GameRecord> started = std::nullopt);
    std::optional<Refusal> start_game_in(Table& table, std::optional<GameRecord>& started);
    void reconcile();
    bool holds_seat(const Table& table, const QString& user_id) const;
    Outcome<const Table*> sit_at(const User& user, const Table& table);
    // The table of a game that has just ended is finished: its seats are free again. The
    // game's last step stores it; take_in_closed_table() then takes it into memory.
    std::optional<Table> closed_table_of(const GameRecord& game) const;
    void take_in_closed_table(const GameRecord& game);
    // Every change of `_tables` goes through these two, which keep the indexes below right.
    const Table* keep(Table table);
    void forget(const QString& table_id);
    // A table as another process stored it, with the people it names.
    const Table* take_in_from_elsewhere(Table table);

    Store& _store;
    Accounts& _accounts;
    GameService& _games;
    Clock _clock;
    Notifier* _notifier = nullptr;
    NullNotifier _null_notifier;
    std::map<QString, Table> _tables; // the open tables
    // Closed tables pile up over the server's life and stay in the store; the few last closed
    // or asked for are kept here, and the administrator's full list is read from the store.
    mutable RecentCache<Table> _closed{64};
    mutable std::vector<Table> _closed_list;
    std::set<QString> _open_ids;
    QHash<QString, QString> _open_table_of_user;     // user id -> the open table the user sits at
    QHash<QString, QString> _open_table_of_code;     // code -> the open private table
    mutable QHash<QString, QByteArray> _document_of; // open table id -> its document text
    Settings _settings;
    quint64 _revision = 1;
    QHash<QString, qint64> _admin_watch_seen; // admin id + game id -> the last poll of the watch
};

} // namespace vorta::server
