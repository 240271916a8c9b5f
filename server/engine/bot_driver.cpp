#include "bot_driver.h"

namespace vorta::engine {

Move BotDriver::fallback_move() const {
    const EngineState& st = _e.state();
    Move m;
    if (!st.turn_drawn) {
        m.action = Action::DKAL;
    } else if (st.gosterge_taken && st.gosterge_seat == _seat &&
               !st.players[static_cast<size_t>(_seat)].opened) {
        m.action = Action::GOSTGERIAL;
    } else if (st.ak_card != NO_CARD) {
        m.action = Action::GERIAL;
    } else {
        m.action = Action::KAGITAT;
        m.card = _e.auto_throw_card(_seat);
    }
    return m;
}

void BotDriver::give_up_plans() {
    EngineState& st = _e.mutable_state();
    st.bot_open_tried = true;
    st.bot_melds_done = true;
}

Move BotDriver::next_move() { return fallback_move(); }

} // namespace vorta::engine
