#pragma once
// The JSON text the store keeps for the nested parts of a table record: its rules and its
// seats. These are stored forms, read back from every store ever written, so their keys stay
// as they are whatever the documents sent to clients come to call the same fields.

#include "server/store/records.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <vector>

namespace vorta::server::columns {

QByteArray rules_text(const TableRules& rules);
TableRules rules_from_json(const QJsonObject& json);
QByteArray seats_text(const std::vector<Seat>& seats);
std::vector<Seat> seats_from_json(const QJsonArray& json);

} // namespace vorta::server::columns
