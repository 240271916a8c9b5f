#pragma once

// The channel's socket on the platform: one QWebSocket at a time. Received frames are
// kept in arrival order until the channel takes them in its per-frame update.

#include "client/services/channel_transport.h"

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QWebSocket>
#include <deque>
#include <optional>

namespace vorta::services {

class WebSocketTransport : public QObject, public ChannelTransport {
    Q_OBJECT
public:
    explicit WebSocketTransport(QObject* parent = nullptr);
    ~WebSocketTransport() override;

    void open(const QUrl& url) override;
    bool has_socket() const override { return _socket != nullptr; }
    bool is_closed() const override { return _socket != nullptr && _closed; }
    void process_io() override;
    bool has_frame() const override { return _socket != nullptr && !_incoming.empty(); }
    QString take_frame() override;
    void send_text(const QString& frame) override;
    void close_and_drop(int code, const QString& reason) override;

    // Sockets opened from now on use this TLS configuration instead of the platform's
    // default one (to trust an extra CA).
#ifndef QT_NO_SSL
    void set_tls_configuration(const QSslConfiguration& tls) {
        _tls = tls;
    }
#endif

private:
    // Lets a socket finish its closing handshake on its own and then deletes it, so
    // that the close frame leaves even though the channel has already dropped it.
    void retire(QWebSocket* socket, QWebSocketProtocol::CloseCode code, const QString& reason);

    QWebSocket* _socket = nullptr;
    bool _closed = false;
    std::deque<QString> _incoming;
#ifndef QT_NO_SSL
    std::optional<QSslConfiguration> _tls;
#endif
};

} // namespace vorta::services
