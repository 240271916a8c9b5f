/*
 * Translates between the socket's text frames and the values the client works with. The leading
 * digits give a frame's kind, and parse_event and silence_limit_s check them again before reading
 * the JSON behind them, so they can be called on any frame. A frame that cannot be read gives an
 * empty result or zero, not an exception.
 */
#include "client/services/engine_io.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace vorta::services::engine_io {

FrameKind classify(const QString& frame) {
    if (frame.isEmpty()) return FrameKind::empty;
    // Compared whole, so a "2" with more text after it counts as other.
    if (frame == QLatin1String(ping_frame)) return FrameKind::ping;
    if (frame.startsWith(QLatin1String("40"))) return FrameKind::namespace_connected;
    if (frame.startsWith(QLatin1String("41"))) return FrameKind::namespace_lost;
    if (frame.startsWith(QLatin1String("42"))) return FrameKind::event;
    if (frame.startsWith(QLatin1Char('0'))) return FrameKind::open;
    return FrameKind::other;
}

double silence_limit_s(const QString& open_frame) {
    if (!open_frame.startsWith(QLatin1Char('0'))) return 0.0;
    const QJsonObject o = QJsonDocument::fromJson(QStringView(open_frame).mid(1).toUtf8()).object();
    const double interval = o.value(QLatin1String("pingInterval")).toDouble();
    const double timeout = o.value(QLatin1String("pingTimeout")).toDouble();
    // Milliseconds become seconds: 25000 and 20000 give 45.0. Broken JSON or a missing key reads
    // as 0 and so ends in 0.0.
    return interval > 0 && timeout > 0 ? (interval + timeout) / 1000.0 : 0.0;
}

std::optional<EventFrame> parse_event(const QString& frame) {
    if (!frame.startsWith(QLatin1String("42"))) return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(QStringView(frame).mid(2).toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    const QJsonArray arr = doc.array();
    if (arr.isEmpty() || !arr.at(0).isString()) return std::nullopt;
    EventFrame ev{arr.at(0).toString(), {}};
    if (arr.size() >= 2) {
        // A missing payload leaves an empty object, but a null one is refused; elements after the
        // second are ignored.
        if (!arr.at(1).isObject()) return std::nullopt;
        ev.payload = arr.at(1).toObject();
    }
    return ev;
}

QString encode_event(const QString& name, const QJsonObject& payload) {
    // The payload is sent even when empty, as in 42["x",{}].
    const QJsonArray arr{name, payload};
    return QStringLiteral("42") +
           QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

} // namespace vorta::services::engine_io
