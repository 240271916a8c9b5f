#include "client/services/websocket_transport.h"

#include <QNetworkRequest>
#include <QTimer>

namespace vorta::services {
namespace {
// A peer that never answers our close must not keep a retired socket alive forever.
constexpr int retire_grace_ms = 3000;
} // namespace

WebSocketTransport::WebSocketTransport(QObject* parent) : QObject(parent) {}

WebSocketTransport::~WebSocketTransport() {
    // Sockets are our children; make sure none of them calls back into a half-gone object.
    for (QWebSocket* s : findChildren<QWebSocket*>())
        s->disconnect(this);
}

void WebSocketTransport::open(const QUrl& url) {
    if (_socket) retire(_socket, QWebSocketProtocol::CloseCodeNormal, QString());
    _socket = nullptr;
    _incoming.clear();
    _closed = false;

    auto* s = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Certificates are verified as the platform does by default; no TLS error is ignored.
#ifndef QT_NO_SSL
    if (_tls) s->setSslConfiguration(*_tls);
#endif
    connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString& m) {
        if (s != _socket) return;
        _incoming.push_back(m);
        tell_news();
    });
    // Every packet is read as UTF-8 text, also one that came as a binary frame.
    connect(s, &QWebSocket::binaryMessageReceived, this, [this, s](const QByteArray& m) {
        if (s != _socket) return;
        _incoming.push_back(QString::fromUtf8(m));
        tell_news();
    });
    connect(s, &QWebSocket::stateChanged, this, [this, s](QAbstractSocket::SocketState st) {
        if (s != _socket || st != QAbstractSocket::UnconnectedState) return;
        _closed = true;
        tell_news();
    });
    connect(s, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, s](QAbstractSocket::SocketError) {
                if (s != _socket) return;
                // A refused upgrade (a proxy's error page while the game server is down, a reply
                // that is no WebSocket) leaves the connection open for as long as the other side
                // keeps it alive, seconds on end. It is given up at once, so that the retry clock
                // runs.
                if (s->state() == QAbstractSocket::ConnectingState) s->abort();
                if (s->state() != QAbstractSocket::UnconnectedState) return;
                _closed = true;
                tell_news();
            });
    _socket = s;
    s->open(QNetworkRequest(url));
}

void WebSocketTransport::process_io() {
    // The event loop between frames does the socket's reading; push out what we wrote.
    if (_socket) _socket->flush();
}

QString WebSocketTransport::take_frame() {
    if (_incoming.empty()) return {};
    QString f = std::move(_incoming.front());
    _incoming.pop_front();
    return f;
}

void WebSocketTransport::send_text(const QString& frame) {
    if (_socket && !_closed) _socket->sendTextMessage(frame);
}

void WebSocketTransport::close_and_drop(int code, const QString& reason) {
    if (!_socket) return;
    retire(_socket, static_cast<QWebSocketProtocol::CloseCode>(code), reason);
    _socket = nullptr;
    _closed = false;
    _incoming.clear();
}

void WebSocketTransport::retire(QWebSocket* socket, QWebSocketProtocol::CloseCode code,
                                const QString& reason) {
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(retire_grace_ms, socket, &QObject::deleteLater);
    socket->close(code, reason);
    socket->flush();
}

} // namespace vorta::services
