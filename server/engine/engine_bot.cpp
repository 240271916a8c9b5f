// Bot seats: one move per step, each after a short pause so people can follow.

#include "bot_driver.h"
#include "engine.h"

namespace vorta::engine {

void Engine::bot_step(int64_t now) {
    const int seat = _st.current_turn_seat;
    // Noted before the move, which may end the set and score it.
    if (_st.seats[static_cast<size_t>(seat)].stand_in)
        _st.players[static_cast<size_t>(seat)].stood_in = true;
    BotDriver driver(*this, seat);
    Move m = driver.next_move();
    std::string err = do_move(seat, m, now, true);
    if (!err.empty()) {
        // The strategy and the table disagreed: the move a timeout would make is
        // always allowed, so the turn never stalls.
        ++_bot_tally.refused;
        driver.give_up_plans();
        m = driver.fallback_move();
        err = do_move(seat, m, now, true);
    }
    if (err.empty()) ++_bot_tally.moves[static_cast<std::size_t>(m.action)];
    if (_st.phase == Phase::Playing && _st.current_turn_seat == seat)
        _st.bot_due = now + BOT_PAUSE_MS;
}

} // namespace vorta::engine
