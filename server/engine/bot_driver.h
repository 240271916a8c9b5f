#pragma once
// Decides a bot seat's next move from the engine's state.

#include "engine.h"

namespace vorta::engine {

class BotDriver {
public:
    BotDriver(Engine& engine, int seat) : _e(engine), _seat(seat) {}
    Move next_move();
    // The move a timeout would make: draw, give the indicator or the AK card back, or
    // throw the card of the discard choice.
    Move fallback_move() const;
    // Marks this turn's openings and lay-offs as tried, after a refused plan.
    void give_up_plans();

private:
    // A plan given up because the table's rules would refuse it.
    void drop_plan();

    Engine& _e;
    int _seat;
};

} // namespace vorta::engine
