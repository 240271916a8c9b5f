#pragma once

// The one record every server request ends in: the parsed reply object, or a record
// with `error` (and `code`, `raw` where they apply). Callers test for `error` alone.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace vorta::services {

// The request could not be started; `platform_error` is non-zero.
QJsonObject start_failure_record(int platform_error);

// The connection failed because the server's certificate was refused: the record of a
// failed connection (`code` 0, no body), with a text that says why.
QJsonObject certificate_refused_record();

// The record for a finished reply. `status` is 0 when no reply came (refused or broken
// connection), in which case the body is empty and the result is "bad-json".
QJsonObject result_from_reply(int status, const QByteArray& body);

inline bool is_failure(const QJsonObject& result) {
    return result.contains(QLatin1String("error"));
}
// The words a person reads for a failure; empty for a success. Every screen shows a failure
// through this alone. A request that reached no server or got an answer it cannot read
// (the "bad-json" record) reads as the connection failure, with the HTTP status of that
// answer, 0 when none came; the record itself keeps its "bad-json".
QString failure_text(const QJsonObject& result);

} // namespace vorta::services
