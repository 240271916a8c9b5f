#pragma once

// `Net`: the one object through which the online screens talk to the game server.
// Requests go out over HTTP with JSON bodies and always come back as one result
// record; the realtime channel (RealtimeChannel) rides along on the same object.

#include "client/services/endpoint_config.h"
#include "client/services/realtime_channel.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <functional>
#include <memory>
#include <optional>

namespace vorta::services {

class Auth;

class NetworkClient : public QObject {
    Q_OBJECT
public:
    using ResultHandler = std::function<void(const QJsonObject& result)>;

    // A request that has moved no data for this long ends as a broken connection
    // would ("bad-json" with `code` 0). Without it a server that accepts and never
    // answers would leave a screen's refresh guard set for good.
    static constexpr int default_time_limit_ms = 15000;

    // Without a transport the channel uses a real WebSocket.
    NetworkClient(Auth& auth, EndpointConfig config,
                  std::unique_ptr<ChannelTransport> transport = nullptr, QObject* parent = nullptr);
    ~NetworkClient() override;

    const EndpointConfig& config() const { return _config; }
    const QString& base_url() const { return _config.base_url; }
    const QUrl& ws_url() const { return _config.ws_url; }

    // Sends one request and calls `done` exactly once with its result, on the thread of
    // `context`, never before this call has returned. When `context` is destroyed
    // before the reply comes, the reply is dropped and `done` is never called.
    // `method` is GET, POST, PUT or DELETE.
    void rest(const QString& method, const QString& path, const QJsonObject& body,
              const QObject* context, ResultHandler done);
    void get_(const QString& path, const QObject* context, ResultHandler done);
    void post(const QString& path, const QJsonObject& body, const QObject* context,
              ResultHandler done);
    void post(const QString& path, const QObject* context, ResultHandler done);
    void put_(const QString& path, const QJsonObject& body, const QObject* context,
              ResultHandler done);
    void del_(const QString& path, const QObject* context, ResultHandler done);

    // Applies to requests sent from now on; 0 switches the limit off.
    void set_time_limit_ms(int ms) { _time_limit_ms = ms; }
    int time_limit_ms() const { return _time_limit_ms; }

    // Requests still waiting for their reply.
    int requests_in_flight() const { return _in_flight; }

    // The realtime channel.
    void connect_socket() { _channel->connect_socket(); }
    void disconnect_socket() { _channel->disconnect_socket(); }
    void emit_event(const QString& name, const QJsonObject& payload = {}) {
        _channel->emit_event(name, payload);
    }
    void update(double seconds) { _channel->update(seconds); }
    RealtimeChannel& channel() { return *_channel; }
    // The realtime channel is wanted and not working (RealtimeChannel::is_down); what the
    // online screens show while it lasts.
    bool connection_down() const { return _channel->is_down(); }

signals:
    // Every received event, to the subscribers in the order they subscribed.
    void event_received(const QString& event_name, const QJsonObject& payload);
    void connected();
    void disconnected();
    void connection_down_changed(bool down);
    // A request has gone out (diagnostics; tests count requests with it).
    void request_sent(const QString& method, const QString& path);

private:
    void deliver_later(const QObject* context, ResultHandler done, QJsonObject result);

    Auth& _auth;
    EndpointConfig _config;
    // Set when the configuration names extra CA certificates: the system's and those.
#ifndef QT_NO_SSL
    // The system's CA certificates and --ca-file's; none for the platform's own. A browser
    // page has no TLS of its own to configure: the browser checks the certificate.
    std::optional<QSslConfiguration> _tls;
#endif
    QNetworkAccessManager _nam;
    RealtimeChannel* _channel = nullptr;
    int _in_flight = 0;
    int _time_limit_ms = default_time_limit_ms;
};

} // namespace vorta::services
