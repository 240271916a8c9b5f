#pragma once

// The realtime side of the server connection: one Engine.IO 4 / Socket.IO socket in
// the default namespace, driven entirely by the per-frame update. It answers pings,
// turns event frames into `event_received`, queues outgoing events until the
// namespace is confirmed, retries every 2.0 s of closed time while a connection is
// wanted, and joins its rooms again after a reconnect.

#include "client/services/channel_transport.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace vorta::services {

// The rooms to join again after a reconnect, as GameState holds them.
struct RoomIds {
    QString game_id;
    QString table_id;
};

class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    using TokenSource = std::function<QString()>;
    using RoomSource = std::function<RoomIds()>;

    static constexpr double retry_interval_s = 2.0;
    static constexpr int logout_close_code = 1000;
    // The close of a socket that stayed silent past the server's heartbeat.
    static constexpr int silent_close_code = 4000;

    RealtimeChannel(QUrl ws_url, std::unique_ptr<ChannelTransport> transport, TokenSource token,
                    QObject* parent = nullptr);

    void set_room_source(RoomSource rooms) { _rooms = std::move(rooms); }

    void connect_socket();
    void disconnect_socket();
    void emit_event(const QString& name, const QJsonObject& payload = {});
    void update(double seconds);

    // The socket URL with the token as its `token` query value.
    QUrl socket_url() const;

    bool is_connected() const { return _connected; }
    // The channel is wanted and not working: a confirmed connection was lost, a socket closed
    // before its namespace was confirmed (no server there), or the namespace was lost. It
    // lasts until the next confirmation or disconnect_socket(). While the first socket after
    // connect_socket() is still opening nothing is missing yet, so a sign-in shows no loss.
    bool is_down() const { return _down; }
    bool namespace_connected() const { return _ns_connected; }
    bool wants_socket() const { return _want_socket; }
    bool was_reconnect() const { return _was_reconnect; }
    double retry_accum() const { return _retry_accum; }
    const QStringList& pending() const { return _pending; }
    ChannelTransport& transport() { return *_transport; }

signals:
    void event_received(const QString& event_name, const QJsonObject& payload);
    void connected();
    void disconnected();
    // is_down() has changed.
    void down_changed(bool down);

private:
    void open_socket();
    void handle_frame(const QString& frame);
    void drain_frames();
    void drop_if_silent(bool heard, double seconds);
    void join_rooms_again();
    void set_down(bool down);

    QUrl _ws_url;
    std::unique_ptr<ChannelTransport> _transport;
    TokenSource _token;
    RoomSource _rooms;

    bool _connected = false;
    bool _ns_connected = false;
    QStringList _pending;
    bool _want_socket = false;
    double _retry_accum = 0.0;
    bool _was_reconnect = false;
    bool _down = false;
    // The server's heartbeat, from its open packet, and the time since the socket last
    // heard anything.
    double _silence_limit_s = 0.0;
    double _silent_s = 0.0;
};

} // namespace vorta::services
