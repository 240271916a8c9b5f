#pragma once
// The reading of a stored set result.

#include "engine_state.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vorta::engine {

// False when the record is not a set result of four seats.
bool set_result_from_json(const QJsonObject& o, SetResult* out);
// False when the record is not a stored set shuffle.
bool shuffle_from_json(const QJsonObject& o, SetShuffle* out);

} // namespace vorta::engine
