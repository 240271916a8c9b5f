#pragma once
// The waiting room's decisions as plain functions over the table document: which row
// each seat number gets, who may add and remove bots and start, and what the status
// line says about a full table.

#include "client/services/documents.h"

#include <QString>
#include <vector>

namespace vorta::waiting {

// Seats of every online game, whatever the table's capacity: the server seats bots in the
// ones nobody takes.
inline constexpr int GAME_SEATS = 4;

enum class SeatControl { none, add_bot, remove_bot, seated_badge };

struct SeatRow {
    int index = 0;
    QString text;
    SeatControl control = SeatControl::none;
    bool ready = false;
    bool empty = true;
    bool mine = false;
};

bool is_creator(const services::TableDoc& table, const QString& my_id);
// One row per seat number 0 … capacity − 1; a seat number held by several records
// shows the last of them, and records outside that range are not drawn.
std::vector<SeatRow> seat_rows(const services::TableDoc& table, const QString& my_id);
// The creator may start a table that has at least two players and is not full; the
// server starts a full one by itself.
bool shows_start(const services::TableDoc& table, const QString& my_id);
// The full-table text, or empty.
QString full_table_text(const services::TableDoc& table);
// That bots will take the empty seats when the game starts, or empty when every seat of the
// game has a taker.
QString bots_fill_text(const services::TableDoc& table);
QString rules_line(const services::TableDoc& table);

} // namespace vorta::waiting
