/*
 * Reads loosely typed JSON values as plain types with a fallback where the type does not fit, and
 * builds the id readers on json_text, so an id sent as 42 and one sent as "42" come out equal.
 */
#include "client/services/json_read.h"

#include <cmath>
#include <limits>

namespace vorta::services {

int json_int(const QJsonValue& v, int fallback) {
    if (!v.isDouble()) return fallback;
    const double d = std::trunc(v.toDouble());
    // NaN would fail both range tests below and reach the cast, which is undefined for it.
    if (std::isnan(d)) return fallback;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (d <= lo) return std::numeric_limits<int>::min();
    if (d >= hi) return std::numeric_limits<int>::max();
    return static_cast<int>(d);
}

bool json_bool(const QJsonValue& v, bool fallback) {
    return v.isBool() ? v.toBool() : fallback;
}

QString json_text(const QJsonValue& v, const QString& fallback) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 9.0e15 lie under 2^53, where a double is exact: 42.0 gives "42",
        // while 1.5 goes on to the shortest form that reads back the same.
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<long long>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return fallback;
    }
}

QJsonObject json_object(const QJsonValue& v) {
    return v.isObject() ? v.toObject() : QJsonObject{};
}

QJsonArray json_array(const QJsonValue& v) {
    return v.isArray() ? v.toArray() : QJsonArray{};
}

QString document_id(const QJsonObject& doc) {
    const QString id = json_text(doc.value(QLatin1String("_id")));
    // An `_id` that is null, empty or an object reads as empty here and so falls through to `id`.
    if (!id.isEmpty()) return id;
    return json_text(doc.value(QLatin1String("id")));
}

QString uid_of(const QJsonValue& reference) {
    if (reference.isObject()) return document_id(reference.toObject());
    return json_text(reference);
}

} // namespace vorta::services
