#include "http_front.h"

#include "stage_trace.h"
#include "texts.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>
#include <memory>

namespace vorta::server {

namespace {

constexpr qint64 max_buffered_bytes = max_body_bytes + max_header_bytes;

// A QWebSocket as the hub's channel socket. It lives as long as the socket is connected
// and tells the hub when it goes.
class QtChannelSocket final : public QObject, public ChannelSocket {
public:
    QtChannelSocket(std::unique_ptr<QWebSocket> socket, RealtimeHub& hub, int max_message,
                    QObject* parent)
        : QObject(parent), _socket(socket.release()), _hub(hub) {
        _socket->setParent(this);
        _socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(max_message));
        _socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(max_message));
        connect(_socket, &QWebSocket::textMessageReceived, this,
                [this](const QString& text) { _hub.received(*this, text); });
        // The channel carries text only; a binary message is a client we do not understand.
        connect(_socket, &QWebSocket::binaryMessageReceived, this,
                [this] { close(close_code::unsupported_data, {}); });
        connect(_socket, &QWebSocket::disconnected, this, [this] {
            _socket->disconnect(this);
            _hub.closed(*this);
            deleteLater();
        });
    }
    ~QtChannelSocket() override {
        if (_socket->disconnect(this)) _hub.closed(*this);
        _socket->abort();
    }
    void start() { _hub.accept(*this, _socket->requestUrl()); }

    void send_text(const OutFrame& frame) override {
        if (_socket->state() == QAbstractSocket::ConnectedState)
            _socket->sendTextMessage(frame.text());
    }
    void close(quint16 code, const QString& reason) override {
        _socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
    }
    QString peer_address() const override { return _socket->peerAddress().toString(); }

private:
    QWebSocket* _socket;
    RealtimeHub& _hub;
};

void write_reply(QTcpSocket* socket, int status, const QByteArray& body) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) +
                     (status == 413 ? " Payload Too Large" : " Bad Request") +
                     "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket->write(out);
}

// The declared body length of the request at the front of the socket's buffer, -1 if none
// is declared yet.
qint64 declared_length(const QByteArray& head) {
    const qsizetype end = head.indexOf("\r\n\r\n");
    const QByteArray headers = (end < 0 ? head : head.left(end)).toLower();
    const qsizetype at = headers.indexOf("\r\ncontent-length:");
    if (at < 0) return -1;
    qsizetype i = at + 17;
    while (i < headers.size() && headers[i] == ' ')
        ++i;
    qint64 value = 0;
    qsizetype digits = 0;
    while (i < headers.size() && headers[i] >= '0' && headers[i] <= '9' && digits < 18) {
        value = value * 10 + (headers[i] - '0');
        ++i;
        ++digits;
    }
    return digits ? value : -1;
}

} // namespace

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Without this a second small frame (a move event right after the state) waits for the
    // client's delayed acknowledgement of the first, some 40 ms.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Connected before the HTTP server's own handler, so it looks first. After a WebSocket
    // upgrade the HTTP server disconnects every handler of the socket, this one included.
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        if (socket->property("vorta_refused").toBool()) {
            // Read what the client still sends, so that it gets to read the refusal.
            qint64 left = socket->property("vorta_discard").toLongLong() - socket->readAll().size();
            socket->setProperty("vorta_discard", left);
            if (left <= 0) socket->disconnectFromHost();
            return;
        }
        const QByteArray head = socket->peek(max_header_bytes);
        const qint64 declared = declared_length(head);
        const bool too_large =
            declared > max_body_bytes || socket->bytesAvailable() > max_buffered_bytes;
        const bool endless_head = !head.contains("\r\n\r\n") && head.size() >= max_header_bytes;
        if (!too_large && !endless_head) return;
        // From here on the socket is ours alone: the HTTP server never sees the request.
        QObject::disconnect(socket, nullptr, _http, nullptr);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->setProperty("vorta_refused", true);
        const qsizetype head_end = head.indexOf("\r\n\r\n");
        const qint64 buffered = socket->bytesAvailable();
        socket->readAll();
        const qint64 body_seen = head_end < 0 ? 0 : buffered - (head_end + 4);
        const qint64 discard =
            too_large && declared > 0 && declared <= max_discard_bytes ? declared - body_seen : 0;
        socket->setProperty("vorta_discard", discard);
        write_reply(socket, too_large ? 413 : 400,
                    Api::error_response(
                        too_large ? 413 : 400,
                        QString::fromUtf8(too_large ? texts::body_too_large : texts::bad_json))
                        .body);
        if (discard <= 0) socket->disconnectFromHost();
    });
    addPendingConnection(socket);
}

