#pragma once
// Headless play of whole offline games: the person is on autopilot (the turn timer draws and
// throws for them), the bots play, and time is advanced straight to the next timer expiry.
// With checks on, every step verifies that each card of the set is in exactly one place,
// that every table meld is a meld, and that no score went down.

#include "offline/card.h"

#include <QString>
#include <vector>

namespace vorta {

class OfflineGame;

struct SimResult {
    bool finished = false; // the final table was reached
    int sets = 0;
    long steps = 0;
    std::vector<QString> faults;
};

class Simulation {
public:
    // Plays from start_game() to the final table.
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
