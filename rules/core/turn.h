#pragma once
// The rules of a turn that every player of the game follows, whoever judges them: the engine
// that applies a move, the bots that choose one, and the screens that enable a button only
// when the move would be accepted.

#include <cstddef>

namespace vorta::rules_core {

// The discard is taken freely, owed to no meld, in a player's first turn or once they have
// gone double; otherwise it must be used in the same turn.
constexpr bool free_take(bool played_turn, bool went_double) {
    return !played_turn || went_double;
}

// A card thrown by a player who went double is taken only by a player who went double too.
constexpr bool may_take_discard_of(bool thrown_by_double, bool went_double) {
    return !thrown_by_double || went_double;
}

// A player who went double lays off this many cards a turn at most; joker swaps are free.
inline constexpr int DOUBLE_LAY_OFFS_PER_TURN = 1;

constexpr bool may_lay_off_more(bool went_double, int lay_offs_this_turn) {
    return !went_double || lay_offs_this_turn < DOUBLE_LAY_OFFS_PER_TURN;
}

// Whatever a player lays down, opening or laying off, a card stays in hand to throw.
constexpr bool keeps_a_card(std::size_t hand_size, std::size_t laying) {
    return hand_size >= laying + 1;
}

// The indicator is declared in the player's first turn of the set, before a card is taken.
constexpr bool may_declare_indicator(bool played_turn, bool drawn) {
    return !played_turn && !drawn;
}

// A player who took the indicator for a hand card throws nothing until they open: the turn
// ends by opening double or by giving the indicator back, which is possible just as long.
constexpr bool indicator_blocks_throw(bool took_indicator, bool opened) {
    return took_indicator && !opened;
}

// A plain opening of these points reaches the barrier.
constexpr bool reaches_barrier(int points, int barrier) {
    return points >= barrier;
}

} // namespace vorta::rules_core
