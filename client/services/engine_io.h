#pragma once

// The Engine.IO 4 / Socket.IO text frames the channel reads and writes, as pure
// functions over exact wire strings. The socket only moves these texts.

#include <QJsonObject>
#include <QString>
#include <optional>

namespace vorta::services::engine_io {

inline constexpr char ping_frame[] = "2";
inline constexpr char pong_frame[] = "3";
inline constexpr char namespace_connect_frame[] = "40";

// What a received frame means, tested in this order: an empty frame, an exact
// ping, a namespace confirmation ("40..."), a namespace loss ("41..."), an event
// ("42..."), the Engine.IO open packet ("0..."), and everything else.
enum class FrameKind { empty, ping, namespace_connected, namespace_lost, event, open, other };

FrameKind classify(const QString& frame);

struct EventFrame {
    QString name;
    QJsonObject payload;
};

// An event frame "42[name, payload?]". Nothing when the JSON is not an array, the
// array is empty, the name is not a text, or the payload is there but not an object.
std::optional<EventFrame> parse_event(const QString& frame);

// How long a socket may stay silent before it counts as dead, in seconds, from the open
// packet "0{...}": the server pings every pingInterval and gives up after pingTimeout more,
// so a socket that heard nothing for both has been dropped at the other end. Zero when the
// packet names no heartbeat.
double silence_limit_s(const QString& open_frame);

// "42" followed by the JSON array [name, payload].
QString encode_event(const QString& name, const QJsonObject& payload);

} // namespace vorta::services::engine_io
