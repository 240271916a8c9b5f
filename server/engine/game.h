#pragma once
// One online game as the server holds it: the seam between the HTTP/realtime
// server and the rules engine.
//
//   std::optional<Game> g = Game::create(table_rules, seats, seed, now_ms);
//   MoveResult r = g->apply(seat, "KAGITAT", {{"cardId", "H-10#1"}}, now_ms);
//   g->advance(now_ms);                  // timeouts, bot moves, the pause after a set
//   int64_t t = g->next_due();           // when advance() next has work (0: never)
//   QByteArray view = g->view_text(seat); // the engine state a seat may see
//   for (const Event& ev : g->take_events()) ...        // what to push
//   QByteArray saved = g->to_text();     // whole state; Game::from_json restores it
//
// Views never carry another player's hand: view_text(seat) holds that seat's
// `hand` and only `handCount` for the others; the hands left at the end of a set
// are shown to everybody during the pause that follows it. admin_view_text()
// holds every hand; no view holds a set's server seed before the set is over. Time comes
// only from the now_ms arguments, chance only from the seed, the shuffle's key and the
// players' contributions (the move KATKI).

#include "engine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace vorta::engine {

struct MoveResult {
    bool ok = false;
    QString error; // Turkish, for the player; empty when ok
    // The payload was not the shape the move needs (a field of the wrong JSON type): the
    // request itself is malformed, whatever the state of the game.
    bool malformed = false;
};

// A seat as the server knows it when the game starts.
struct Seating {
    bool is_ai = false;
    QString user_id; // empty for bots
    QString name;    // display name; may be empty
    QString ai_name; // for bots
};

class Game {
public:
    // Deals the first set. Rules that refused_rule() refuses deal nothing: `refusal` gets
    // the reason. Fewer than four seats are filled with bots.
    static std::optional<Game> create(const TableRules& rules, const std::vector<Seating>& seats,
                                      uint64_t seed, int64_t now_ms, std::string* refusal = nullptr,
                                      const ShuffleStart& shuffle = {});
    // Refuses a document that is not a whole, consistent game.
    static std::optional<Game> from_json(const QJsonObject& saved, QString* error = nullptr);
    // The whole state as compact JSON text: what is stored.
    QByteArray to_text() const;

    // A turn's move, or KATKI: a contribution to the next set's shuffle.
    MoveResult apply(int seat, const QString& action, const QJsonObject& params, int64_t now_ms);
    // The seat passes to a bot for the rest of the game; the player takes a penalty. When no
    // person is left the game ends at once.
    MoveResult surrender(int seat, int64_t now_ms);
    void advance(int64_t now_ms);
    int64_t next_due() const { return _engine.next_due(); }
    // Every running deadline (the turn's, the bot's next move, the pause after a set) moves
    // `ms` later: the game stood still that long without anybody to run it.
    void pause_for(int64_t ms);

    // The engine state for one seat as compact JSON text (any other number: no hand at
    // all), written without building an object: what every push and reply carry.
    QByteArray view_text(int seat) const;
    // The engine state with every hand: the administrator's watch.
    QByteArray admin_view_text() const;
    // "playing" until the game is over, then "finished".
    QString status() const;

    // Events since the last call, oldest first: moves (seat, action, whether automatic), set
    // ends, new sets, the game end, surrenders. After any of them the server pushes
    // "game:state" to every player; a move is also "game:move".
    std::vector<Event> take_events();

    // The seat a person plays, or -1: a seat given up to a bot is no longer the person's.
    int seat_of_user(const QString& user_id) const;

    const Engine& engine() const { return _engine; }
    Engine& engine() { return _engine; }

private:
    QByteArray write_view(int seat, bool all_hands) const;
    Engine _engine;
};

} // namespace vorta::engine
