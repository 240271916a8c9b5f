// A person's seat while their connection is gone: held for them on its timers, then played by
// a bot until they are back; a game whose people are all gone waits for them.

#include "engine.h"

#include <algorithm>

namespace vorta::engine {

bool Engine::set_away(int seat, int64_t now_ms, int64_t hold_ms) {
    if (seat < 0 || seat >= SEATS || _st.phase == Phase::GameEnd) return false;
    SeatInfo& si = _st.seats[static_cast<size_t>(seat)];
    if (si.is_ai || si.away_until > 0) return false;
    // 0 means "here", so even a hold of nothing ends at a time after it.
    si.away_until = std::max<int64_t>(now_ms + std::max<int64_t>(hold_ms, 0), 1);
    // Back a moment ago while a bot finished the turn for them: the bot plays on.
    if (si.stand_in && everybody_gone()) _st.empty_until = now_ms + EMPTY_TABLE_WAIT_MS;
    push_event(Event::Kind::Presence, seat);
    return true;
}

bool Engine::set_back(int seat, int64_t now_ms) {
    if (seat < 0 || seat >= SEATS) return false;
    SeatInfo& si = _st.seats[static_cast<size_t>(seat)];
    if (si.is_ai || si.away_until == 0) return false;
    si.away_until = 0;
    // A bot in the middle of the seat's turn finishes it: the person's own turn begins whole.
    if (!(_st.phase == Phase::Playing && _st.current_turn_seat == seat)) si.stand_in = false;
    if (_st.empty_until > 0) resume(now_ms);
    push_event(Event::Kind::Presence, seat);
    return true;
}

int Engine::first_hold() const {
    int first = -1;
    for (int s = 0; s < SEATS; ++s) {
        const SeatInfo& si = _st.seats[static_cast<size_t>(s)];
        if (si.is_ai || si.stand_in || si.away_until == 0) continue;
        if (first < 0 || si.away_until < _st.seats[static_cast<size_t>(first)].away_until)
            first = s;
    }
    return first;
}

void Engine::end_hold(int seat, int64_t now) {
    _st.seats[static_cast<size_t>(seat)].stand_in = true;
    if (_st.phase == Phase::Playing && _st.current_turn_seat == seat) {
        _st.turn_deadline = 0;
        _st.bot_due = now + BOT_PAUSE_MS;
    }
    push_event(Event::Kind::Presence, seat);
    // Bots playing on for nobody would finish the game before anybody could come back.
    if (everybody_gone()) _st.empty_until = now + EMPTY_TABLE_WAIT_MS;
}

void Engine::hand_back_seats() {
    for (SeatInfo& si : _st.seats)
        if (si.stand_in && si.away_until == 0) si.stand_in = false;
}

void Engine::end_holds() {
    for (SeatInfo& si : _st.seats) {
        si.away_until = 0;
        si.stand_in = false;
    }
    _st.empty_until = 0;
}

bool Engine::everybody_gone() const {
    bool person = false;
    for (const SeatInfo& si : _st.seats) {
        if (si.is_ai) continue;
        if (si.away_until == 0 || !si.stand_in) return false;
        person = true;
    }
    return person;
}

void Engine::resume(int64_t now) {
    _st.empty_until = 0;
    if (_st.phase == Phase::SetEnd) {
        _st.set_end_deadline = now + SET_END_PAUSE_MS;
    } else if (_st.phase == Phase::Playing && _st.current_turn_seat >= 0) {
        if (is_bot(_st.current_turn_seat))
            _st.bot_due = now + BOT_PAUSE_MS;
        else
            _st.turn_deadline = now + (_st.turn_drawn ? _st.rules.throw_ms() : _st.rules.draw_ms());
    }
}

} // namespace vorta::engine
