#pragma once
// The front on Qt: QtHttpServer parses requests and hands WebSocket upgrades on the
// channel's path over to QtWebSockets, whose sockets the hub reads and writes through
// QtChannelSocket; everything else goes to Api as one plain request.

#include "front.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QTcpServer>

namespace vorta::server {

class HttpFront final : public QAbstractHttpServer, public Front {
    Q_OBJECT
public:
    HttpFront(Api& api, RealtimeHub& hub, const FrontSettings& settings,
              QObject* parent = nullptr);
    ~HttpFront() override;

    quint16 listen_on(const QHostAddress& address, quint16 port) override;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Api& _api;
    RealtimeHub& _hub;
    FrontSettings _settings;
};

// Refuses a request whose declared body is too large before the body is read, and cuts off a
// client that piles up more unparsed bytes than any request may have.
class GuardedTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    // `http` is the server that reads these sockets; a refused socket is taken away from it.
    GuardedTcpServer(QObject* http, QObject* parent) : QTcpServer(parent), _http(http) {}

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QObject* _http;
};

} // namespace vorta::server
