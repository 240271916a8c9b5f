#pragma once
// Identifiers, bearer tokens and time stamps. Randomness comes from libsodium's CSPRNG.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vorta::server::ids {

// 24 hex characters: 4 bytes of creation time, then 8 random bytes (sortable by age).
QString new_object_id(qint64 unix_seconds);
bool is_object_id(const QString& text);
// 256 random bits, base64url without padding.
QString new_token();
QString hash_token(const QString& token);
QString iso_time(const QDateTime& utc);

} // namespace vorta::server::ids
