#pragma once
// Engine.IO 4 / Socket.IO 5 framing of the realtime channel. Pure functions over frame text:
// the socket only moves the strings these build and parse.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace vorta::server::wire {

// Engine.IO packet types, the first character of every text frame.
enum class EioType { Open, Close, Ping, Pong, Message, Upgrade, Noop, Invalid };

// Socket.IO packet types, the character after the Engine.IO "4".
enum class SioType { Connect, Disconnect, Event, Ack, ConnectError, Binary, Invalid };

struct OpenSettings {
    QString sid;
    int ping_interval_ms = 25000;
    int ping_timeout_ms = 20000;
    int max_payload = 1000000;
};

// One decoded frame sent by a client.
struct ClientFrame {
    EioType eio = EioType::Invalid;
    SioType sio = SioType::Invalid; // only for EioType::Message
    QString nsp = QStringLiteral("/");
    std::optional<qint64> ack_id;
    QString event_name;                          // SioType::Event
    QJsonValue event_arg{QJsonValue::Undefined}; // first argument after the name
    QJsonValue data; // the JSON after the header (connect payload, ack arguments)
};

ClientFrame parse_client_frame(const QString& text);

QString open_frame(const OpenSettings& settings);
QString ping_frame();
QString noop_frame();
QString close_frame();
QString connect_ok_frame(const QString& socket_id);
QString connect_error_frame(const QString& nsp, const QString& message);
QString disconnect_frame();
QString event_frame(const QString& name, const QJsonObject& payload);
// The same with the payload already written as compact JSON text.
QString event_frame_text(const QString& name, const QByteArray& payload_json);
// The same as UTF-8, for the server's own event names (plain ASCII that needs no escaping).
QByteArray event_frame_utf8(const char* name, const QByteArray& payload_json);
QString ack_frame(qint64 ack_id, const QJsonObject& reply);

} // namespace vorta::server::wire
