#pragma once
// Headless play of whole offline games. The bots play as always; the person is either on
// autopilot (the turn timer draws and throws for them) or a scripted player that declares
// and takes the indicator, takes the discard, arranges, opens plainly or goes double,
// continues, lays off, swaps jokers, gives cards back and throws through the controller's
// own operations, leaving the rest to the timer. Time is advanced straight to the next
// timer expiry. With checks on, every action is followed by a check that each card of the
// set is in exactly one place, that every table meld is a meld, and that no score went down.

#include "rules/offline/card.h"

#include <QString>
#include <array>
#include <functional>
#include <random>
#include <vector>

namespace vorta {

class OfflineGame;

struct SimOptions {
    bool check = true;
    bool scripted_person = false;
    unsigned long long seed = 1; // the scripted person's choices
    long max_steps = 100000;
    // Called after every step, with the game as it then is; a test paints it here.
    std::function<void(const OfflineGame&)> after_step;
};

struct SimResult {
    bool finished = false; // the final table was reached
    int sets = 0;
    long steps = 0;
    std::vector<QString> faults;
    // What the scripted person managed, so that a test can see the paths were taken.
    int person_openings = 0, person_doubles = 0, person_layoffs = 0, person_swaps = 0,
        indicator_takes = 0, give_backs = 0;
    // What the set results said, summed over the game when it is checked: the sets whose
    // result scored every seat, and each seat's penalties in them.
    int sets_scored = 0;
    std::array<int, 4> penalties{0, 0, 0, 0};
};

class Simulation {
public:
    // Plays from start_game() to the final table.
    static SimResult play_game(OfflineGame& m, const SimOptions& options);
    static SimResult play_game(OfflineGame& m, bool check = true, long max_steps = 100000);
    // Advances the game by one timer expiry (or finishes a stalled turn); false when nothing
    // could move.
    static bool step(OfflineGame& m);
    // Every card record in play, from every place it can be.
    static std::vector<const CardData*> cards_in_play(const OfflineGame& m);
    // Empty when the table is sound; otherwise what is wrong.
    static QString check_places(const OfflineGame& m, const std::vector<const CardData*>& universe);
    static QString check_melds(const OfflineGame& m);
};

} // namespace vorta
