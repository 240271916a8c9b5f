/*
 * Shapes the outcome of a request into one JSON record and turns such a record into words for the
 * player. Failures are marked by `error`; result_from_reply() keeps the HTTP status in `code`,
 * from which failure_text() later fills in the connection message.
 */
#include "client/services/result_record.h"

#include "client/services/json_read.h"
#include "client/services/texts.h"
#include "protocol/names.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace vorta::services {
namespace body = protocol::body;

QJsonObject start_failure_record(int platform_error) {
    return {{QLatin1String(body::error),
             QString::fromUtf8(texts::connection_failure).arg(platform_error)}};
}

QJsonObject certificate_refused_record() {
    return {{QLatin1String(body::error), QString::fromUtf8(texts::certificate_refused)},
            {QStringLiteral("raw"), QString()},
            {QStringLiteral("code"), 0}};
}

// The parameter hides the namespace alias `body` only as a plain name; before `::` the compiler
// looks past variables, so `body::error` still works.
QJsonObject result_from_reply(int status, const QByteArray& body) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    // Reply bodies are objects; an array or a bare value is as unusable as bad text.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        return {{QLatin1String(body::error), QString::fromUtf8(texts::bad_json)},
                {QStringLiteral("raw"), QString::fromUtf8(body)},
                {QStringLiteral("code"), status}};
    }
    const QJsonObject obj = doc.object();
    // The reply's other keys are dropped: status 409 with {"error":"full","x":1} becomes "full"
    // with code 409. Below 400 the object is returned whole, and an `error` in it still counts as
    // a failure.
    if (status >= 400) {
        const QJsonValue e = obj.value(QLatin1String("error"));
        QString text = json_text(e);
        // A null or empty error must still read as a failure to every caller.
        if (text.isEmpty()) text = QString::fromUtf8(texts::generic_error);
        return {{QLatin1String(body::error), text}, {QStringLiteral("code"), status}};
    }
    return obj;
}

QString failure_text(const QJsonObject& result) {
    const QJsonValue e = result.value(QLatin1String("error"));
    // Undefined means the key is absent, a success; a null `error` goes on and gets the generic
    // text.
    if (e.isUndefined()) return {};
    const QString text = json_text(e);
    if (text == QLatin1String(texts::bad_json))
        return QString::fromUtf8(texts::connection_failure)
            .arg(json_int(result.value(QLatin1String("code"))));
    return text.isEmpty() ? QString::fromUtf8(texts::generic_error) : text;
}

} // namespace vorta::services
