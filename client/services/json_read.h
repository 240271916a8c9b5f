#pragma once

// Tolerant readers for server documents. The server is outside our control, so a
// missing key, a null or a value of the wrong type reads as the given default
// instead of failing or crashing.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QString>

namespace vorta::services {

// Numbers arrive as JSON reals; integers are taken by truncation toward zero.
// Values outside the int range are clamped so that no conversion overflows.
int json_int(const QJsonValue& v, int fallback = 0);
bool json_bool(const QJsonValue& v, bool fallback = false);
// A text value; numbers and booleans are given in their JSON text form because
// some documents carry ids as numbers. Everything else reads as `fallback`.
QString json_text(const QJsonValue& v, const QString& fallback = {});
QJsonObject json_object(const QJsonValue& v);
QJsonArray json_array(const QJsonValue& v);

// `_id`, else `id`, else empty: how documents and user objects name themselves.
QString document_id(const QJsonObject& doc);

// The id of a user reference: a bare id text, or a user object.
QString uid_of(const QJsonValue& reference);

} // namespace vorta::services