HttpFront::HttpFront(Api& api, RealtimeHub& hub, const FrontSettings& settings,
                     QObject* parent)
    : QAbstractHttpServer(parent), _api(api), _hub(hub), _settings(settings) {
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections()) {
            auto* socket = new QtChannelSocket(nextPendingWebSocketConnection(), _hub,
                                               _settings.max_message_bytes, this);
            socket->start();
        }
    });
}

// The channel sockets are children; each tells the hub it goes (the hub outlives the front).
HttpFront::~HttpFront() = default;

quint16 HttpFront::listen_on(const QHostAddress& address, quint16 port) {
    auto* server = new GuardedTcpServer(this, this);
    // The default queue of 50 drops connections of a crowd arriving at once; each then
    // waits a second for its retry.
    server->setListenBacklogSize(1024);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

bool HttpFront::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    stage_trace::begin();
    const QString path = strip_prefix(_settings.prefix, request.url().path());
    if (is_channel_path(path)) {
        // An upgrade is taken over by the WebSocket side once this returns without writing.
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) return true;
        auto responder = makeResponder(request, socket);
        responder.write(Api::error_response(400, QString::fromUtf8(texts::websocket_only)).body,
                        "application/json", QHttpServerResponder::StatusCode::BadRequest);
        return true;
    }
    ApiRequest api_request;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        api_request.method = "GET";
        break;
    case QHttpServerRequest::Method::Post:
        api_request.method = "POST";
        break;
    case QHttpServerRequest::Method::Put:
        api_request.method = "PUT";
        break;
    case QHttpServerRequest::Method::Delete:
        api_request.method = "DELETE";
        break;
    case QHttpServerRequest::Method::Head:
        api_request.method = "HEAD";
        break;
    default:
        api_request.method = "OTHER";
        break;
    }
    api_request.path = path;
    api_request.query = request.query();
    const QByteArray auth = request.value("authorization");
    if (auth.size() > 7 && auth.left(7).compare("bearer ", Qt::CaseInsensitive) == 0)
        api_request.bearer_token = QString::fromLatin1(auth.mid(7).trimmed());
    api_request.body = request.body();
    api_request.peer_address = socket->peerAddress().toString();
    api_request.client_waiting = [alive = QPointer<QTcpSocket>(socket)] {
        return alive && alive->state() == QAbstractSocket::ConnectedState;
    };
    // The answer may come after this returns (sign-up and login hash first); by then the
    // client may have gone and its socket with it, so the socket is looked at again.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    stage_trace::mark("handler");
    _api.handle(api_request, [responder, alive = QPointer<QTcpSocket>(socket)](ApiResponse reply) {
        if (!alive || alive->state() != QAbstractSocket::ConnectedState) return;
        responder->write(reply.body, "application/json",
                         static_cast<QHttpServerResponder::StatusCode>(reply.status));
        stage_trace::end();
    });
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    auto responder = makeResponder(request, socket);
    responder.write(Api::error_response(404, QString::fromUtf8(texts::no_route)).body,
                    "application/json", QHttpServerResponder::StatusCode::NotFound);
}

} // namespace vorta::server
