#pragma once
// A finished game's replay as the server sends it: the state after every step, played from a
// chosen step, one step at a time or at a chosen speed, from the player's own seat (the other
// hands hidden, as during the game) or with every hand shown. No window and no painting:
// the replay screen shows what this says.

#include "rules/fair/deal_check.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <map>
#include <vector>

namespace vorta::history {

struct ReplayFrame {
    qint64 at_ms = 0;
    QString kind; // "start", "move", "setEnd", "newSet", "gameEnd", "surrender"
    QJsonArray moves;
    int seat = -1;     // who gave up, in a surrender's step
    QJsonObject state; // the engine state, every hand in it
    int set_no = 0;
};

class ReplayModel {
public:
    static constexpr double STEP_SECONDS = 1.0; // a step's time at speed 1
    static constexpr int SPEEDS[] = {1, 2, 4, 8};

    // Takes the reply's game; false when it holds no step. `user_id` finds the own seat.
    bool load(const QJsonObject& game, const QString& user_id);

    int size() const { return int(_frames.size()); }
    int index() const { return _index; }
    const ReplayFrame& frame() const { return _frames[size_t(_index)]; }
    int my_seat() const { return _my_seat; }
    const QJsonArray& players() const { return _players; }

    // Each returns whether the step shown changed.
    bool go(int index);
    bool step(int by) { return go(_index + by); }
    // The first step of the next set, or of the set shown (of the one before when already
    // at its first step).
    bool next_set();
    bool previous_set();

    bool playing() const { return _playing; }
    void set_playing(bool on);
    int speed() const { return _speed; }
    void next_speed();
    // Moves the play on by the time passed; whether the step changed. Play stops at the end.
    bool update(double elapsed_seconds);

    // Every hand, or the own seat's view; a reader who held no seat sees every hand.
    bool all_hands() const { return _all_hands || _my_seat < 0; }
    void set_all_hands(bool on) { _all_hands = on; }

    // The game document of the step shown, as the game screen reads one.
    QJsonObject game_document() const;

    const std::vector<ReplayFrame>& frames() const { return _frames; }
    // The check of each set's shuffle from the own seat, by set number (see deal_checks_of);
    // empty for a reader who held no seat.
    const std::map<int, fair::DealFault>& deal_checks() const { return _deal_checks; }

private:
    std::vector<ReplayFrame> _frames;
    QJsonArray _players;
    QString _game_id;
    int _index = 0;
    int _my_seat = -1;
    bool _playing = false;
    int _speed = 1;
    double _acc = 0;
    bool _all_hands = false;
    std::map<int, fair::DealFault> _deal_checks;
};

// A past set's shuffle checked from `seat` over the replay's steps, as the client checked it
// while the set was played: the revealed seed hashes to its commitment, and the seat's hand as
// dealt, the indicator, the first discard and the seat's draws from the deck follow from the
// seed and the contributions. Two things only the game itself could show are taken from the
// record: a commitment shown before the first deal (the log starts at the deal), and the
// seat's own contribution (this device need not be the one that sent it). A seat that gave
// none is told so, as during the game.
std::map<int, fair::DealFault> deal_checks_of(const std::vector<ReplayFrame>& frames, int seat);

// The state of a frame with the results of the sets that had ended by then, taken from the
// game's list of them (frames do not repeat them).
QJsonObject with_results(QJsonObject state, const QJsonArray& results);

// The state with every hand but `seat`'s left out (their counts stay) and no deck: what the
// seat saw during the game. The hands left at a set's end were shown to all.
QJsonObject seat_view(const QJsonObject& state, int seat);

} // namespace vorta::history
