/*
 * Converts between realtime frame text and typed values, one frame at a time and without keeping
 * state. Incoming text goes through parse_client_frame(), which reads the Engine.IO digit, then
 * the Socket.IO digit, and leaves namespace, ack id and JSON to parse_socket_io(). Malformed input
 * does not throw; it shows as Invalid in `eio` or `sio`, so callers check those before using the
 * other fields. The builders write the same digits in front of compact JSON.
 */
#include "wire_codec.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vorta::server::wire {

namespace {

EioType eio_type_of(QChar c) {
    switch (c.unicode()) {
    case '0':
        return EioType::Open;
    case '1':
        return EioType::Close;
    case '2':
        return EioType::Ping;
    case '3':
        return EioType::Pong;
    case '4':
        return EioType::Message;
    case '5':
        return EioType::Upgrade;
    case '6':
        return EioType::Noop;
    default:
        return EioType::Invalid;
    }
}

SioType sio_type_of(QChar c) {
    switch (c.unicode()) {
    case '0':
        return SioType::Connect;
    case '1':
        return SioType::Disconnect;
    case '2':
        return SioType::Event;
    case '3':
        return SioType::Ack;
    case '4':
        return SioType::ConnectError;
    // Both binary packet types are recognised but not decoded: parse_client_frame() returns before
    // reading their header.
    case '5':
    case '6':
        return SioType::Binary;
    default:
        return SioType::Invalid;
    }
}

QString compact(const QJsonDocument& doc) {
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

// Reads "<nsp>," and "<ack id>" after the packet type, as Socket.IO writes them.
void parse_socket_io(const QString& text, ClientFrame& frame) {
    // For `42/admin,7["hi",1]` the comma is at index 8, so the namespace is "/admin"; the digit 7
    // becomes the ack id and the JSON starts at index 10.
    qsizetype i = 2; // after "4" and the packet type
    if (i < text.size() && text[i] == u'/') {
        const qsizetype comma = text.indexOf(u',', i);
        // A namespace with no comma after it takes the rest of the text, leaving no ack id and no
        // JSON.
        if (comma < 0) {
            frame.nsp = text.mid(i);
            i = text.size();
        } else {
            frame.nsp = text.mid(i, comma - i);
            i = comma + 1;
        }
    }
    qsizetype digits_end = i;
    // Stopping at 15 digits keeps the number well inside a qint64.
    while (digits_end < text.size() && text[digits_end].isDigit() && digits_end - i < 15)
        ++digits_end;
    if (digits_end > i) {
        frame.ack_id = text.mid(i, digits_end - i).toLongLong();
        i = digits_end;
    }
    // A packet may end without JSON, as "41" does; `data` then stays null and the type is kept.
    if (i >= text.size()) return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(i).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        frame.sio = SioType::Invalid;
        return;
    }
    if (doc.isArray())
        frame.data = doc.array();
    else if (doc.isObject())
        frame.data = doc.object();
}

} // namespace

ClientFrame parse_client_frame(const QString& text) {
    ClientFrame frame;
    if (text.isEmpty()) return frame;
    frame.eio = eio_type_of(text[0]);
    if (frame.eio != EioType::Message) return frame;
    if (text.size() < 2) return frame; // a bare "4" carries no Socket.IO packet
    frame.sio = sio_type_of(text[1]);
    if (frame.sio == SioType::Invalid || frame.sio == SioType::Binary) return frame;
    parse_socket_io(text, frame);
    if (frame.sio == SioType::Event) {
        const QJsonArray args = frame.data.toArray();
        // toArray() gives an empty array for anything else, so args[0] is reached only when it
        // exists. An event must be an array that starts with its name.
        if (!frame.data.isArray() || args.isEmpty() || !args[0].isString()) {
            frame.sio = SioType::Invalid;
            return frame;
        }
        frame.event_name = args[0].toString();
        // Undefined marks an event sent without an argument, apart from one whose argument is an
        // explicit null.
        frame.event_arg = args.size() > 1 ? args[1] : QJsonValue(QJsonValue::Undefined);
    }
    return frame;
}

QString open_frame(const OpenSettings& s) {
    QJsonObject o;
    o[QStringLiteral("sid")] = s.sid;
    // The empty list tells the client that there is no other transport to upgrade to.
    o[QStringLiteral("upgrades")] = QJsonArray();
    o[QStringLiteral("pingInterval")] = s.ping_interval_ms;
    o[QStringLiteral("pingTimeout")] = s.ping_timeout_ms;
    o[QStringLiteral("maxPayload")] = s.max_payload;
    return u'0' + compact(QJsonDocument(o));
}

QString ping_frame() {
    return QStringLiteral("2");
}
QString noop_frame() {
    return QStringLiteral("6");
}
QString close_frame() {
    return QStringLiteral("1");
}

QString connect_ok_frame(const QString& socket_id) {
    QJsonObject o;
    o[QStringLiteral("sid")] = socket_id;
    return QStringLiteral("40") + compact(QJsonDocument(o));
}

QString connect_error_frame(const QString& nsp, const QString& message) {
    QJsonObject o;
    o[QStringLiteral("message")] = message;
    // The default namespace is left out on the wire; another one is followed by a comma, as in
    // `44/admin,{"message":"..."}`.
    const QString prefix = nsp == u"/" ? QString() : nsp + u',';
    return QStringLiteral("44") + prefix + compact(QJsonDocument(o));
}

QString disconnect_frame() {
    return QStringLiteral("41");
}

QString event_frame(const QString& name, const QJsonObject& payload) {
    return QStringLiteral("42") + compact(QJsonDocument(QJsonArray{name, payload}));
}

QString event_frame_text(const QString& name, const QByteArray& payload_json) {
    // Serialising a one-element array lets Qt escape the name: `["hi"]` loses its brackets and
    // leaves `"hi"`. The payload is spliced in unchecked, so it must already be valid JSON.
    return QStringLiteral("42[") + compact(QJsonDocument(QJsonArray{name})).mid(1).chopped(1) +
           u',' + QString::fromUtf8(payload_json) + u']';
}

QByteArray event_frame_utf8(const char* name, const QByteArray& payload_json) {
    QByteArray out;
    // The fixed characters take 7 of the 32 spare bytes, leaving 25 for the name; a longer one
    // just makes the buffer grow.
    out.reserve(payload_json.size() + 32);
    out += "42[\"";
    out += name;
    out += "\",";
    out += payload_json;
    out += ']';
    return out;
}

QString ack_frame(qint64 ack_id, const QJsonObject& reply) {
    // Ack arguments travel as an array, so the reply is wrapped in one: id 7 gives `437[{...}]`.
    return QStringLiteral("43") + QString::number(ack_id) +
           compact(QJsonDocument(QJsonArray{reply}));
}

} // namespace vorta::server::wire
