#include "client/services/realtime_channel.h"

#include "client/services/engine_io.h"
#include "protocol/names.h"

#include <utility>

namespace vorta::services {

RealtimeChannel::RealtimeChannel(QUrl ws_url, std::unique_ptr<ChannelTransport> transport,
                                 TokenSource token, QObject* parent)
    : QObject(parent), _ws_url(std::move(ws_url)), _transport(std::move(transport)),
      _token(std::move(token)) {}

QUrl RealtimeChannel::socket_url() const {
    QByteArray url = _ws_url.toEncoded();
    const QString token = _token ? _token() : QString();
    if (!token.isEmpty()) url += "&token=" + QUrl::toPercentEncoding(token);
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

void RealtimeChannel::connect_socket() {
    _want_socket = true;
    open_socket();
}

void RealtimeChannel::open_socket() {
    _transport->open(socket_url());
    _connected = false;
    _ns_connected = false;
    _silence_limit_s = 0.0;
    _silent_s = 0.0;
    // Whatever was queued for an earlier socket belongs to rooms that must be joined
    // again anyway; only the room joins are repeated.
    _pending.clear();
}

void RealtimeChannel::disconnect_socket() {
    _want_socket = false;
    if (_transport->has_socket())
        _transport->close_and_drop(logout_close_code, QStringLiteral("logout"));
    _connected = false;
    _ns_connected = false;
    _pending.clear();
    set_down(false); // not wanted any more: nothing is missing
}

void RealtimeChannel::set_down(bool down) {
    if (std::exchange(_down, down) != down) emit down_changed(down);
}

void RealtimeChannel::emit_event(const QString& name, const QJsonObject& payload) {
    const QString frame = engine_io::encode_event(name, payload);
    if (_transport->has_socket() && _ns_connected)
        _transport->send_text(frame);
    else
        _pending << frame;
}

void RealtimeChannel::drain_frames() {
    // A handler may end the connection (a forced logout); the rest then goes with the socket.
    while (_transport->has_socket() && _transport->has_frame())
        handle_frame(_transport->take_frame());
}

void RealtimeChannel::update(double seconds) {
    // Frames that arrived before a close are still read: a server that pushes
    // "force:logout" and then closes must be heard.
    if (_transport->has_socket() && _transport->is_closed()) drain_frames();

    const bool token_present = _token && !_token().isEmpty();
    if (_want_socket && token_present && (!_transport->has_socket() || _transport->is_closed())) {
        if (_transport->has_socket() && _connected) {
            _connected = false;
            _ns_connected = false;
            emit disconnected();
        }
        set_down(true);
        _retry_accum += seconds;
        if (_retry_accum >= retry_interval_s) {
            _retry_accum = 0.0;
            _was_reconnect = true;
            open_socket();
        }
        return;
    }
    if (!_transport->has_socket()) return;
    _transport->process_io();
    if (_transport->is_closed() && _connected) {
        _connected = false;
        _ns_connected = false;
        emit disconnected();
        set_down(true);
        return;
    }
    const bool heard = _transport->has_frame();
    drain_frames();
    drop_if_silent(heard, seconds);
}

// A socket that heard nothing, not even a ping, for longer than the server's heartbeat has
// been dropped by the server, though it may still look open here: a phone that slept, or a
// network that changed, can lose the close. It is closed and a new one opened at once.
// One long update after a sleep counts its whole time.
void RealtimeChannel::drop_if_silent(bool heard, double seconds) {
    _silent_s = heard ? 0.0 : _silent_s + seconds;
    if (_silence_limit_s <= 0.0 || _silent_s <= _silence_limit_s) return;
    if (!_transport->has_socket() || _transport->is_closed()) return;
    _transport->close_and_drop(silent_close_code, QStringLiteral("silent"));
    if (_connected) {
        _connected = false;
        _ns_connected = false;
        emit disconnected();
    }
    set_down(true);
    _retry_accum = 0.0;
    _was_reconnect = true;
    open_socket();
}

void RealtimeChannel::handle_frame(const QString& frame) {
    using engine_io::FrameKind;
    switch (engine_io::classify(frame)) {
    case FrameKind::empty:
    case FrameKind::other:
        return;
    case FrameKind::ping:
        _transport->send_text(QLatin1String(engine_io::pong_frame));
        return;
    case FrameKind::namespace_connected: {
        _ns_connected = true;
        _connected = true;
        const QStringList queued = std::exchange(_pending, {});
        for (const QString& f : queued)
            _transport->send_text(f);
        if (_was_reconnect) {
            _was_reconnect = false;
            join_rooms_again();
        }
        emit connected();
        set_down(false);
        return;
    }
    case FrameKind::namespace_lost:
        // No new "40": events queue until the socket closes and a retry opens another.
        _ns_connected = false;
        set_down(true);
        return;
    case FrameKind::event:
        if (auto ev = engine_io::parse_event(frame)) emit event_received(ev->name, ev->payload);
        return;
    case FrameKind::open:
        _silence_limit_s = engine_io::silence_limit_s(frame);
        _transport->send_text(QLatin1String(engine_io::namespace_connect_frame));
        return;
    }
}

void RealtimeChannel::join_rooms_again() {
    const RoomIds rooms = _rooms ? _rooms() : RoomIds{};
    if (!rooms.game_id.isEmpty())
        emit_event(QLatin1String(protocol::event::game_join),
                   {{QLatin1String(protocol::event_key::game_id), rooms.game_id}});
    if (!rooms.table_id.isEmpty())
        emit_event(QLatin1String(protocol::event::table_join),
                   {{QLatin1String(protocol::event_key::table_id), rooms.table_id}});
    if (rooms.game_id.isEmpty() && rooms.table_id.isEmpty())
        emit_event(QLatin1String(protocol::event::lobby_join));
}

} // namespace vorta::services
