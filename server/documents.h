#pragma once
// JSON documents: what the client reads (user record, table document, game document) and the
// JSON text the store keeps for nested parts of a record.

#include "records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>

namespace vorta::server::documents {

using UserLookup = std::function<const User*(const QString& id)>;

QJsonObject user_record(const User& user);
QJsonObject user_reference(const QString& user_id, const UserLookup& users);
QJsonObject table_document(const Table& table, const UserLookup& users);
// table_document() as compact JSON text: written at every change of a table, for the reply
// and the push alike.
QByteArray table_document_text(const Table& table, const UserLookup& users);
// game_document() as compact JSON text around the engine view's text, for the documents
// written at every move.
QByteArray game_document_text(const Game& game, const QByteArray& engine_view_text,
                              const UserLookup& users);
// `engine_view` is the engine state as the reader may see it (own hand only for a player).
QJsonObject game_document(const Game& game, const QJsonObject& engine_view,
                          const UserLookup& users);

// Storage forms of the nested parts.
QJsonObject rules_to_json(const TableRules& rules);
TableRules rules_from_json(const QJsonObject& json);
QJsonArray seats_to_json(const std::vector<Seat>& seats);
std::vector<Seat> seats_from_json(const QJsonArray& json);
QJsonArray players_to_json(const std::vector<GamePlayer>& players);
std::vector<GamePlayer> players_from_json(const QJsonArray& json);

} // namespace vorta::server::documents
