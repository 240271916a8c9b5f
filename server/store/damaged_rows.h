#pragma once
// Rows of the store that cannot be read whole would otherwise hold their players for good: a
// game nobody can move on and a table that counts them as seated. Before the services take
// the stored state in, such rows are set aside in the store (kept for an administrator to
// look at) and left out, so that their players are free again.

#include "store.h"

#include <QStringList>

namespace vorta::server {

// Sets aside every damaged table and game of `state` (a game whose table is damaged, and the
// table of a damaged game, with it) and takes them out of `state`. Returns one line for the
// log per row set aside.
QStringList set_aside_damaged(Store& store, StoredState& state);

} // namespace vorta::server
