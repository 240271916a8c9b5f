#pragma once
// The decisions of the set end, the score table and the game end as plain functions over
// the documents: when the set-end pop-up opens and closes, the texts of its rows, the
// columns of the score table, the names and rows of the game-end screen, and each seat's
// running total after every set for the course chart.

#include "game_doc.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vorta::game {

// When the set-end pop-up is shown: `_seen_set_no` is the highest set number whose result
// has been taken for showing, so a result is shown once, and one that existed before the
// screen opened never.
class SetEndTracker {
public:
    // At screen entry: the result on hand counts as seen.
    explicit SetEndTracker(const EngineDoc& at_entry);

    bool shown() const { return _popup; }
    const SetResultDoc& data() const { return _data; }
    int seen_set_no() const { return _seen_set_no; }

    // After every document: a newer result opens the pop-up (never at game end); the first
    // "playing" state without set-end hands closes it.
    void on_state(const EngineDoc& e);
    // A press while shown: it closes the pop-up once the phase has moved on from "setEnd".
    void press(const EngineDoc& e);

private:
    void close();
    int _seen_set_no = 0;
    bool _popup = false;
    SetResultDoc _data;
};

// --- the set-end pop-up
// "SEN" for the own seat, else the seat name.
QString named_seat(const GameSnapshot& doc, int seat);
// Why the set ended, by the result's reason and winner.
QString set_end_reason(const GameSnapshot& doc, const SetResultDoc& r);
// The whole seconds until the next set; -1 when no deadline is shown.
int next_set_seconds(const EngineDoc& e, qint64 unix_ms);
// The countdown turns yellow once this few seconds remain.
inline constexpr int COUNTDOWN_URGENT_S = 3;
// "+0", "+12", "-5".
QString signed_score(int score);
// The breakdown's parts in their order, joined; empty when it holds none of them.
QString breakdown_line(const QJsonObject& breakdown);
// The seat's game total after the set: its entry of `cumulative`, 0 outside it.
int cumulative_of(const SetResultDoc& r, int seat);
// The line of the own check of the set's shuffle: "Karıştırma doğrulandı ✓", or why it could
// not be checked, or a warning naming what failed. Empty for a reader without a seat.
struct ShuffleLine {
    enum class Kind { None, Verified, Unchecked, Failed };
    Kind kind = Kind::None;
    QString text;
};
ShuffleLine shuffle_line(const GameSnapshot& doc, int set_no);
// The same for the whole game, on its end screen: verified when every set was, else the first
// set that failed (or, failing none, could not be checked), named by its number.
ShuffleLine game_shuffle_line(const GameSnapshot& doc);

// --- the score table
// Columns of seats: the larger of the scores' and the players' counts, at least 1.
int score_table_columns(const EngineDoc& e);

// --- the game-end screen
// The players' seats in ascending order; with no players, 0 to the length of the scores − 1.
std::vector<int> end_seats(const GameSnapshot& doc);
// The player's `name`, else "K%d".
QString end_seat_name(const GameSnapshot& doc, int seat);
// The reason of the set the server cuts short when its last person surrenders.
inline constexpr char CUT_SHORT_REASON[] = "surrender";
// The game ended early: its last person surrendered (the last set was cut short).
bool ended_early(const EngineDoc& e);
// The seat's person gave it up to a bot (its player record says `surrendered`).
bool gave_up(const GameSnapshot& doc, int seat);
// "Set %d" with a suffix when the set had a winner.
QString end_set_label(const SetResultDoc& r);
// The seat's score of that set (0 without a row), as "%+d".
int set_score_of(const SetResultDoc& r, int seat);
int total_of(const EngineDoc& e, int seat);

// --- the course of the game
// One line per seat: the running total before the first set (0) and after every set, from
// each result's `cumulative` where it holds the seat, else the previous total plus the
// set's score.
struct CourseLine {
    int seat = -1;
    std::vector<int> totals;
};
std::vector<CourseLine> course_lines(const std::vector<SetResultDoc>& results,
                                     const std::vector<int>& seats);

} // namespace vorta::game
