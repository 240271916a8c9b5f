#pragma once
// JSON forms shared by the views and the saved state.

#include "engine_state.h"

#include <QJsonObject>

namespace vorta::engine {

QJsonObject set_result_json(const SetResult& r);
// False when the record is not a set result of four seats.
bool set_result_from_json(const QJsonObject& o, SetResult* out);

} // namespace vorta::engine
