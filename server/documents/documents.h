#pragma once
// JSON documents: what the client reads (user record, table document, game document), each
// written by one routine.

#include "server/engine/engine_state.h"
#include "server/store/records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <array>
#include <functional>

namespace vorta::server::documents {

using UserLookup = std::function<const User*(const QString& id)>;

QJsonObject user_record(const User& user);
// The table document as compact JSON text, for the reply and the push alike, with `seats` as
// they are now (Lobby::seats_now()).
QByteArray table_document_text(const Table& table, const std::vector<Seat>& seats,
                               const UserLookup& users);
// The game document as compact JSON text around the engine view's text (the engine state as
// the reader may see it); `players` from the game's own seats, none when they are unknown.
using GameSeats = std::array<engine::SeatInfo, engine::SEATS>;
QByteArray game_document_text(const GameRecord& game, const GameSeats* seats,
                              const QByteArray& engine_view_text, const UserLookup& users);

} // namespace vorta::server::documents
