#pragma once
// The kept games: what is logged of every change a game goes through, what is kept of it once
// it has ended, and its replay. The engine takes time only from its arguments and chance only
// from its seed, so the log of what it was given plays a game again exactly:
//
//   start    the whole engine state as dealt (detail: its saved JSON)
//   move     a person's move (seat; detail: {action, payload})
//   advance  the timers and bots run up to `at_ms`
//   surrender  the seat passed to a bot
//   state    the whole state laid out anew (detail: its saved JSON)

#include "server/engine/game.h"
#include "server/store/records.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <vector>

namespace vorta::server::history {

namespace log_kind {
inline constexpr char start[] = "start";
inline constexpr char move[] = "move";
inline constexpr char advance[] = "advance";
inline constexpr char surrender[] = "surrender";
inline constexpr char state[] = "state";
} // namespace log_kind

LogEntry whole_state_entry(const char* kind, const engine::Game& game, qint64 at_ms);
LogEntry move_entry(int seat, const QString& action, const QJsonObject& payload, qint64 at_ms);
LogEntry plain_entry(const char* kind, int seat, qint64 at_ms);

// The set `after` has dealt since `before` (none when it is still the same one).
std::optional<SetRecord> dealt_since(const engine::Game& before, const engine::Game& after);

// Each seat's part in a finished game: placement, total and the facts of the sets. `results`
// is the engine's JSON of the set results; a score row marked as played by a bot for an absent
// person counts apart. A seat given up is the person's up to the set in which it was given up.
std::vector<HistorySeat> seats_of_finished(const engine::EngineState& state,
                                           const QJsonArray& results);
// What is kept of `game` once `ended` has ended it.
GameSummary summary_of(const GameRecord& game, const engine::Game& ended, const QString& table_name,
                       const QString& finished_at);

// Adds one game's line to a user's statistics.
void add_to(HistoryStats& stats, const HistorySeat& seat);

// One step of a replay: the state after the engine was given one entry of the log (an advance
// is split into the steps that fell due within it, each at its own time).
struct ReplayStep {
    qint64 at_ms = 0;
    std::size_t entry = 0; // the log entry it belongs to
    bool last_of_entry = false;
    std::vector<engine::Event> events;
    const engine::Game* game = nullptr;
};
// Plays the log again from its start, handing each step to `step`; false when it cannot be
// played (`error` says why).
bool replay(const std::vector<LogEntry>& log, const std::function<void(const ReplayStep&)>& step,
            QString* error = nullptr);

} // namespace vorta::server::history
