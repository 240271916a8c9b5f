#pragma once
// JSON forms shared by the views and the saved state.

#include "engine_state.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vorta::engine {

QJsonObject set_result_json(const SetResult& r);

// A card's id as a JSON text (each id's text is made once); null for no card.
QJsonValue card_json(CardIx c);
QJsonArray cards_json(const std::vector<CardIx>& cards);
// False when the record is not a set result of four seats.
bool set_result_from_json(const QJsonObject& o, SetResult* out);

} // namespace vorta::engine
