#pragma once
// Owns the started games. Every game route goes through this class, and it is the one place
// that talks to the game engine: dealing, moves, timers, each reader's redacted view and the
// engine's stored form all come from here.

#include "clock.h"
#include "outcome.h"
#include "records.h"
#include "store.h"

#include <QJsonObject>
#include <map>
#include <vector>

namespace vorta::server {

class GameService {
public:
    GameService(Store& store, Clock clock);

    void load(const StoredState& state);

    // A new game for the seats of `table`, not yet stored; `adopt` takes it in once stored.
    Game create_for(const Table& table) const;
    void adopt(Game game);
    void forget_table(const QString& table_id);

    const Game* find(const QString& game_id) const;
    // The running game in which the user holds a seat (surrendered seats excluded).
    const Game* active_game_of(const QString& user_id) const;

    // The engine state as `user_id` may see it: a player sees the own hand and only counts
    // of the others; anybody else sees counts only.
    QJsonObject view_for(const Game& game, const QString& user_id) const;
    // Every hand: the administrator's watch.
    QJsonObject full_view(const Game& game) const;

    // Applies one move of the user's seat and stores the result.
    Outcome<const Game*> move(const QString& game_id, const QString& user_id, const QString& action,
                              const QJsonObject& payload);

    struct SurrenderResult {
        Game game;     // the game after the surrender, not yet stored
        int seat = -1; // the seat that a bot now plays
        QString bot_name;
    };
    // The user's seat passes to a bot; the game ends when no person is left in it.
    Outcome<SurrenderResult> prepare_surrender(const QString& game_id,
                                               const QString& user_id) const;

    // Runs the engine's timers up to now; returns the ids of the games that changed (stored).
    std::vector<QString> advance();

    static bool is_known_action(const QString& action);

private:
    Store& _store;
    Clock _clock;
    std::map<QString, Game> _games;
};

} // namespace vorta::server
