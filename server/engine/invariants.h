#pragma once
// What must hold of every engine state: each of the 106 cards in exactly one
// place, every table meld a valid group lying in positional order, the totals the
// sum of the set scores. A restored game is checked with it, and so is every move
// of the randomized tests.

#include "engine_state.h"

#include <string>

namespace vorta::engine {

// Empty when the state is sound, else what is wrong (for logs and tests).
std::string check_invariants(const EngineState& st);

} // namespace vorta::engine
