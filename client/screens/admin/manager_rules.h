#pragma once
// The table manager's texts of a table as plain functions: status text and colour
// class, the four lines of a row and the short creation date.

#include "client/services/documents.h"

#include <QString>

namespace vorta::manager {

struct StatusLook {
    QString text;
    QString style; // "waiting", "ready", "playing" or "closed" (grey)
};
StatusLook status_look(const QString& status);

QString row_title(const services::TableDoc& table);
QString row_rules(const services::TableDoc& table);
QString row_seats(const services::TableDoc& table);
QString row_meta(const services::TableDoc& table);
// The id from its 19th character on: the last six of the server's 24.
QString id_tail(const QString& id);
// "MM-DD hh:mm" from an ISO time; shorter texts as they are.
QString short_date(const QString& created_at);
// "?" unless the creator is a user object with a name.
QString creator_name_or_unknown(const services::TableDoc& table);

} // namespace vorta::manager
